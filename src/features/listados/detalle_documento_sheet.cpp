/*
 * Lays out one document for reading: a header, a scrolling body with lines, totals, notes and the
 * collection summary, and a fixed row of buttons. All of it is built in the constructor and the
 * document is not stored, so the sheet keeps showing the data it was opened with. The buttons and
 * the summary only emit signals, leaving printing, editing and collecting to whoever connects to
 * them. Amounts that belong to the visible sum carry a "qxSuma" property naming their role.
 */
#include "features/listados/detalle_documento_sheet.h"

#include "features/listados/documento_card.h"

#include "core/platform/impresoras.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "features/comun/texto_legible.h"
#include "features/documentos/reglas_documento.h"
#include "sesion/router/rutas.h"
#include "shared/models/desglose_iva.h"
#include "shared/models/etiquetas_documento.h"
#include "shared/models/medio_pago.h"
#include "shared/printing/informes_pdf.h"
#include "shared/widgets/desplazamiento_paginado.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/exportacion.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/lista_tarjetas.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace qx {

using namespace listado;

namespace {

// `suma`: what the value is in the sheet's sum (its "qxSuma" property), when it is one.
QWidget *filaCaptionValor(const QString &caption, const QString &valor, QWidget *padre,
                          bool grande = false, const char *suma = nullptr) {
    // The taxable base and the VAT rows pass no role and so stay unmarked; the TOTAL row passes
    // "total" and is also the one drawn large.
    auto *w = new QWidget(padre);
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    h->addWidget(crearEtiqueta(caption, w, grande ? 16 : 13, grande ? 800 : 400));
    h->addStretch();
    QLabel *v = crearEtiqueta(valor, w, grande ? 16 : 13, grande ? 800 : 600);
    if (suma) v->setProperty("qxSuma", QString::fromLatin1(suma));
    h->addWidget(v);
    return w;
}

}  // namespace

// `d` is read only during construction. `color` tints the number badge and the two buttons, and
// `cobrable` decides whether the collection summary reacts to a press.
DetalleDocumentoSheet::DetalleDocumentoSheet(const Documento &d, const QColor &color, bool cobrable,
                                             QWidget *parent)
    : DialogRedondeado(parent, 18, true) {
    setObjectName(QStringLiteral("detalleDocumento"));
    const QXTheme &t = QXTheme::de(this);
    auto *c = contenido();
    auto *cab = new QHBoxLayout;
    cab->addWidget(crearInsignia(QString::fromStdString(d.numero), color, this, 13));
    auto *cliente = new QVBoxLayout;
    cliente->addWidget(crearEtiqueta(QString::fromStdString(d.clienteNombre), this, 15, 700));
    // The tax number may be absent or present but empty; both cases skip the label, so no blank
    // row is left under the name.
    if (d.clienteNif && !d.clienteNif->empty())
        cliente->addWidget(
            crearEtiqueta(QString::fromStdString(*d.clienteNif), this, 12, 400,
                          QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name())));
    cab->addLayout(cliente, 1);
    cab->addWidget(
        crearEtiqueta(formatearFecha(d.fecha), this, 12, 400,
                      QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name())));
    c->addLayout(cab);
    c->addWidget(divisor(this));

    // Gives the scroll area, the widget that goes inside it and that widget's layout. The blocks
    // below fill the layout first, and the widget is placed in the scroll area once it is
    // complete.
    auto [scroll, cuerpo, v] = listado::cuerpoHoja(this, parent, 640, 0.65, 150, 6);
    if (!d.lineas.empty()) {
        v->addWidget(
            crearEtiqueta(QStringLiteral("Líneas"), cuerpo, 12, 800,
                          QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name())));
        // Each line with VAT as the breakdown gives it, so the lines add up to TOTAL.
        const std::vector<double> conIva = DesgloseIva::deDocumento(d.lineas).importesConIva;
        // Amounts are paired with lines by index, so the breakdown has to give one amount for each
        // line, in the same order.
        for (size_t i = 0; i < d.lineas.size(); ++i) {
            const LineaDocumento &l = d.lineas[i];
            auto *fila = new QHBoxLayout;
            auto *izq = new QVBoxLayout;
            izq->addWidget(crearEtiqueta(QString::fromStdString(l.nombre), cuerpo, 13, 600));
            if (l.descripcion && !l.descripcion->empty())
                izq->addWidget(crearEtiqueta(
                    QString::fromStdString(*l.descripcion), cuerpo, 11, 400,
                    QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name())));
            fila->addLayout(izq, 1);
            auto *der = new QVBoxLayout;
            // Shows quantity and unit price as the document holds them. The amount under it comes
            // from the breakdown and is not this product worked out again.
            auto *uds = crearEtiqueta(
                cantidadSimple(l.cantidad) + QStringLiteral(" × ") + formatearMoneda(l.precio),
                cuerpo, 12, 400,
                QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name()));
            uds->setAlignment(Qt::AlignRight);
            der->addWidget(uds);
            auto *tot = crearEtiqueta(formatearMoneda(conIva[i]), cuerpo, 13, 700);
            // Marks the amount as an addend: "fila" values are the ones meant to add up to the
            // value marked "total".
            tot->setProperty("qxSuma", QStringLiteral("fila"));
            tot->setAlignment(Qt::AlignRight);
            der->addWidget(tot);
            fila->addLayout(der);
            v->addLayout(fila);
        }
        v->addWidget(divisor(cuerpo));
    }
    // The three totals are the document's own stored figures; they are not recomputed from the
    // lines above, and they appear even when there are no lines.
    v->addWidget(
        filaCaptionValor(QStringLiteral("Base imponible"), formatearMoneda(d.subtotal), cuerpo));
    v->addWidget(filaCaptionValor(QStringLiteral("IVA"), formatearMoneda(d.totalIva), cuerpo));
    v->addWidget(divisor(cuerpo));
    v->addWidget(
        filaCaptionValor(QStringLiteral("TOTAL"), formatearMoneda(d.total), cuerpo, true, "total"));
    if (d.observaciones && !d.observaciones->empty()) {
        v->addWidget(
            crearEtiqueta(QStringLiteral("Observaciones"), cuerpo, 12, 800,
                          QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name())));
        auto *obs = crearEtiqueta(QString::fromStdString(*d.observaciones), cuerpo, 13);
        obs->setWordWrap(true);
        v->addWidget(obs);
    }
    // Only invoices have a collection to summarise, and one whose state is `devuelta` gets no
    // summary, so from there its collection cannot be opened.
    if (d.tipo == TipoDocumento::factura && d.estadoCobro != EstadoCobro::devuelta) {
        const QColor ce = colorEstado(d.estadoCobro);
        auto *resumen = new ZonaPulsable(cuerpo);
        resumen->setObjectName(QStringLiteral("resumenCobro"));
        // A QWidget subclass does not paint a style sheet background by itself; without this
        // attribute the tint could be missing.
        resumen->setAttribute(Qt::WA_StyledBackground, true);
        // The selector names the object, so the tint and rounded corners apply to the summary and
        // not to the labels inside it.
        resumen->setStyleSheet(QStringLiteral("QWidget#resumenCobro { background: %1;"
                                              " border-radius: 10px; }")
                                   .arg(rgba(ce, 0.1)));
        auto *rh = new QHBoxLayout(resumen);
        auto *rv = new QVBoxLayout;
        // The text colour is worked out for the same 0.1 tint used as background, and so is the
        // glyph's further down. Change the strength in all these places together, or the colours
        // will be computed for a background that is not there.
        const QString textoEstado =
            QStringLiteral("color: %1;").arg(textoSobreTinte(ce, 0.1).name());
        rv->addWidget(crearEtiqueta(etiquetaEstado(d.estadoCobro), resumen, 13, 700, textoEstado));
        // A pending invoice shows just its state. For the others, method and date are both
        // optional and each is read only when present.
        if (d.estadoCobro != EstadoCobro::pendiente) {
            QString linea = d.metodoCobro ? MedioPago::etiquetaDe(*d.metodoCobro) : QString();
            linea += QStringLiteral("  ·  ");
            if (d.fechaCobro) linea += formatearFecha(*d.fechaCobro);
            rv->addWidget(crearEtiqueta(
                linea, resumen, 12, 400,
                QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name())));
        }
        rh->addLayout(rv, 1);
        // The glyph follows the state alone: a padlock when fully collected, a pencil otherwise.
        // Whether a press does anything depends on `cobrable`.
        rh->addWidget(crearEtiqueta(
            d.estadoCobro == EstadoCobro::cobrado ? QStringLiteral("🔒") : QStringLiteral("✎"),
            resumen, 14, 700,
            QStringLiteral("color: %1;").arg(legibleSobre(ce, tinteSobre(ce, 0.1), 6.5).name())));
        // When not collectable the summary is still shown, but pressing it emits nothing from the
        // sheet.
        if (cobrable) connect(resumen, &ZonaPulsable::pulsada, this, &DetalleDocumentoSheet::cobro);
        v->addWidget(resumen);
    }
    // Takes up the spare height, so a short document stays at the top instead of spreading out.
    v->addStretch();
    scroll->setWidget(cuerpo);
    // The stretch gives the body the free height, while the buttons added afterwards stay outside
    // the scroll and remain in view.
    c->addWidget(scroll, 1);
    auto *botones = new QHBoxLayout;
    auto *imprimir = new QPushButton(QStringLiteral("Imprimir PDF"), this);
    imprimir->setObjectName(QStringLiteral("imprimirDetalle"));
    // The border (%1) uses the document colour as it is, while the text (%2) uses a variant fitted
    // to the surface behind it.
    imprimir->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %2;"
                                           " border: 1px solid %1; border-radius: 10px;"
                                           " padding: 8px; font-weight: 700; }")
                                .arg(color.name(), textoSobreSuperficie(color).name()));
    // Signal joined to signal: the press is passed on and the sheet does not close itself here.
    connect(imprimir, &QPushButton::clicked, this, &DetalleDocumentoSheet::imprimir);
    auto *editar = new QPushButton(QStringLiteral("Editar"), this);
    editar->setObjectName(QStringLiteral("editarDetalle"));
    rellenarBoton(editar, color);
    connect(editar, &QPushButton::clicked, this, &DetalleDocumentoSheet::editar);
    botones->addWidget(imprimir);
    botones->addWidget(editar);
    c->addLayout(botones);
}

}  // namespace qx
