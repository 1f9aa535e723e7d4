/*
 * Builds the whole card in its constructor from one closing and afterwards only reports taps. Rows
 * are laid from left to right: the badge, a column with day, hours and chips, the names of who
 * opened and closed, and the print button. Parts whose data is missing are left out instead of
 * shown empty. The card neither prints nor opens anything itself: its two signals leave that to
 * whoever listens.
 */
#include "features/informes/tarjeta_cierre.h"

#include "core/platform/clock.h"
#include "core/platform/impresoras.h"
#include "core/util/dinero.h"
#include "core/util/duracion.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "features/comun/barra_pagina.h"
#include "features/informes/cierres_screen.h"
#include "features/informes/dialog_pdf.h"
#include "features/informes/entorno_informes.h"
#include "shared/models/medio_pago.h"
#include "shared/printing/cierre_printer.h"
#include "shared/printing/informes_caja.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/filtro_periodo_widget.h"
#include "shared/widgets/qx_snack.h"
#include "shared/widgets/qx_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qx {

TarjetaCierre::TarjetaCierre(CierreCaja c, QWidget *parent)
    : QFrame(parent), cierre_(std::move(c)) {
    setObjectName(QStringLiteral("TarjetaCierre"));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral("#TarjetaCierre{border:1px solid palette(mid);border-radius:12px;}"));
    // Read from the member, since the parameter has already been moved from and must not be used
    // here.
    const CierreCaja &k = cierre_;
    auto *h = new QHBoxLayout(this);
    h->addWidget(badgeZ(this, 44));
    auto *col = new QVBoxLayout;
    auto *l1 = new QHBoxLayout;
    // The day is that of the closing, not of the opening; without a closing time neither the day
    // nor the hours are shown.
    if (k.cerradaEn)
        l1->addWidget(crearEtiqueta(es().toString(*k.cerradaEn, QStringLiteral("ddd d MMM")), this,
                                    QStringLiteral("font-weight:700;")));
    if (k.abiertaEn && k.cerradaEn)
        l1->addWidget(crearEtiqueta(k.abiertaEn->toString(QStringLiteral("HH:mm")) +
                                        QStringLiteral(" – ") +
                                        k.cerradaEn->toString(QStringLiteral("HH:mm")),
                                    this, estiloAtenuado()));
    l1->addStretch(1);
    col->addLayout(l1);
    auto *l2 = new QHBoxLayout;
    auto chip = [this](QHBoxLayout *l, const QString &t, const QColor &color) {
        QLabel *p = crearInsignia(t, color, this, 12);
        // This mark is what chips() searches for; a badge made without it would be missing from
        // its answer.
        p->setProperty("chip", true);
        l->addWidget(p);
    };
    chip(l2, formatearMoneda(k.totalVentas), QColor(0x1A916E));
    chip(l2, contado(k.numTickets, QStringLiteral("ticket"), QStringLiteral("tickets")),
         QColor(0x64748B));
    if (k.numDevoluciones > 0)
        chip(l2,
             contado(k.numDevoluciones, QStringLiteral("devolución"),
                     QStringLiteral("devoluciones")) +
                 QStringLiteral(" · ") + formatearMoneda(k.totalDevoluciones),
             QColor(0xE0584A));
    // The duration is optional, so a closing that cannot give one simply has a chip less.
    if (auto d = k.duracion()) chip(l2, textoDuracion(*d), QColor(0x94A3B8));
    l2->addStretch(1);
    col->addLayout(l2);
    if (!k.totalesPorMetodo.empty()) {
        auto *l3 = new QHBoxLayout;
        // Methods at zero or below get no chip: with cash at 120 and card at 0, only cash is
        // shown. The row itself is made whenever the map has entries, even if none passes.
        for (const auto &[metodo, importe] : k.totalesPorMetodo)
            if (importe > 0)
                chip(l3,
                     MedioPago::etiquetaDe(metodo, MedioPago::Otra::mayusculaInicial) +
                         QStringLiteral(": ") + formatearMoneda(importe),
                     colorMetodo(metodo));
        l3->addStretch(1);
        col->addLayout(l3);
    }
    h->addLayout(col, 1);
    // Either name is enough for the column; each line still checks its own.
    if (k.operadorNombre || k.cierreNombre) {
        auto *p = new QVBoxLayout;
        if (k.operadorNombre)
            p->addWidget(
                crearEtiqueta(QStringLiteral("Abrió: ") + QString::fromStdString(*k.operadorNombre),
                              this),
                0, Qt::AlignRight);
        if (k.cierreNombre)
            p->addWidget(
                crearEtiqueta(QStringLiteral("Cerró: ") + QString::fromStdString(*k.cierreNombre),
                              this),
                0, Qt::AlignRight);
        h->addLayout(p);
    }
    imprimir_ = new QToolButton(this);
    imprimir_->setObjectName(QStringLiteral("imprimirCierre"));
    imprimir_->setText(QStringLiteral("🖨"));
    imprimir_->setToolTip(QStringLiteral("Imprimir cierre"));
    imprimir_->setAutoRaise(true);
    h->addWidget(imprimir_);
    // Signal to signal: the button takes its own mouse events, so printing does not also count as
    // a tap on the card.
    connect(imprimir_, &QToolButton::clicked, this, &TarjetaCierre::imprimirPulsado);
}

QStringList TarjetaCierre::chips() const {
    QStringList r;
    // Walks the child labels and keeps the marked ones, leaving out the day, the hours and the
    // names.
    for (QLabel *l : findChildren<QLabel *>())
        if (l->property("chip").toBool()) r << l->text();
    return r;
}

void TarjetaCierre::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    // A press dragged off the card and released outside its bounds does not count, nor does
    // another mouse button.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT pulsada();
}

}  // namespace qx
