/*
 * Builds one card of a document list, wholly in its constructor. An upper zone shows the number,
 * client, date, total and line count, and a click on it emits abrir; a lower row holds the print
 * and edit buttons and, for some invoices, the collection badge. Clicks are forwarded straight to
 * the card's signals, which carry no arguments, so whoever connects them must already know which
 * document the card stands for. The document is read during construction and not kept, so a
 * changed document needs a new card.
 */
#include "features/listados/documento_card.h"

#include "core/platform/impresoras.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "features/comun/texto_legible.h"
#include "features/documentos/reglas_documento.h"
#include "sesion/router/rutas.h"
#include "shared/models/etiquetas_documento.h"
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

DocumentoCard::DocumentoCard(const Documento &d, const QColor &color, QWidget *parent)
    : QFrame(parent) {
    // The number makes the object name specific to this document. It has to be set before the
    // style sheet below, which uses objectName() in its selector.
    setObjectName(QStringLiteral("tarjeta_") + QString::fromStdString(d.numero));
    setProperty("qxCard", true);
    const QXTheme &t = QXTheme::de(this);
    const QColor texto = t.colores().onSurface;
    const bool dim = d.convertido;
    // The selector names this one object because QLabel is itself a QFrame: a bare QFrame rule
    // would also put the background and border on the labels inside the card.
    if (dim)
        setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3;"
                                     " border-radius: 14px; }")
                          .arg(objectName(), rgba(texto, 0.04), rgba(t.colores().outline, 0.5)));
    // Grey replaces the list colour in the number badge of a converted document; the buttons below
    // still take the colour passed in.
    const QColor acento = dim ? QColor(0x9CA3AF) : color;
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // Covers the upper part of the card alone. The buttons are placed outside it, so pressing one
    // does not also ask for the detail.
    auto *zona = new ZonaPulsable(this);
    zona->setObjectName(QStringLiteral("zonaTarjeta"));
    zona->setCursor(Qt::PointingHandCursor);
    connect(zona, &ZonaPulsable::pulsada, this, &DocumentoCard::abrir);
    auto *h = new QHBoxLayout(zona);
    h->setContentsMargins(14, 10, 14, 10);
    h->setSpacing(10);
    h->addWidget(crearInsignia(QString::fromStdString(d.numero), acento, zona, 12));
    auto *centro = new QVBoxLayout;
    centro->setSpacing(2);
    auto *nombre = crearEtiqueta(
        QString::fromStdString(d.clienteNombre), zona, 14, 600,
        dim ? QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name()) : QString());
    centro->addWidget(nombre);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(6);
    fila->addWidget(
        crearEtiqueta(QStringLiteral("📅 ") + formatearFecha(d.fecha), zona, 12, 400,
                      QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name())));
    if (dim) {
        auto *tag = crearEtiqueta(
            QStringLiteral("Convertido"), zona, 10, 700,
            QStringLiteral("color: %1; background: %2; border-radius: 6px;"
                           " padding: 1px 6px;")
                .arg(t.colores().onSurfaceVariant.name(), rgba(t.colores().onSurface, 0.06)));
        tag->setObjectName(QStringLiteral("etiquetaConvertido"));
        fila->addWidget(tag);
    }
    fila->addStretch();
    centro->addLayout(fila);
    // Stretch 1 gives the spare width to the client column, which keeps the totals against the
    // right edge.
    h->addLayout(centro, 1);
    auto *derecha = new QVBoxLayout;
    derecha->setSpacing(2);
    auto *total = crearEtiqueta(
        formatearMoneda(d.total), zona, 15, 800,
        dim ? QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name()) : QString());
    total->setAlignment(Qt::AlignRight);
    derecha->addWidget(total);
    // A document that comes without lines gets no count at all, rather than a zero.
    if (!d.lineas.empty()) {
        auto *n = crearEtiqueta(
            contado(qsizetype(d.lineas.size()), QStringLiteral("línea"), QStringLiteral("líneas")),
            zona, 11, 400, QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name()));
        n->setAlignment(Qt::AlignRight);
        derecha->addWidget(n);
    }
    h->addLayout(derecha);
    auto *lapiz = new QLabel(zona);
    lapiz->setPixmap(icono(Icono::Lapiz, conOpacidad(texto, 0.3), 16).pixmap(16));
    h->addWidget(lapiz);
    v->addWidget(zona);
    v->addWidget(divisor(this));

    auto *acciones = new QHBoxLayout;
    acciones->setContentsMargins(8, 4, 12, 4);
    auto *imprimir = botonTexto(QStringLiteral("Imprimir PDF"), color, this);
    imprimir->setObjectName(QStringLiteral("imprimirTarjeta"));
    imprimir->setIcon(iconoPdf(color));
    connect(imprimir, &QPushButton::clicked, this, &DocumentoCard::imprimir);
    auto *editar = botonTexto(QStringLiteral("Editar"), color, this);
    editar->setObjectName(QStringLiteral("editarTarjeta"));
    editar->setIcon(icono(Icono::Lapiz, color, 16));
    connect(editar, &QPushButton::clicked, this, &DocumentoCard::editar);
    acciones->addWidget(imprimir);
    acciones->addWidget(editar);
    acciones->addStretch();
    // Returned invoices and other document types get no badge. A collected invoice shows it
    // disabled and without the pencil, while a pending or partly collected one can be clicked to
    // emit cobro.
    if (d.tipo == TipoDocumento::factura && d.estadoCobro != EstadoCobro::devuelta) {
        const QColor c = colorEstado(d.estadoCobro);
        const bool tocable = d.estadoCobro != EstadoCobro::cobrado;
        auto *badge = new QPushButton(
            etiquetaEstado(d.estadoCobro) + (tocable ? QStringLiteral("  ✎") : QString()), this);
        badge->setObjectName(QStringLiteral("insigniaCobro"));
        badge->setEnabled(tocable);
        // The background is a 12 % tint, so the text colour is chosen against that tint painted
        // over the surface. The 0.12 values must change together, or the contrast is worked out
        // for a colour that is not on screen.
        badge->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                           " border-radius: 10px; padding: 3px 10px;"
                           " font-weight: 700; font-size: 12px; }")
                .arg(
                    legibleSobre(c, pintadoSobre(t.colores().surface, conOpacidad(c, 0.12))).name(),
                    rgba(c, 0.12)));
        connect(badge, &QPushButton::clicked, this, &DocumentoCard::cobro);
        acciones->addWidget(badge);
    }
    v->addLayout(acciones);
}

}  // namespace qx
