#pragma once
// The program's two looks, light and dark, built by one function from the brightness:
// the colour scheme, six text styles, a QPalette and one style sheet for the standard
// widgets. Screens take their colours from here; colours that carry a meaning of their
// own (role colours, notice bars) stay with the screens.
//
// Style sheet hooks (dynamic properties) for the common shapes:
//   QFrame[qxCard="true"]        card: surface, 1 px outline, radius 14
//   QFrame[qxDivisor="true"]     divider: 1 px in the outline colour
//   QWidget[qxBarra="true"]      top bar on the window background
//   QLabel[qxTituloBarra="true"] top bar title
//   QLabel[qxSecundario="true"]  secondary text (captions, hints, counters)
//   QPushButton                  raised button (accent, white text, radius 10)
//   QPushButton[qxVariante="texto"]   flat text button in the accent's text shade
//   QPushButton[qxVariante="tenue"]   flat text button in secondary text
//   QPushButton[qxVariante="peligro"] raised button in the error colour
//   QPushButton[qxVariante="barra"]   a top bar's text button, boxed as its square buttons
//   QPushButton[qxFlotante="true"]    floating «Nuevo …» button: radius 16, bold
//   (the makers of each kind of button are in shared/widgets/boton.h)

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>

class QWidget;

namespace qx {

enum class Brillo { Claro, Oscuro };

// Colours that are the same in both looks.
namespace colores {
inline constexpr QRgb acento = 0xFFE8533A;
inline constexpr QRgb secundario = 0xFF1A916E;
inline constexpr QRgb error = 0xFFE24B4A;
inline constexpr QRgb ambar = 0xFFB07D04;    // warnings
inline constexpr QRgb violeta = 0xFF7864C8;  // closings (the «Z»), management
inline constexpr QRgb azul = 0xFF2563EB;     // the ticket history and its invoices
}  // namespace colores

// A colour with its alpha replaced by `opacidad` (0…1) times its own alpha.
QColor conOpacidad(const QColor &c, qreal opacidad);
// The opaque colour `arriba` (translucent) makes painted over the opaque `abajo`.
QColor pintadoSobre(const QColor &abajo, const QColor &arriba);

// Legibility (WCAG): the contrast ratio of a text colour on an opaque background (1…21; a
// translucent text counts as painted over it), the text colour that reads on a fill (white, else
// the light look's text colour, else black), and `color` darkened or lightened, keeping its hue,
// until it reads on `fondo` at `minimo` (4.5 for text, 3 for large text and chip outlines).
double razonContraste(const QColor &texto, const QColor &fondo);
QColor textoSobre(const QColor &relleno);
QColor legibleSobre(const QColor &color, const QColor &fondo, double minimo = 4.5);
// The fill in `color`'s hue that white text reads on at 4.5:1 as drawn (5:1 against pure
// white, for the grey edges of antialiased letters): `color` itself, or the lightest shade of
// it darkened until white reads, opaque and exact to the 8 bits a style sheet takes. The
// accent, secondary and error colours keep their own fill, white text and all, as the raised
// buttons show them.
QColor rellenoBajoBlanco(const QColor &color);

struct EsquemaColores {
    QColor primary;  // accent
    QColor onPrimary;
    QColor secondary;
    QColor onSecondary;
    QColor error;
    QColor onError;
    QColor surface;    // cards, sheets, dialogs
    QColor onSurface;  // text and icons
    // Secondary text (hints, captions, subtitles): the one faint text colour, opaque, read
    // at 4.5:1 or more on the surface, the window and the highest container (with room
    // for the antialiased edges of small text).
    QColor onSurfaceVariant;
    // The accent and the secondary colour as text on the surface, the window or their own
    // faint tints: a shade of each that reads there (the fills keep the brand colours).
    QColor primaryTexto;
    QColor secondaryTexto;
    QColor surfaceContainerHighest;  // raised keys, chips
    QColor outline;                  // borders and dividers
    QColor fondo;                    // window background
};

enum class EstiloTexto {
    BodyLarge,
    BodyMedium,
    DisplayMedium,
    LabelSmall,
    TitleLarge,
    TitleMedium
};

class QXTheme {
public:
    static const QXTheme &light();
    static const QXTheme &dark();
    static const QXTheme &segun(bool oscuro) { return oscuro ? dark() : light(); }
    // The look installed by the last aplicar() (light before any).
    static const QXTheme &actual();
    // The look in force for `w`. The look is application-wide, so this is actual();
    // widgets ask through here so that they need not know that.
    static const QXTheme &de(const QWidget *w);

    Brillo brillo() const { return brillo_; }
    bool oscuro() const { return brillo_ == Brillo::Oscuro; }
    const EsquemaColores &colores() const { return colores_; }

    QFont fuente(EstiloTexto estilo) const;
    QColor colorTexto(EstiloTexto estilo) const;
    // Faint text: the text colour at `opacidad`, or the secondary text colour where that
    // would read fainter than it (no text is drawn fainter than it can be read).
    QColor textoAtenuado(qreal opacidad) const;
    // Fill of text fields: black (light) or white (dark) at 4 %.
    QColor rellenoCampo() const;

    QPalette paleta() const;
    QString hojaEstilo() const;
    // The rules of a menu (its items, the one under the pointer, the disabled ones). Each
    // menu also carries them as its own style sheet: a style sheet of a widget it hangs
    // from (a button's, a sheet's "color: …") would otherwise win over the application's,
    // and its disabled items would be drawn as the enabled ones.
    QString hojaMenu() const;

    // Installs the look on the whole application: Fusion style, palette, style sheet
    // and DM Sans as the default font, and with them the one rule of the mouse wheel
    // (ReglaDeLaRueda). Calling it with the other look switches every
    // open window over (widgets styled by a style sheet take the application's palette,
    // not their parent's, so the look is always installed application-wide).
    void aplicar() const;

private:
    explicit QXTheme(Brillo brillo);
    static QXTheme build(Brillo brillo);

    Brillo brillo_;
    EsquemaColores colores_;
};

}  // namespace qx
