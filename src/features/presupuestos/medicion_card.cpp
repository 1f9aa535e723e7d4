/*
 * Builds one measurement row as a card: two dimension fields, or three for a volume, whose text is
 * read again on each keystroke. The reading pass in leer marks unreadable fields, rebuilds
 * medicion_ from the numbers, repaints the result and then emits cambiada, so listeners find the
 * new measurement already stored. An unreadable field counts as 0 there, which is why valida has
 * to be asked before medicion_ is taken as what the user meant.
 */
#include "features/presupuestos/medicion_card.h"

#include "core/util/uuid.h"
#include "features/presupuestos/piezas_presupuesto.h"
#include "features/presupuestos/reglas_presupuesto.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace qx {

using namespace presupuestos;

namespace {

// A dimension: empty is 0 and valid; anything else must read.
LecturaImporte leerDimension(const QString &t) {
    if (t.trimmed().isEmpty()) return LecturaImporte{};
    return leerCantidad(t);
}

}  // namespace

MedicionCard::MedicionCard(Medicion medicion, int numero, bool cubico, QWidget *parent)
    : QFrame(parent), medicion_(std::move(medicion)), cubico_(cubico) {
    setObjectName(QStringLiteral("medicionCard"));
    // The object name in the selector keeps the border on the card alone; a plain QFrame rule
    // would also reach the QLabel children, which derive from QFrame.
    setStyleSheet(
        QStringLiteral("QFrame#medicionCard { border: 1px solid %1; border-radius: 10px; }")
            .arg(rgba(QXTheme::de(this).colores().outline, 0.7)));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(10, 8, 10, 10);
    v->setSpacing(6);
    auto *cab = new QHBoxLayout;
    numero_ = new QLabel(this);
    numero_->setObjectName(QStringLiteral("numeroMedicion"));
    numero_->setAlignment(Qt::AlignCenter);
    numero_->setFixedSize(22, 22);
    numero_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 6px;"
                                          " font-weight: 700; font-size: 11px; }")
                               .arg(rgba(QColor(kAcento), 0.15), QColor(kAcento).name()));
    cab->addWidget(numero_);
    resultado_ = crearEtiqueta(QString(), 13, QFont::Bold, QColor(), this);
    resultado_->setObjectName(QStringLiteral("resultadoMedicion"));
    cab->addWidget(resultado_, 1);
    quitar_ =
        botonIcono(this, QStringLiteral("quitarMedicion"), QStringLiteral("Quitar medición"), 26);
    quitar_->setIcon(icono(Icono::Papelera, QColor(kRojo)));
    connect(quitar_, &QPushButton::clicked, this, &MedicionCard::quitar);
    cab->addWidget(quitar_);
    v->addLayout(cab);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(6);
    const QString nombres[3] = {QStringLiteral("Ancho (m)"), QStringLiteral("Alto (m)"),
                                QStringLiteral("Fondo (m)")};
    const double valores[3] = {medicion_.ancho, medicion_.alto, medicion_.fondo.value_or(0)};
    // A flat card makes two fields and leaves campos_[2] null, so later loops over the three slots
    // test the pointer first.
    for (int i = 0; i < (cubico_ ? 3 : 2); ++i) {
        if (i > 0)
            fila->addWidget(
                crearEtiqueta(QStringLiteral("×"), 15, QFont::DemiBold, QColor(), this));
        auto *campo = new QLineEdit(this);
        campo->setPlaceholderText(nombres[i]);
        campo->setToolTip(nombres[i]);
        campo->setObjectName(i == 0   ? QStringLiteral("ancho")
                             : i == 1 ? QStringLiteral("alto")
                                      : QStringLiteral("fondo"));
        campo->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        // A dimension of 0 leaves the field blank, so the placeholder with its name shows instead
        // of "0,0".
        if (valores[i] > 0) campo->setText(textoDecimalDialogo(valores[i]));
        // Text and value are kept as a pair because the text may hold more decimals than
        // leerCantidad accepts: 1.23456789 opens as "1,23456789", past the limit of six.
        iniciales_[i] = {campo->text(), valores[i]};
        // Connected after setText; otherwise leer would run on a half-built card, with the later
        // fields still missing.
        connect(campo, &QLineEdit::textChanged, this, &MedicionCard::leer);
        campos_[i] = campo;
        fila->addWidget(campo, 1);
    }
    v->addLayout(fila);
    setNumero(numero);
    // Fills the result label for the first time. The cambiada emitted here comes before a caller
    // can connect to it.
    leer();
}

void MedicionCard::setNumero(int numero) { numero_->setText(QString::number(numero)); }

void MedicionCard::setQuitable(bool quitable) { quitar_->setVisible(quitable); }

// The field at i must exist: on a flat card index 2 is a null pointer, and both callers check that
// before calling.
LecturaImporte MedicionCard::lectura(int i) const {
    // A field still showing the text it was opened with keeps the value it held.
    if (!iniciales_[i].texto.isEmpty() && campos_[i]->text() == iniciales_[i].texto) {
        LecturaImporte l;
        l.valor = iniciales_[i].valor;
        return l;
    }
    return leerDimension(campos_[i]->text());
}

bool MedicionCard::valida() const {
    for (int i = 0; i < 3; ++i)
        if (campos_[i] && !lectura(i).ok()) return false;
    return true;
}

void MedicionCard::leer() {
    double v[3] = {0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        if (!campos_[i]) continue;
        const LecturaImporte l = lectura(i);
        marcarError(campos_[i], nullptr, l.ok() ? QString() : l.mensaje());
        campos_[i]->setToolTip(l.ok() ? QString() : l.mensaje());
        // The total stays computable while the user types: with 4 and an unreadable second field,
        // the area is 4 × 0 = 0.
        v[i] = l.ok() ? l.valor : 0;
    }
    medicion_ = cubico_ ? medicion_.copyWith(medicion_.descripcion, v[0], v[1], v[2])
                        : medicion_.copyWith(medicion_.descripcion, v[0], v[1], std::nullopt, true);
    const double r = medicion_.unidades();
    // A positive result takes the accent colour and any other the muted one; legibleSobre then
    // adapts either to the card's background.
    const QColor c = r > 0 ? QColor(kAcento) : QXTheme::de(this).colores().onSurfaceVariant;
    resultado_->setText(QStringLiteral("= ") + textoCantidad(r) +
                        (cubico_ ? QStringLiteral(" m³") : QStringLiteral(" m²")));
    resultado_->setStyleSheet(
        QStringLiteral("color: %1;")
            .arg(legibleSobre(c, QXTheme::de(this).colores().surfaceContainerHighest).name()));
    Q_EMIT cambiada();
}

}  // namespace qx
