#pragma once
// The top bar of a page: a back button, the title (with an optional subtitle under it),
// a search field or a count where the page has one, and the page's own buttons on the
// right, followed by a thin divider. Every page builds its bar from this one piece, and
// the piece holds the look: one height, one inner margin, the back and home buttons as
// the same rounded square, the title in the theme's bar font, text buttons («Inicio»,
// «Cancelar») in a box of the same height. A page chooses what its bar holds and the
// names, never how tall it is or how its buttons look. The screens' bar, whose back
// button goes back through the router, is `BarraPagina` (features/comun/barra_pagina.h).

#include "shared/widgets/iconos.h"

#include <QAbstractButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qx {

// A small rounded square with a drawn icon, the bar's own button: `lado` pixels wide,
// corners of `radio`, the icon `icono` pixels wide in the middle.
class BarraBtn : public QAbstractButton {
public:
    struct Medidas {
        int lado = 38;  // the bar's buttons: see BarraSuperior::kLadoBoton
        qreal radio = 10;
        qreal icono = 20;
    };
    BarraBtn(DibujoIcono dibujo, const QString &ayuda, Medidas medidas, QWidget *parent);
    BarraBtn(Icono icono, const QString &ayuda, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    DibujoIcono dibujo_;
    Medidas medidas_;
};

class BarraSuperior : public QWidget {
public:
    // Every bar's height, and the side of its square buttons (the height of its text
    // buttons).
    static constexpr int kAlto = 56;
    static constexpr int kLadoBoton = 38;

    explicit BarraSuperior(QWidget *parent = nullptr);

    QHBoxLayout *fila() const { return fila_; }

    // The back button: the rounded square with the arrow. `alPulsar` runs on a click.
    BarraBtn *volver(std::function<void()> alPulsar, const QString &nombre,
                     const QString &ayuda = QStringLiteral("Volver"));
    // A rounded-square button with `icono` (home and the page's own icon buttons).
    BarraBtn *boton(Icono icono, const QString &ayuda, const QString &nombre,
                    std::function<void()> alPulsar);
    // The same square with a drawing of the page's own (one that changes with its state).
    BarraBtn *boton(DibujoIcono dibujo, const QString &ayuda, const QString &nombre,
                    std::function<void()> alPulsar);
    // A button with a text («Inicio», «Cancelar») and, when given, an icon before it, in
    // the same box and height as the square buttons.
    QPushButton *botonTexto(const QString &texto, const QString &nombre,
                            std::function<void()> alPulsar,
                            std::optional<Icono> icono = std::nullopt);
    // The search field, stretching over the room the title would take.
    QLineEdit *buscador(const QString &pista, const QString &nombre);
    // A small faint text at the right of the title: how many rows the page shows.
    QLabel *insignia(const QString &nombre);
    // The title in the bar title look, stretching.
    QLabel *titulo(const QString &texto, const QString &nombre);
    // The title with a smaller faint line under it (none when `subtitulo` is empty).
    QLabel *tituloConSubtitulo(const QString &texto, const QString &subtitulo);

    // Adds the bar to `caja`, and the divider under it unless `conDivisor` is false.
    void colocar(QVBoxLayout *caja, bool conDivisor = true);

    // A thin horizontal line in the divider colour.
    static QFrame *divisor(QWidget *padre = nullptr);

private:
    QHBoxLayout *fila_;
};

}  // namespace qx
