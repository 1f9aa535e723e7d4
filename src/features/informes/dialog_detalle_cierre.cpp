/*
 * Builds the detail dialog of one closing: its times and people, a tinted block per payment
 * method, the sales total and, when there were refunds, the refunds and the net total. bloques
 * turns the closing's two per-method tables, amounts and ticket counts, into an ordered list, and
 * crear draws it. Nothing is kept between calls, and crear hands the dialog back unopened, leaving
 * it to the caller to open it and decide when it is deleted. Amounts carry a qxSuma property that
 * says which part they play in the sum.
 */
#include "features/informes/dialog_detalle_cierre.h"

#include "core/util/fechas.h"
#include "features/informes/tarjeta_cierre.h"

#include "core/platform/clock.h"
#include "core/platform/impresoras.h"
#include "core/util/dinero.h"
#include "core/util/duracion.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "features/comun/barra_pagina.h"
#include "features/informes/dialog_pdf.h"
#include "features/informes/entorno_informes.h"
#include "shared/models/medio_pago.h"
#include "shared/printing/cierre_printer.h"
#include "shared/printing/informes_caja.h"
#include "shared/widgets/dialog_redondeado.h"
#include "shared/widgets/disposicion.h"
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

namespace {

// A missing date gives a dash, so its row still stands in the dialog.
QString fechaHora(const std::optional<QDateTime> &d) {
    return d ? formatearCamposFecha(*d, FormaFecha::DiaHora) : QStringLiteral("—");
}

}  // namespace

// The order is the basic methods first, as MedioPago lists them, then whatever other methods the
// closing's amounts name, in the order they are stored. A method found in the ticket counts alone
// gets a block if it is one of the basic ones.
std::vector<DialogDetalleCierre::Bloque> DialogDetalleCierre::bloques(const CierreCaja &c) {
    std::vector<std::string> orden;
    for (MedioPago medio : MedioPago::basicos()) orden.push_back(medio.claveTexto());
    for (const auto &[m, _] : c.totalesPorMetodo)
        if (std::find(orden.begin(), orden.end(), m) == orden.end()) orden.push_back(m);
    std::vector<Bloque> r;
    // Without amounts there are no blocks, even if there are ticket counts. crear tests the same
    // condition to show its "Sin datos de ventas" line.
    if (c.totalesPorMetodo.empty()) return r;
    for (const std::string &m : orden) {
        // Both figures start at zero, so a method that one of the two tables lacks still gets a
        // full block.
        Bloque b{m, 0, 0};
        for (const auto &[k, v] : c.totalesPorMetodo)
            if (k == m) b.importe = v;
        for (const auto &[k, v] : c.ticketsPorMetodo)
            if (k == m) b.tickets = v;
        // Dropped when both figures are zero. A method with 2 tickets and an amount of 0 stays,
        // and so does one with a negative amount.
        if (b.importe == 0 && b.tickets == 0) continue;
        r.push_back(b);
    }
    return r;
}

// Returns a QWidget, yet callers such as CierresScreen::mostrarDetalle cast it back to QDialog and
// DialogRedondeado, so the object made here must go on being one.
QWidget *DialogDetalleCierre::crear(const CierreCaja &c, QWidget *padre) {
    auto *d = new DialogRedondeado(padre, 16, true);
    d->setObjectName(QStringLiteral("DialogoDetalleCierre"));
    QVBoxLayout *v = d->contenido();
    auto *cab = new QHBoxLayout;
    cab->addWidget(badgeZ(d, 32));
    auto *tv = new QVBoxLayout;
    tv->addWidget(crearEtiqueta(QStringLiteral("Cierre de caja"), d,
                                QStringLiteral("font-size:16px;font-weight:700;")));
    if (c.cerradaEn) tv->addWidget(crearEtiqueta(fechaHora(c.cerradaEn), d, estiloAtenuado()));
    cab->addLayout(tv, 1);
    v->addLayout(cab);
    auto *cuerpo = new QWidget(d);
    // The body is 20 px narrower than the 400 px scroll area below, which leaves room for the
    // vertical scroll bar without a sideways one.
    cuerpo->setFixedWidth(380);
    auto *cv = new QVBoxLayout(cuerpo);
    // Adds one line, caption on the left and value on the right. The value's object name is made
    // from the caption, as in "fila_Apertura", so rewording a caption also changes the name it is
    // found by.
    auto fila = [&](const QString &a, const QString &b) {
        auto *h = new QHBoxLayout;
        h->addWidget(crearEtiqueta(a, cuerpo, estiloAtenuado()));
        h->addStretch(1);
        QLabel *valor = crearEtiqueta(b, cuerpo, QStringLiteral("font-weight:600;"));
        valor->setObjectName(QStringLiteral("fila_") + a);
        h->addWidget(valor);
        cv->addLayout(h);
    };
    fila(QStringLiteral("Apertura"), fechaHora(c.abiertaEn));
    fila(QStringLiteral("Cierre"), fechaHora(c.cerradaEn));
    const auto dur = c.duracion();
    fila(QStringLiteral("Duración"), dur ? textoDuracion(*dur) : QStringLiteral("—"));
    // Unlike the dates, an unknown person leaves no row at all.
    if (c.operadorNombre) fila(QStringLiteral("Abrió"), QString::fromStdString(*c.operadorNombre));
    if (c.cierreNombre) fila(QStringLiteral("Cerró"), QString::fromStdString(*c.cierreNombre));
    if (c.totalesPorMetodo.empty()) {
        cv->addWidget(
            crearEtiqueta(QStringLiteral("Sin datos de ventas"), cuerpo, estiloAtenuado()));
    } else {
        for (const Bloque &b : bloques(c)) {
            const QColor color = colorMetodo(b.metodo);
            auto *caja = new QFrame(cuerpo);
            caja->setObjectName(QStringLiteral("bloque_") + QString::fromStdString(b.metodo));
            // QLabel derives from QFrame, so the first rule would also draw a border and a fill
            // around every label in the block; the second rule takes them off again. The HexArgb
            // form keeps the colour's opacity, which a plain name() would drop.
            caja->setStyleSheet(
                QStringLiteral("QFrame{background:%1;border:1px solid %2;border-radius:10px;}"
                               "QLabel{border:none;background:transparent;color:%3;}")
                    .arg(conOpacidad(color, 0.04).name(QColor::HexArgb),
                         conOpacidad(color, 0.20).name(QColor::HexArgb), color.name()));
            auto *bv = new QVBoxLayout(caja);
            auto *h1 = new QHBoxLayout;
            h1->addWidget(
                crearEtiqueta(MedioPago::etiquetaDe(b.metodo, MedioPago::Otra::mayusculaInicial),
                              caja, QStringLiteral("font-weight:700;")));
            h1->addStretch(1);
            // 1 gives "1 ticket", while 0 and 2 give "0 tickets" and "2 tickets".
            h1->addWidget(crearEtiqueta(QString::number(b.tickets) + QStringLiteral(" ticket") +
                                            (b.tickets == 1 ? QString() : QStringLiteral("s")),
                                        caja));
            bv->addLayout(h1);
            auto *h2 = new QHBoxLayout;
            // A method's amount is net of the refunds handed back in it.
            h2->addWidget(crearEtiqueta(c.numDevoluciones > 0 ? QStringLiteral("Total neto")
                                                              : QStringLiteral("Total"),
                                        caja));
            h2->addStretch(1);
            QLabel *importe =
                crearEtiqueta(formatearMoneda(b.importe), caja, QStringLiteral("font-weight:700;"));
            // The methods add up to the net total (the sales when nothing was refunded).
            importe->setProperty("qxSuma", QStringLiteral("fila"));
            h2->addWidget(importe);
            bv->addLayout(h2);
            cv->addWidget(caja);
        }
    }
    auto *total = new QFrame(cuerpo);
    // The first two digits of an eight-digit colour are its opacity: 14 is 20 of 255, about 8 %,
    // and 33 is 51 of 255, or 20 %.
    total->setStyleSheet(
        QStringLiteral("QFrame{background:#141A916E;border:1px solid #331A916E;border-radius:10px;}"
                       "QLabel{border:none;background:transparent;color:#1A916E;}"));
    auto *th = new QHBoxLayout(total);
    th->addWidget(
        crearEtiqueta(QStringLiteral("TOTAL VENTAS"), total, QStringLiteral("font-weight:700;")));
    th->addStretch(1);
    QLabel *tv2 = crearEtiqueta(formatearMoneda(c.totalVentas), total,
                                QStringLiteral("font-size:18px;font-weight:800;"));
    tv2->setObjectName(QStringLiteral("totalVentas"));
    // With refunds this figure is one of the addends of the net total; without them it is itself
    // the total the methods add up to.
    tv2->setProperty("qxSuma",
                     c.numDevoluciones > 0 ? QStringLiteral("fila:neto") : QStringLiteral("total"));
    th->addWidget(tv2);
    cv->addWidget(total);
    if (c.numDevoluciones > 0) {
        // Refunds handed back: already out of their method's amount above.
        auto filaDevolucion = [&](const QString &etiqueta, double importe, const QString &nombre) {
            auto *h = new QHBoxLayout;
            h->addWidget(crearEtiqueta(etiqueta, cuerpo, QStringLiteral("font-weight:700;")));
            h->addStretch(1);
            QLabel *valor =
                crearEtiqueta(formatearMoneda(importe), cuerpo, QStringLiteral("font-weight:800;"));
            // The name also chooses the mark below: "totalNeto" makes the row a total, and another
            // name makes it an addend.
            valor->setObjectName(nombre);
            // Sales plus refunds make the net total, which the methods make too.
            valor->setProperty("qxSuma", nombre == QLatin1String("totalNeto")
                                             ? QStringLiteral("total total:neto")
                                             : QStringLiteral("fila:neto"));
            h->addWidget(valor);
            cv->addLayout(h);
        };
        filaDevolucion(QStringLiteral("DEVOLUCIONES (%1)").arg(c.numDevoluciones),
                       c.totalDevoluciones, QStringLiteral("devoluciones"));
        // The refunds are added, not subtracted, so they have to come as a negative amount: sales
        // of 500.00 and refunds of -20.00 make 480.00.
        filaDevolucion(QStringLiteral("TOTAL NETO"), c.totalVentas + c.totalDevoluciones,
                       QStringLiteral("totalNeto"));
    }
    auto *scroll = crearDesplazamiento(nullptr, d);
    scroll->setWidget(cuerpo);
    scroll->setFixedSize(400, 440);
    v->addWidget(scroll, 1);
    auto *cerrar = new QPushButton(QStringLiteral("Cerrar"), d);
    cerrar->setObjectName(QStringLiteral("cerrar"));
    QObject::connect(cerrar, &QPushButton::clicked, d, &QDialog::accept);
    filaPie(v, nullptr, cerrar);
    return d;
}

}  // namespace qx
