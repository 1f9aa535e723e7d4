#pragma once
// The drawn elements the table picker, the orders dialog and the time picker share: their
// line icons, texts, tinted boxes, buttons and the title row of a sheet.

#include "core/util/texto.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QString>

#include <string>

class QScrollArea;

class QHBoxLayout;

namespace qx::mesas {

inline const QColor azul(0xFF1565C0);
inline const QColor naranja(0xFFE07B00);
inline const QColor violeta(0xFF7B1FA2);
inline const QColor verde(0xFF1A916E);
inline const QColor acento(0xFFE8533A);

// The pickers draw every icon of the registry with lines two grid units wide.
inline constexpr qreal kGrosorIconos = 2.0;

// A meaning colour as text or line on the surface: lighter in the dark look, so that the
// deep violet and blue stay readable there.
QColor tinta(const QColor &color);

void pintarDibujo(QPainter &p, Icono d, const QRectF &rect, const QColor &color);
VistaIcono *vistaDibujo(Icono d, const QColor &color, int px);
QIcon iconoDe(Icono d, const QColor &color, int px = 20);

// Text in the surface's text colour at `opacidad`.
QLabel *etiquetaTexto(const QString &texto, const QFont &fuente, qreal opacidad = 1.0,
                      QWidget *parent = nullptr);

// A box tinted with `color` at `tinte`, rounded `radio`, with a border of `borde` in
// `color` at `opacidadBorde` (none when `borde` is 0).
QString estiloCaja(const QString &selector, const QColor &color, qreal tinte, qreal borde,
                   qreal opacidadBorde, int radio);

// A filled button in `color` with white text (greyed while disabled).
QPushButton *botonRelleno(const QString &texto, const QString &nombre, const QColor &color,
                          QWidget *parent = nullptr);
// A flat text button in the faint text colour (variant "tenue") or the accent ("texto").
QPushButton *botonPlano(const QString &texto, const QString &nombre,
                        const QString &variante = QStringLiteral("tenue"),
                        QWidget *parent = nullptr);
// `cuerpo` in a frameless vertical scroll area on a transparent background.
QScrollArea *desplazable(QWidget *cuerpo);
// An outlined button in `color`.
QPushButton *botonContorno(const QString &texto, const QString &nombre, const QColor &color,
                           QWidget *parent = nullptr);

// The title row of a sheet: an icon in `color` and the title.
QHBoxLayout *filaTitulo(Icono d, const QColor &color, const QString &titulo, QWidget *dueno);

}  // namespace qx::mesas
