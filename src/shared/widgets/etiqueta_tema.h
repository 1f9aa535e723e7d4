#pragma once
// Labels. EtiquetaTema: a label whose text colour comes from the look in force (for
// instance the secondary text colour for faint lines, or the error colour). It follows a
// switch of look without holding a palette of its own, which the style sheet would keep
// from the old look.
//
// crearEtiqueta: the one maker of plain labels, in a font (or a pixel size, bold or not; a
// size of 0 keeps the inherited one), optionally in a colour of their own on a transparent
// background and with an object name for tests; or drawn by a style sheet (a pixel size
// and CSS weight, then any further rules):
//
//   auto *t = crearEtiqueta(QStringLiteral("Total"), 15, true, this, QStringLiteral("total"));
//   auto *n = crearEtiqueta(nombre, tema.fuente(EstiloTexto::BodyMedium), color, this);
//   auto *p = crearEtiqueta(pista, this, 12, 400, QStringLiteral("color: #888;"));
//   auto *s = crearEtiqueta(suma, 14, QFont::DemiBold, acento, this);

#include "shared/widgets/qx_theme.h"

#include <QLabel>

#include <functional>

namespace qx {

class EtiquetaTema : public QLabel {
    Q_OBJECT
public:
    using Color = std::function<QColor(const QXTheme &)>;

    EtiquetaTema(const QString &texto, Color color, QWidget *parent = nullptr);

    QColor colorActual() const {
        return color_ ? color_(QXTheme::de(this)) : QXTheme::de(this).colores().onSurface;
    }

    // Keeps the room of one line of text whether empty, shown or hidden: a line that comes
    // and goes (a field's error) moves nothing around it.
    void reservarLinea();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Common colours.
    static Color texto(qreal opacidad = 1.0);
    // Secondary text (captions, hints): the look's one faint text colour that reads.
    static Color secundario();
    static Color error();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QSize conLineaReservada(QSize s) const;

    Color color_;
    bool reservarLinea_ = false;
};

// `base` `px` pixels high (0: as it is), bold or not: the font of crearEtiqueta's sizes.
QFont fuenteEtiqueta(QFont base, int px, bool negrita);
QLabel *crearEtiqueta(const QString &texto, const QFont &fuente, QWidget *padre = nullptr,
                      const QString &nombre = {});
QLabel *crearEtiqueta(const QString &texto, int px, bool negrita, QWidget *padre,
                      const QString &nombre = {});
QLabel *crearEtiqueta(const QString &texto, const QFont &fuente, const QColor &color,
                      QWidget *padre = nullptr, const QString &nombre = {});
// An invalid `color` leaves the label in the look's text colour.
QLabel *crearEtiqueta(const QString &texto, int px, bool negrita, const QColor &color,
                      QWidget *padre, const QString &nombre = {});
// A label `px` pixels high in the weight `peso`, in `color` (invalid: the look's text
// colour).
QLabel *crearEtiqueta(const QString &texto, int px, QFont::Weight peso, const QColor &color,
                      QWidget *padre, const QString &nombre = {});
// A faint note: 12 px in the look's placeholder colour, wrapping at its width unless
// `ajustar` is false.
QLabel *crearEtiquetaTenue(const QString &texto, QWidget *padre, bool ajustar = true);
// The line that says why an action failed or what is wrong with a field: wrapping, in the
// look's error colour (an EtiquetaTema, so it follows a change of look), `px` pixels high
// (0: the inherited size), named `nombre` and hidden until its caller shows it with the
// failure. Its line is kept while it is hidden (reservarLinea), so showing it never pushes
// down what lies under it, the place the user was about to tap.
QLabel *crearEtiquetaError(QWidget *padre, const QString &nombre, int px = 0);
// A box that comes and goes over the buttons of a form (a red banner with why saving
// failed) keeps its room while hidden, at least `alto` pixels high: showing it moves
// nothing under it, where the user was about to tap.
void conservarSitio(QWidget *caja, int alto = 0);
// A label with the style sheet `css` (none when empty).
QLabel *crearEtiqueta(const QString &texto, QWidget *padre, const QString &css = {});
// A label with the style sheet "font-size: <px>px; font-weight: <peso>; <css>".
QLabel *crearEtiqueta(const QString &texto, QWidget *padre, int px, int peso = 400,
                      const QString &css = {});

// How a badge is filled: a faint tint of its colour on the look's surface, with the text
// in a shade of the colour that reads there; or the colour itself, in the shade white
// text reads on, with white text (a badge that must stand out of a tinted box).
enum class RellenoInsignia { Tinte, Lleno };
// The one badge of the program: a short bold text `px` pixels high in a rounded box as
// wide as its text, filled as `relleno` says.
QLabel *crearInsignia(const QString &texto, const QColor &color, QWidget *padre = nullptr,
                      int px = 11, RellenoInsignia relleno = RellenoInsignia::Tinte);
// The badge as a square `lado` pixels across around a letter or two at half that size,
// tinted (the closing's «Z»).
QLabel *crearInsigniaCuadrada(const QString &texto, const QColor &color, int lado,
                              QWidget *padre = nullptr);

}  // namespace qx
