#include "features/informes/cierres_screen.h"

#include "core/platform/clock.h"
#include "core/platform/impresoras.h"
#include "core/util/dinero.h"
#include "core/util/duracion.h"
#include "core/util/tareas.h"
#include "core/util/texto.h"
#include "features/comun/barra_pagina.h"
#include "features/informes/entorno_informes.h"
#include "features/informes/piezas_informes.h"
#include "shared/printing/cierre_printer.h"
#include "shared/printing/informes_caja.h"
#include "shared/widgets/dialogo_redondeado.h"
#include "shared/widgets/etiqueta_tema.h"
#include "shared/widgets/filtro_periodo.h"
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

const QLocale &es() {
    static const QLocale l(QLocale::Spanish, QLocale::Spain);
    return l;
}

QLabel *badgeZ(QWidget *p, int lado) {
    QLabel *z =
        crearEtiqueta(QStringLiteral("Z"), p,
                      QStringLiteral("color:#7864C8;background:#1A7864C8;border-radius:10px;"
                                     "font-weight:800;font-size:%1px;")
                          .arg(lado / 2));
    z->setFixedSize(lado, lado);
    z->setAlignment(Qt::AlignCenter);
    return z;
}

QString fechaHora(const std::optional<QDateTime> &d) {
    return d ? es().toString(*d, QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("—");
}

}  // namespace

QString textoDuracion(std::chrono::milliseconds d) {
    return formatearDuracion(std::chrono::duration_cast<std::chrono::seconds>(d).count(),
                             FormaDuracion::MinutosJuntos);
}

QString resumenGrupo(const std::vector<CierreCaja> &cierres) {
    double total = 0;
    int tickets = 0;
    for (const CierreCaja &c : cierres) {
        total += c.totalVentas;
        tickets += c.numTickets;
    }
    return contado(qsizetype(cierres.size()), QStringLiteral("cierre"), QStringLiteral("cierres")) +
           QStringLiteral(" · ") + formatearMoneda(total) + QStringLiteral(" · ") +
           contado(tickets, QStringLiteral("ticket"), QStringLiteral("tickets"));
}

std::vector<std::pair<QString, std::vector<CierreCaja>>>
gruposPorMes(const std::vector<CierreCaja> &cierres) {
    std::vector<std::pair<QString, std::vector<CierreCaja>>> g;
    for (const CierreCaja &c : cierres) {
        const QString clave = c.cerradaEn ? es().toString(*c.cerradaEn, QStringLiteral("MMMM yyyy"))
                                          : QStringLiteral("Sin fecha");
        auto it = std::find_if(g.begin(), g.end(), [&](const auto &p) { return p.first == clave; });
        if (it == g.end()) {
            g.push_back({clave, {}});
            it = std::prev(g.end());
        }
        it->second.push_back(c);
    }
    return g;
}

TarjetaCierre::TarjetaCierre(CierreCaja c, QWidget *parent)
    : QFrame(parent), cierre_(std::move(c)) {
    setObjectName(QStringLiteral("TarjetaCierre"));
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral("#TarjetaCierre{border:1px solid palette(mid);border-radius:12px;}"));
    const CierreCaja &k = cierre_;
    auto *h = new QHBoxLayout(this);
    h->addWidget(badgeZ(this, 44));
    auto *col = new QVBoxLayout;
    auto *l1 = new QHBoxLayout;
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
        QLabel *p = crearPildora(t, color, this);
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
    if (auto d = k.duracion()) chip(l2, textoDuracion(*d), QColor(0x94A3B8));
    l2->addStretch(1);
    col->addLayout(l2);
    if (!k.totalesPorMetodo.empty()) {
        auto *l3 = new QHBoxLayout;
        for (const auto &[metodo, importe] : k.totalesPorMetodo)
            if (importe > 0)
                chip(l3,
                     capitalizar(QString::fromStdString(metodo)) + QStringLiteral(": ") +
                         formatearMoneda(importe),
                     colorMetodo(metodo));
        l3->addStretch(1);
        col->addLayout(l3);
    }
    h->addLayout(col, 1);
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
    connect(imprimir_, &QToolButton::clicked, this, &TarjetaCierre::imprimirPulsado);
}

QStringList TarjetaCierre::chips() const {
    QStringList r;
    for (QLabel *l : findChildren<QLabel *>())
        if (l->property("chip").toBool()) r << l->text();
    return r;
}

void TarjetaCierre::mouseReleaseEvent(QMouseEvent *event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT pulsada();
}

std::vector<DialogoDetalleCierre::Bloque> DialogoDetalleCierre::bloques(const CierreCaja &c) {
    std::vector<std::string> orden{"efectivo", "tarjeta", "transferencia"};
    for (const auto &[m, _] : c.totalesPorMetodo)
        if (std::find(orden.begin(), orden.end(), m) == orden.end()) orden.push_back(m);
    std::vector<Bloque> r;
    if (c.totalesPorMetodo.empty()) return r;
    for (const std::string &m : orden) {
        Bloque b{m, 0, 0};
        for (const auto &[k, v] : c.totalesPorMetodo)
            if (k == m) b.importe = v;
        for (const auto &[k, v] : c.ticketsPorMetodo)
            if (k == m) b.tickets = v;
        if (b.importe == 0 && b.tickets == 0) continue;
        r.push_back(b);
    }
    return r;
}

QWidget *DialogoDetalleCierre::crear(const CierreCaja &c, QWidget *padre) {
    auto *d = new DialogoRedondeado(padre, 16, true);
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
    cuerpo->setFixedWidth(380);
    auto *cv = new QVBoxLayout(cuerpo);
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
            caja->setStyleSheet(
                QStringLiteral("QFrame{background:%1;border:1px solid %2;border-radius:10px;}"
                               "QLabel{border:none;background:transparent;color:%3;}")
                    .arg(conOpacidad(color, 0.04).name(QColor::HexArgb),
                         conOpacidad(color, 0.20).name(QColor::HexArgb), color.name()));
            auto *bv = new QVBoxLayout(caja);
            auto *h1 = new QHBoxLayout;
            h1->addWidget(crearEtiqueta(capitalizar(QString::fromStdString(b.metodo)), caja,
                                        QStringLiteral("font-weight:700;")));
            h1->addStretch(1);
            h1->addWidget(crearEtiqueta(QString::number(b.tickets) + QStringLiteral(" ticket") +
                                            (b.tickets == 1 ? QString() : QStringLiteral("s")),
                                        caja));
            bv->addLayout(h1);
            auto *h2 = new QHBoxLayout;
            h2->addWidget(crearEtiqueta(QStringLiteral("Total"), caja));
            h2->addStretch(1);
            h2->addWidget(crearEtiqueta(formatearMoneda(b.importe), caja,
                                        QStringLiteral("font-weight:700;")));
            bv->addLayout(h2);
            cv->addWidget(caja);
        }
    }
    auto *total = new QFrame(cuerpo);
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
            valor->setObjectName(nombre);
            h->addWidget(valor);
            cv->addLayout(h);
        };
        filaDevolucion(QStringLiteral("DEVOLUCIONES (%1)").arg(c.numDevoluciones),
                       c.totalDevoluciones, QStringLiteral("devoluciones"));
        filaDevolucion(QStringLiteral("TOTAL NETO"), c.totalVentas + c.totalDevoluciones,
                       QStringLiteral("totalNeto"));
    }
    auto *scroll = new QScrollArea(d);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(cuerpo);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedSize(400, 440);
    v->addWidget(scroll, 1);
    auto *cerrar = new QPushButton(QStringLiteral("Cerrar"), d);
    cerrar->setObjectName(QStringLiteral("cerrar"));
    QObject::connect(cerrar, &QPushButton::clicked, d, &QDialog::accept);
    v->addWidget(cerrar, 0, Qt::AlignRight);
    return d;
}

CierresScreen::CierresScreen(ContextoApp &app, QString rutaVolver, QWidget *parent)
    : QWidget(parent), app_(app), rutaVolver_(std::move(rutaVolver)) {
    setObjectName(QStringLiteral("CierresScreen"));
    auto *v = new QVBoxLayout(this);
    BarraPagina *barra =
        crearCabecera(this, app.router, rutaVolver_, QStringLiteral("Cierres de caja"));
    QHBoxLayout *cab = barra->fila();
    cab->addWidget(crearPildora(QStringLiteral("Historial Z"), QColor(0x7864C8), this));
    cab->addStretch(1);
    pdf_ = new QPushButton(QStringLiteral("PDF"), this);
    pdf_->setObjectName(QStringLiteral("botonPdf"));
    cab->addWidget(pdf_);
    v->addWidget(barra);
    filtro_ = new FiltroPeriodoWidget(this);
    v->addWidget(filtro_);
    pila_ = new QStackedWidget(this);
    auto *espera = new QLabel(QStringLiteral("Cargando…"), pila_);
    espera->setAlignment(Qt::AlignCenter);
    pila_->addWidget(espera);
    auto *scroll = new QScrollArea(pila_);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *contenedor = new QWidget(scroll);
    auto *cv = new QVBoxLayout(contenedor);
    lista_ = new QVBoxLayout;
    lista_->setSpacing(8);
    cv->addLayout(lista_);
    cv->addStretch(1);
    scroll->setWidget(contenedor);
    pila_->addWidget(scroll);
    auto *vacio =
        new QLabel(QStringLiteral("Sin cierres en este periodo\n\nLos cierres aparecerán "
                                  "aquí cuando\ncierres la caja desde el panel principal."),
                   pila_);
    vacio->setObjectName(QStringLiteral("vacio"));
    vacio->setAlignment(Qt::AlignCenter);
    pila_->addWidget(vacio);
    pila_->setCurrentIndex(2);
    v->addWidget(pila_, 1);
    connect(filtro_, &FiltroPeriodoWidget::cambiado, this, [this] { sinEsperar(cargar()); });
    connect(pdf_, &QPushButton::clicked, this, [this] { sinEsperar(exportarPdf()); });
    pintarLista();
    sinEsperar(iniciar());
}

QCoro::Task<void> CierresScreen::iniciar() {
    const std::string e = app_.sesion.empresaId.value();
    if (e.empty()) co_return;
    QPointer<CierresScreen> yo(this);
    HistorialCierresRepository s = app_.repositorios.historialCierres(e);
    const std::vector<int> anios = co_await s.anios(momentoActual().toLocalTime().date().year());
    if (!yo) co_return;
    filtro_->fijarAnios(anios);
    co_await cargar();
}

QCoro::Task<void> CierresScreen::cargar() {
    const std::string e = app_.sesion.empresaId.value();
    if (e.empty()) co_return;
    const std::uint64_t turno = turnos_.nueva();
    const std::optional<LimitesPeriodo> limites = filtro_->filtro().limites();
    if (!limites) {
        cierres_.clear();
        cargando_ = false;
        pintarLista();
        co_return;
    }
    cargando_ = true;
    pintarLista();
    QPointer<CierresScreen> yo(this);
    QString fallo;
    try {
        HistorialCierresRepository s = app_.repositorios.historialCierres(e);
        HistorialCierresRepository::Carga carga = co_await s.cargar(*limites);
        if (!yo || !turnos_.vigente(turno)) co_return;  // an older answer: dropped
        cierres_ = std::move(carga.cierres);
    } catch (const std::exception &ex) {
        if (!yo || !turnos_.vigente(turno)) co_return;
        fallo = QString::fromUtf8(ex.what());
    }
    cargando_ = false;
    pintarLista();
    if (!fallo.isEmpty())
        mostrarAviso(this, QStringLiteral("No se pudieron cargar los cierres: ") + fallo, 4000);
}

std::vector<TarjetaCierre *> CierresScreen::tarjetas() const {
    std::vector<TarjetaCierre *> r;
    for (TarjetaCierre *t : findChildren<TarjetaCierre *>()) r.push_back(t);
    return r;
}

void CierresScreen::pintarLista() {
    while (QLayoutItem *it = lista_->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    pdf_->setEnabled(!cierres_.empty() && !exportando_);
    if (cargando_) {
        pila_->setCurrentIndex(0);
        return;
    }
    if (cierres_.empty()) {
        pila_->setCurrentIndex(2);
        return;
    }
    for (const auto &[mes, grupo] : gruposPorMes(cierres_)) {
        auto *cab = new QLabel(mes.toUpper() + QStringLiteral("   ") + resumenGrupo(grupo));
        cab->setObjectName(QStringLiteral("cabeceraMes"));
        cab->setStyleSheet(estiloAtenuado() + QStringLiteral("font-weight:700;border-bottom:1px "
                                                             "solid palette(mid);padding:4px 0;"));
        lista_->addWidget(cab);
        for (const CierreCaja &c : grupo) {
            auto *t = new TarjetaCierre(c);
            connect(t, &TarjetaCierre::pulsada, this, [this, c] { sinEsperar(mostrarDetalle(c)); });
            connect(t, &TarjetaCierre::imprimirPulsado, this,
                    [this, c] { sinEsperar(imprimir(c)); });
            lista_->addWidget(t);
        }
    }
    pila_->setCurrentIndex(1);
}

QCoro::Task<void> CierresScreen::imprimir(CierreCaja cierre) {
    QPointer<CierresScreen> yo(this);
    cierre = co_await app_.repositorios.caja(app_.sesion.empresaId.value())
                 .conDesgloseIva(std::move(cierre));
    if (!yo) co_return;
    try {
        std::shared_ptr<CierrePrinter> p = CierrePrinter::actual();
        co_await p->imprimir(std::move(cierre), app_.sesion.tenantConfig.value());
    } catch (const std::exception &e) {
        if (yo)
            mostrarAviso(this, QStringLiteral("Error al imprimir: ") + QString::fromUtf8(e.what()),
                         4000);
    }
}

QCoro::Task<void> CierresScreen::mostrarDetalle(CierreCaja cierre) {
    auto *d = static_cast<QDialog *>(DialogoDetalleCierre::crear(cierre, this));
    d->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QDialog> vivo(d);
    static_cast<DialogoRedondeado *>(d)->abrir();
    co_await esperarCierre(vivo);
}

QString CierresScreen::tituloFiltro() const {
    const FiltroPeriodo &f = filtro_->filtro();
    return f.tipo() == TipoPeriodo::porMes ? capitalizar(f.leyenda()) : f.leyenda();
}

QCoro::Task<void> CierresScreen::exportarPdf() {
    if (cierres_.empty() || exportando_) co_return;
    QPointer<CierresScreen> yo(this);
    exportando_ = true;
    pdf_->setEnabled(false);
    const QString titulo = tituloFiltro();
    auto generar = [cierres = cierres_, titulo](const QString &empresa) {
        return generarCierresPdf(cierres, empresa, titulo);
    };
    co_await exportarInforme(this, app_, QStringLiteral("Guardar informe de cierres"),
                             nombreArchivoPeriodo(QStringLiteral("cierres_"), titulo), generar);
    if (!yo) co_return;
    exportando_ = false;
    pdf_->setEnabled(!cierres_.empty());
}

}  // namespace qx
