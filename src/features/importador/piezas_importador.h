#pragma once
// Pieces the importer's steps are built from: texts, tinted panels, buttons, badges, the
// preview table and the progress bar over the seven import steps.

#include "shared/importacion/lectores_importacion.h"
#include "shared/widgets/iconos.h"

#include <QColor>
#include <QFrame>
#include <QString>
#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qx {

class ValorAnimado;

// Colours the importer uses beside the theme's.
namespace colores_importador {
inline const QColor verde{0x1A, 0x91, 0x6E};
inline const QColor ambar{0xD9, 0x77, 0x06};
inline const QColor azul{0x25, 0x63, 0xEB};
}  // namespace colores_importador

QLabel *textoImportador(const QString &texto, qreal px, int peso, const QColor &color,
                        QWidget *parent);
// A rounded panel tinted with `color` (light fill, slightly stronger border); its layout
// is a QVBoxLayout with 16 px padding.
QFrame *panelTintado(const QColor &color, QWidget *parent, const QString &nombre = {});
QVBoxLayout *columnaDe(QFrame *panel);
// A square tile tinted with `color` holding `icono` in that colour.
QWidget *tileIcono(Icono icono, const QColor &color, int lado, QWidget *parent);
QPushButton *botonRelleno(const QString &nombre, const QString &texto, Icono icono,
                          const QColor &fondo, QWidget *parent);
QPushButton *botonContorno(const QString &nombre, const QString &texto, Icono icono,
                           const QColor &color, QWidget *parent);
QPushButton *botonTextoImportador(const QString &nombre, const QString &texto, Icono icono,
                                  const QColor &color, QWidget *parent);
// The bordered preview table of `tabla`, scrolling sideways, one line per row.
QWidget *tablaVistaPrevia(const TablaVistaPrevia &tabla, QWidget *parent);

// The numbered circles of the seven import steps, done ones ticked, with their labels.
// Moving to another step changes the circles' sizes and colours over 300 ms.
class BarraProgresoImportador : public QWidget {
    Q_OBJECT
public:
    BarraProgresoImportador(int paso, QWidget *parent);
    int paso() const { return paso_; }
    void irAPaso(int paso);
    // Where the drawing stands, between the step it left and the one it goes to.
    double posicion() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int paso_;
    ValorAnimado *posicion_;
};

}  // namespace qx
