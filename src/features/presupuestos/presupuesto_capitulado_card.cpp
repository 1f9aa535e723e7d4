/*
 * Lays out one budget as a card in two parts: a clickable zone with the data on top, and a row of
 * buttons below a divider. The data is copied into labels once, in the constructor, so a changed
 * budget needs a new card. The card performs no action itself: clicks are forwarded as the signals
 * abrir, imprimir and borrar, and the owner must connect them and know which budget the card
 * stands for.
 */
#include "features/presupuestos/presupuesto_capitulado_card.h"

#include "features/comun/barra_pagina.h"
#include "sesion/router/rutas.h"

#include "core/platform/impresoras.h"
#include "core/platform/ruta_exportacion.h"
#include "core/util/fechas.h"
#include "core/util/tareas.h"
#include "features/listados/piezas_listado.h"
#include "features/presupuestos/piezas_presupuesto.h"
#include "features/presupuestos/reglas_presupuesto.h"
#include "shared/printing/presupuesto_capitulado_pdf.h"
#include "shared/printing/presupuestos_capitulados_pdf.h"
#include "shared/widgets/elegir_archivo.h"
#include "shared/widgets/etiqueta_recortada.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/iconos.h"
#include "shared/widgets/indicador_circular.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace qx {

namespace {

// Built from a QRgb, which QColor reads as opaque whatever its alpha byte says; the translucent
// tint of the icon square is derived from it separately.
const QColor kAcentoLista(presupuestos::kAcento);

// Gives an eliding label the look crearEtiqueta would produce. A throwaway label is built with the
// wanted size, weight and style, its font and style sheet are copied over, and it is deleted at
// once; left alive, it would remain as a stray child of `padre`.
QLabel *recortada(const QString &texto, QWidget *padre, int px, int peso, const QString &css) {
    auto *l = new EtiquetaRecortada(texto, padre);
    QLabel *modelo = crearEtiqueta(texto, padre, px, peso, css);
    l->setFont(modelo->font());
    l->setStyleSheet(modelo->styleSheet());
    delete modelo;
    return l;
}

}  // namespace

PresupuestoCapituladoCard::PresupuestoCapituladoCard(const PresupuestoCapitulado &p,
                                                     QWidget *parent)
    : QFrame(parent) {
    const QString numero = QString::fromStdString(p.numeroStr());
    // The budget's number makes the object name distinct per card, while the property below
    // carries the id for finding the card by its record.
    setObjectName(QStringLiteral("tarjeta_") + numero);
    setProperty("qxCard", true);
    setProperty("presupuestoId", QString::fromStdString(p.id));
    const QXTheme &t = QXTheme::de(this);
    const QColor acento = kAcentoLista;
    auto *v = new QVBoxLayout(this);
    // No outer margins, so the divider can run from edge to edge; the zone and the button row each
    // bring their own padding.
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *zona = new listado::ZonaPulsable(this);
    zona->setObjectName(QStringLiteral("zonaTarjeta"));
    zona->setCursor(Qt::PointingHandCursor);
    // Signal joined to signal: a press anywhere in the zone leaves the card as abrir without a
    // slot in between.
    connect(zona, &listado::ZonaPulsable::pulsada, this, &PresupuestoCapituladoCard::abrir);
    auto *h = new QHBoxLayout(zona);
    h->setContentsMargins(14, 10, 14, 10);
    h->setSpacing(12);
    auto *cuadro = new QLabel(zona);
    cuadro->setFixedSize(40, 40);
    cuadro->setAlignment(Qt::AlignCenter);
    cuadro->setPixmap(icono(Icono::DocumentoRedondeado, acento, 22).pixmap(22));
    cuadro->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 10px;").arg(listado::rgba(acento, 0.12)));
    h->addWidget(cuadro, 0, Qt::AlignTop);
    auto *centro = new QVBoxLayout;
    centro->setSpacing(2);
    auto *fila = new QHBoxLayout;
    fila->setSpacing(8);
    auto *num = crearEtiqueta(numero, zona, 14, 800);
    num->setObjectName(QStringLiteral("numeroPresupuesto"));
    fila->addWidget(num);
    auto *estado = crearInsignia(ListaPresupuestosControlador::estadoLabel(p.estado),
                                 ListaPresupuestosControlador::estadoColor(p.estado), zona, 11);
    estado->setObjectName(QStringLiteral("estadoPresupuesto"));
    fila->addWidget(estado);
    fila->addStretch();
    centro->addLayout(fila);
    // An untitled budget still gets a line, with a placeholder in the muted colour so that it does
    // not pass for a real title.
    const bool sinTitulo = p.titulo.empty();
    auto *titulo = recortada(
        sinTitulo ? QStringLiteral("Sin título") : QString::fromStdString(p.titulo), zona, 13, 600,
        sinTitulo ? QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name())
                  : QString());
    titulo->setObjectName(QStringLiteral("tituloPresupuesto"));
    centro->addWidget(titulo);
    // The client is optional and may also be present but empty; in both cases the line is left out
    // entirely and the card gets shorter.
    if (p.clienteNombre && !p.clienteNombre->empty()) {
        auto *cliente =
            recortada(QString::fromStdString(*p.clienteNombre), zona, 12, 400,
                      QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name()));
        cliente->setObjectName(QStringLiteral("clientePresupuesto"));
        centro->addWidget(cliente);
    }
    // The stretch of 1 hands the spare width to the texts and leaves the total at its natural
    // size, so in a narrow window it is the title and client that get cut.
    h->addLayout(centro, 1);
    auto *derecha = new QVBoxLayout;
    derecha->setSpacing(2);
    auto *total = crearEtiqueta(presupuestos::textoImporte(p.totalSinIva()), zona, 15, 800);
    total->setObjectName(QStringLiteral("totalPresupuesto"));
    total->setAlignment(Qt::AlignRight);
    derecha->addWidget(total);
    auto *fecha =
        crearEtiqueta(QStringLiteral("sin IVA · ") + formatearFecha(p.fecha), zona, 11, 400,
                      QStringLiteral("color: %1;").arg(t.colores().onSurfaceVariant.name()));
    fecha->setAlignment(Qt::AlignRight);
    derecha->addWidget(fecha);
    derecha->addStretch();
    h->addLayout(derecha);
    v->addWidget(zona);
    v->addWidget(listado::divisor(this));

    // The buttons are children of the card and not of the zone, so pressing one does not open the
    // budget as well.
    auto *acciones = new QHBoxLayout;
    acciones->setContentsMargins(8, 4, 8, 4);
    auto *imprimir = listado::botonTexto(QStringLiteral("Imprimir PDF"), acento, this);
    imprimir->setObjectName(QStringLiteral("imprimirTarjeta"));
    imprimir->setIcon(listado::iconoPdf(acento));
    connect(imprimir, &QPushButton::clicked, this, &PresupuestoCapituladoCard::imprimir);
    auto *editar = listado::botonTexto(QStringLiteral("Editar"), acento, this);
    editar->setObjectName(QStringLiteral("editarTarjeta"));
    editar->setIcon(icono(Icono::Lapiz, acento, 16));
    // Emits the same signal as pressing the zone, so the owner has a single way into the editor.
    connect(editar, &QPushButton::clicked, this, &PresupuestoCapituladoCard::abrir);
    auto *borrar = presupuestos::botonIcono(this, QStringLiteral("papelera"),
                                            QStringLiteral("Borrar presupuesto"));
    // Overrides the name botonIcono has just set; lookups by object name must use this one.
    borrar->setObjectName(QStringLiteral("borrarTarjeta"));
    borrar->setIcon(icono(Icono::Papelera, QColor(presupuestos::kRojo), 18));
    connect(borrar, &QPushButton::clicked, this, &PresupuestoCapituladoCard::borrar);
    acciones->addWidget(imprimir);
    acciones->addWidget(editar);
    acciones->addStretch();
    acciones->addWidget(borrar);
    v->addLayout(acciones);
}

}  // namespace qx
