#include "shared/widgets/chip.h"

#include "shared/widgets/qx_theme.h"
#include "shared/widgets/valor_animado.h"

#include <QPushButton>

namespace qx {

namespace {

const char *const kColorChip = "qxChipColor";
const char *const kFormaChip = "qxChipForma";
// On a row prepared by prepararFilaChips: its colours and form; on its chips, which of
// the row's colours each one is.
const char *const kTonosFila = "qxChipTonos";
const char *const kFormaFila = "qxChipFormaFila";
const char *const kTonoChip = "qxChipTono";
// A coloured text on its tint, with room for the antialiased edges of small letters.
constexpr double kTextoChip = 5.0;

// One of a chip's two looks.
struct AspectoChip {
    QColor fondo;
    QColor texto;
    QColor borde;
    int peso;
};

AspectoChip neutro(const EsquemaColores &c, int peso) {
    return {c.surface, c.onSurface, c.outline, peso};
}

// The look of a chip not chosen: neutral, but for a family's tint.
AspectoChip sinElegir(const EsquemaColores &c, const QColor &color, FormaChip forma) {
    if (forma == FormaChip::relleno) return neutro(c, 600);
    if (forma == FormaChip::contorno) return neutro(c, 500);
    const QColor tinte = pintadoSobre(c.surface, conOpacidad(color, 0.10));
    return {tinte, legibleSobre(color, tinte, kTextoChip), conOpacidad(color, 0.30), 500};
}

AspectoChip elegido(const EsquemaColores &c, const QColor &color, FormaChip forma) {
    if (forma == FormaChip::contorno) {
        const QColor tinte = pintadoSobre(c.surface, conOpacidad(color, 0.14));
        return {tinte, legibleSobre(color, tinte, kTextoChip), legibleSobre(color, c.surface, 3.0),
                700};
    }
    const QColor relleno = rellenoBajoBlanco(color);
    return {relleno, Qt::white, relleno, forma == FormaChip::relleno ? 600 : 700};
}

QString reglas(const AspectoChip &a) {
    return QStringLiteral("background:%1;color:%2;border:1px solid %3;font-weight:%4;")
        .arg(a.fondo.name(QColor::HexArgb), a.texto.name(QColor::HexArgb),
             a.borde.name(QColor::HexArgb))
        .arg(a.peso);
}

const QString &pildora() {
    static const QString f = QStringLiteral("border-radius:14px;padding:4px 12px;min-height:20px;");
    return f;
}

QColor colorDe(const QWidget *chip) {
    const QColor c = chip->property(kColorChip).value<QColor>();
    return c.isValid() ? c : QXTheme::de(chip).colores().primary;
}

FormaChip formaDe(const QWidget *chip) { return FormaChip(chip->property(kFormaChip).toInt()); }

// Both looks, the chosen one under :checked.
void aplicarHoja(QAbstractButton *chip) {
    const EsquemaColores &c = QXTheme::de(chip).colores();
    const QColor color = colorDe(chip);
    chip->setStyleSheet(QStringLiteral("QPushButton{%1%2}QPushButton:checked{%3}")
                            .arg(pildora(), reglas(sinElegir(c, color, formaDe(chip))),
                                 reglas(elegido(c, color, formaDe(chip)))));
}

// The look `t` of the way from not chosen (0) to chosen (1), while it eases.
void aplicarPaso(QAbstractButton *chip, double t) {
    const EsquemaColores &c = QXTheme::de(chip).colores();
    const QColor color = colorDe(chip);
    const AspectoChip a = sinElegir(c, color, formaDe(chip));
    const AspectoChip b = elegido(c, color, formaDe(chip));
    const AspectoChip paso{mezclarColor(a.fondo, b.fondo, t), mezclarColor(a.texto, b.texto, t),
                           mezclarColor(a.borde, b.borde, t), t < 0.5 ? a.peso : b.peso};
    chip->setStyleSheet(QStringLiteral("QPushButton{%1%2}").arg(pildora(), reglas(paso)));
}

QPushButton *chipSinHoja(const QString &texto, QWidget *parent, const QColor &color, bool marcado,
                         FormaChip forma) {
    auto *b = new QPushButton(texto, parent);
    b->setCheckable(true);
    b->setChecked(marcado);
    b->setCursor(Qt::PointingHandCursor);
    b->setProperty(kColorChip, color);
    b->setProperty(kFormaChip, int(forma));
    return b;
}

}  // namespace

QPushButton *crearChip(const QString &texto, QWidget *parent, const QColor &color, bool marcado,
                       FormaChip forma, int transicionMs) {
    QPushButton *b = chipSinHoja(texto, parent, color, marcado, forma);
    aplicarHoja(b);
    if (transicionMs <= 0) return b;
    // While it eases the sheet holds the look of each step; at rest, both looks again.
    auto *paso = new ValorAnimado(b, transicionMs, marcado ? 1.0 : 0.0, [b](double t) {
        if (t == 0.0 || t == 1.0)
            aplicarHoja(b);
        else
            aplicarPaso(b, t);
    });
    QObject::connect(b, &QAbstractButton::toggled, paso,
                     [paso](bool m) { paso->ir(m ? 1.0 : 0.0); });
    return b;
}

void colorearChip(QAbstractButton *chip, const QColor &color) {
    chip->setProperty(kColorChip, color);
    aplicarHoja(chip);
}

void prepararFilaChips(QWidget *fila, const QList<QColor> &colores, FormaChip forma) {
    const EsquemaColores &c = QXTheme::de(fila).colores();
    // One look for each colour, however many families share it: every rule is tried on
    // every chip of the row.
    QList<QColor> tonos;
    for (const QColor &color : colores)
        if (!tonos.contains(color)) tonos << color;
    QString hoja;
    for (qsizetype i = 0; i < tonos.size(); ++i) {
        const QColor color = tonos[i].isValid() ? tonos[i] : c.primary;
        const QString chip = QStringLiteral("QPushButton[%1=\"%2\"]").arg(kTonoChip).arg(i);
        hoja += QStringLiteral("%1{%2%3}%1:checked{%4}")
                    .arg(chip, pildora(), reglas(sinElegir(c, color, forma)),
                         reglas(elegido(c, color, forma)));
    }
    fila->setProperty(kTonosFila, QVariant::fromValue(tonos));
    fila->setProperty(kFormaFila, int(forma));
    if (fila->styleSheet() != hoja) fila->setStyleSheet(hoja);
}

QPushButton *crearChipDeFila(const QString &texto, QWidget *fila, const QColor &color,
                             bool marcado) {
    const auto forma = FormaChip(fila->property(kFormaFila).toInt());
    const qsizetype tono = fila->property(kTonosFila).value<QList<QColor>>().indexOf(color);
    if (tono < 0) return crearChip(texto, fila, color, marcado, forma);
    QPushButton *b = chipSinHoja(texto, fila, color, marcado, forma);
    b->setProperty(kTonoChip, int(tono));
    return b;
}

}  // namespace qx
