/*
 * Builds one result card and turns a left click on it into a callback. The constructor reads
 * everything it shows from the result once and lays it out as a row: initial, a column with
 * number, customer and date, then total and chevron. The card keeps no copy of the result beyond
 * its id as a property, so a changed result needs a new card.
 */
#include "features/consultar/doc_card.h"

#include "core/platform/fuentes.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "features/consultar/consulta_documentos.h"
#include "shared/models/estados.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qx {

DocCard::DocCard(const DocItem &item, std::function<void()> alPulsar, QWidget *parent)
    : QFrame(parent), alPulsar_(std::move(alPulsar)) {
    const QXTheme &tema = QXTheme::de(this);
    const QColor color = consulta::colorTipo(item);
    // The type's colour as text: the shade of it that reads on its tint and the card.
    const QColor tinta = legibleSobre(
        color, pintadoSobre(tema.colores().surfaceContainerHighest, conOpacidad(color, 0.13)));
    setObjectName(QStringLiteral("docCard"));
    setProperty("docId", QString::fromStdString(item.id));
    setProperty("qxCard", true);
    setCursor(Qt::PointingHandCursor);
    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(12, 10, 12, 10);
    fila->setSpacing(12);

    // "Presupuesto", "Proforma" and "P. capitulado" all give "P", so among those the colour and
    // the type badge tell them apart.
    auto *cuadro =
        crearEtiqueta(consulta::etiquetaTipo(item).left(1), fuenteTitulo(18, 700), tinta, this);
    cuadro->setObjectName(QStringLiteral("inicial"));
    cuadro->setAlignment(Qt::AlignCenter);
    cuadro->setFixedSize(42, 42);
    cuadro->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border-radius: 10px;")
            .arg(tinta.name(QColor::HexArgb), conOpacidad(color, 0.13).name(QColor::HexArgb)));
    fila->addWidget(cuadro);

    auto *centro = new QVBoxLayout;
    centro->setSpacing(2);
    auto *lineaNumero = new QHBoxLayout;
    lineaNumero->setSpacing(8);
    auto *numero = crearEtiqueta(item.numero, fuenteTexto(15, 700), tinta, this);
    numero->setObjectName(QStringLiteral("numero"));
    lineaNumero->addWidget(numero);
    auto *tipo = crearInsignia(consulta::etiquetaTipo(item), color, this);
    tipo->setObjectName(QStringLiteral("tipo"));
    lineaNumero->addWidget(tipo);
    lineaNumero->addStretch();
    centro->addLayout(lineaNumero);

    const QString textoCliente =
        item.cliente.isEmpty() ? QStringLiteral("Sin cliente") : item.cliente;
    auto *cliente = crearEtiqueta(textoCliente, fuenteTexto(13), tema.colores().onSurface, this);
    cliente->setObjectName(QStringLiteral("cliente"));
    cliente->setMinimumWidth(40);
    // With Ignored the label's own text width does not count in the layout: a long customer name
    // gets the room that is left instead of widening the card, down to the 40 px minimum.
    cliente->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    centro->addWidget(cliente);

    auto *lineaFecha = new QHBoxLayout;
    lineaFecha->setSpacing(8);
    auto *fecha = crearEtiqueta(formatearFecha(item.fecha), fuenteTexto(12),
                                tema.colores().onSurfaceVariant, this);
    fecha->setObjectName(QStringLiteral("fecha"));
    lineaFecha->addWidget(fecha);
    // Only invoices with a payment state get this badge. A state other than paid or partly paid
    // keeps the grey "Pendiente" set as the starting value.
    if (item.tipo == "factura" && item.estadoCobro) {
        QString texto = QStringLiteral("Pendiente");
        QColor c = QColor::fromRgba(0xFF6B7280);
        // The qx:: is needed: the local variable texto hides the function of the same name.
        if (*item.estadoCobro == qx::texto(EstadoCobro::cobrado)) {
            texto = QStringLiteral("Cobrada");
            c = QColor::fromRgba(0xFF10B981);
        } else if (*item.estadoCobro == qx::texto(EstadoCobro::parcial)) {
            texto = QStringLiteral("Parcial");
            c = QColor::fromRgba(0xFFF59E0B);
        }
        auto *cobro = crearInsignia(texto, c, this);
        cobro->setObjectName(QStringLiteral("cobro"));
        lineaFecha->addWidget(cobro);
    }
    lineaFecha->addStretch();
    centro->addLayout(lineaFecha);
    fila->addLayout(centro, 1);

    // Tests whether there is a total, not its amount: a total of zero is still shown, and a
    // missing one leaves no label.
    if (item.total) {
        auto *total = crearEtiqueta(formatearNumero(*item.total) + QStringLiteral(" €"),
                                    fuenteTexto(15, 700), tema.colores().onSurface, this);
        total->setObjectName(QStringLiteral("total"));
        fila->addWidget(total);
    }
    auto *chevron = new QLabel(this);
    chevron->setPixmap(
        icono(Icono::Chevron, conOpacidad(tema.colores().onSurface, 0.4), 18).pixmap(18, 18));
    fila->addWidget(chevron);
}

// Acts on release and only inside the card, so pressing and then dragging off it cancels the tap.
// Other buttons and releases outside go to the base class.
void DocCard::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint())) {
        e->accept();
        // The callback may be empty. It runs last, and no member is used after it returns.
        if (alPulsar_) alPulsar_();
        return;
    }
    QFrame::mouseReleaseEvent(e);
}

}  // namespace qx
