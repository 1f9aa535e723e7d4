#pragma once
// The top bar of a page: a back button, the title (with an optional subtitle under it),
// a search field or a count where the page has one, and the page's own buttons on the
// right, followed by a thin divider. Every page builds its bar from this one piece; what
// differs from page to page (height, margins, the kind of back button, the title's font
// and names) is said where the page builds it. The screens' bar, whose back button goes
// back through the router, is `BarraPagina` (features/comun/barra_pagina.h).

#include "shared/widgets/iconos.h"

#include <QAbstractButton>
#include <QFont>
#include <QMargins>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qx {

// A small rounded square with a drawn icon, the bar's own button: `lado` pixels wide,
// corners of `radio`, the icon `icono` pixels wide in the middle.
class BotonBarra : public QAbstractButton {
public:
    struct Medidas {
        int lado = 38;
        qreal radio = 10;
        qreal icono = 20;
    };
    BotonBarra(DibujoIcono dibujo, const QString &ayuda, Medidas medidas, QWidget *parent);
    BotonBarra(Icono icono, const QString &ayuda, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *) override;

private:
    DibujoIcono dibujo_;
    Medidas medidas_;
};

class BarraSuperior : public QWidget {
public:
    // `alto` fixes the bar's height (0: as tall as what it holds).
    explicit BarraSuperior(QWidget *parent = nullptr, int alto = 0,
                           QMargins margenes = QMargins(12, 10, 16, 10));

    QHBoxLayout *fila() const { return fila_; }

    // The flat back button with the arrow; `px` is the icon's size (0: the style's).
    // `alPulsar` runs on a click.
    QToolButton *volver(std::function<void()> alPulsar, const QString &nombre,
                        const QString &ayuda = QStringLiteral("Volver"), int px = 0);
    // A rounded-square button with `icono`.
    BotonBarra *boton(Icono icono, const QString &ayuda, const QString &nombre,
                      std::function<void()> alPulsar);
    // A flat button in the accent colour with a text («Inicio», «Cancelar») and, when
    // given, an icon before it.
    QPushButton *botonTexto(const QString &texto, const QString &nombre,
                            std::function<void()> alPulsar,
                            std::optional<Icono> icono = std::nullopt);
    // The search field, stretching over the room the title would take.
    QLineEdit *buscador(const QString &pista, const QString &nombre);
    // A small faint text at the right of the title: how many rows the page shows.
    QLabel *insignia(const QString &nombre);
    // The title in the bar title look, stretching; `fuente` replaces the theme's font.
    QLabel *titulo(const QString &texto, const QString &nombre,
                   std::optional<QFont> fuente = std::nullopt);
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
