/*
 * Lays out the closing of a till shift for the ticket roll and passes it to the print dialog.
 * imprimir() settles the file name and the proposed printer, then generar() stacks the blocks from
 * top to bottom: company, times, payment methods, VAT and totals. ordenMetodos() decides which
 * methods appear and in what order, and bloqueMetodo() prints each one. The printer in use is one
 * shared instance for the whole process, which does nothing until establecer() puts another in its
 * place.
 */
#include "shared/printing/cierre_printer.h"

#include "core/platform/fuentes.h"
#include "core/util/dinero.h"
#include "core/util/duracion.h"
#include "core/util/fechas.h"
#include "core/util/texto.h"
#include "shared/models/medio_pago.h"
#include "shared/printing/maquetacion.h"

#include <QLocale>

#include <algorithm>
#include <stdexcept>

namespace qx {

using namespace impresion;

namespace {

// Stands in when no printer is set, so that callers of actual() need no null check; its task
// completes without printing.
class SinImpresion final : public CierrePrinter {
public:
    QCoro::Task<void> imprimir(CierreCaja, TenantConfig) override { co_return; }
};

// The holder is built on first use, which avoids depending on the order of static initialisation.
// It is returned by reference so that establecer() can swap its content.
std::shared_ptr<CierrePrinter> &instalada() {
    static std::shared_ptr<CierrePrinter> impresora = std::make_shared<SinImpresion>();
    return impresora;
}

// The closing printout's text styles: Nunito Regular, Bold and ExtraBold (fails when a
// file is missing).
struct EstilosCierre {
    Estilo normal, negrita, encabezado, titulo, total, pequeno, diminuto;
    EstilosCierre() {
        const QString &n = familias::nunito;
        normal = {fuenteImpresa(n, 8.5, 400)};
        negrita = {fuenteImpresa(n, 8.5, 700)};
        encabezado = {fuenteImpresa(n, 13, 800)};
        titulo = {fuenteImpresa(n, 11, 800)};
        total = {fuenteImpresa(n, 12, 800)};
        pequeno = {fuenteImpresa(n, 7.5, 400)};
        diminuto = {fuenteImpresa(n, 7, 400)};
    }
};

// A label on the left and its value on the right, 1.5 pt above and below.
BloquePtr filaZ(const QString &etiqueta, const QString &valor, const Estilo &ee, const Estilo &ev) {
    auto c = std::make_unique<Columna>(1.5, 1.5);
    c->agregar(fila(
        {Celda{1, etiqueta, ee, Alineacion::Izquierda}, Celda{1, valor, ev, Alineacion::Derecha}}));
    return c;
}

// Linear search that returns the first match, or null when the key is missing, which keeps a
// missing method apart from one with amount 0. The pointer aims into the vector and is valid only
// while that vector lives unchanged.
template <typename T>
const T *buscar(const std::vector<std::pair<std::string, T>> &mapa, const std::string &clave) {
    for (const auto &[k, v] : mapa)
        if (k == clave) return &v;
    return nullptr;
}

// One payment method of the Z: its tickets and what it took in. A method's amount is net
// of the refunds handed back in it: with refunds the sales, the refunds and the net amount
// are printed, so that the lines add up; when the refunds of each method are unknown the
// amount is said to be net wherever the shift had refunds.
BloquePtr bloqueMetodo(const CierreCaja &c, const std::string &m, const EstilosCierre &s) {
    const int *n = buscar(c.ticketsPorMetodo, m);
    const double *importe = buscar(c.totalesPorMetodo, m);
    // A method known only from the ticket counts has no amount and prints as 0; one known only
    // from the amounts prints 0 tickets below.
    const double neto = importe ? *importe : 0;
    const DevolucionesMetodo *dev = nullptr;
    if (c.devolucionesPorMetodo)
        for (const DevolucionesMetodo &d : *c.devolucionesPorMetodo)
            if (d.metodo == m) dev = &d;
    auto bloque = std::make_unique<Columna>(0, 8);
    bloque->agregar(texto(CierrePrinter::labelMetodo(m), s.negrita, Alineacion::Izquierda))
        .agregar(hueco(2));
    auto sangrado = std::make_unique<Columna>();
    sangrado->agregar(
        filaZ(QStringLiteral("Tickets:"), QString::number(n ? *n : 0), s.normal, s.normal));
    QString etiqueta = QStringLiteral("Total:");
    if (dev && dev->num > 0) {
        // Refund totals carry a negative sign, so subtracting them gives back the gross sales.
        // With a net of 80 and refunds of -20 the rows read 100, -20 and 80.
        sangrado->agregar(filaZ(QStringLiteral("Ventas:"), formatearEuros(neto - dev->total),
                                s.normal, s.normal));
        sangrado->agregar(filaZ(QStringLiteral("Devoluciones (%1):").arg(dev->num),
                                formatearEuros(dev->total), s.normal, s.normal));
        etiqueta = QStringLiteral("Total neto:");
    } else if (!c.devolucionesPorMetodo && c.numDevoluciones > 0) {
        // Without the list of refunds per method, only the label can warn that the amount is net.
        // When the list exists and this method has no refunds, the label stays "Total:".
        etiqueta = QStringLiteral("Total neto:");
    }
    sangrado->agregar(filaZ(etiqueta, formatearEuros(neto), s.normal, s.negrita));
    // The frame is transparent and has no border; it is there for its left margin of 8, which
    // indents the rows under the method's name.
    bloque->agregar(caja(Recuadro{0, Qt::transparent, Qt::transparent, QMarginsF(8, 0, 0, 0)},
                         std::move(sangrado)));
    return bloque;
}

}  // namespace

// Returns a shared copy, so a printer already obtained stays alive even if establecer() replaces
// it meanwhile.
std::shared_ptr<CierrePrinter> CierrePrinter::actual() { return instalada(); }

// After the swap the parameter holds the previous printer, which is returned so that the caller
// can put it back later. A null argument installs the one that does nothing, which keeps actual()
// from returning null.
std::shared_ptr<CierrePrinter> CierrePrinter::establecer(std::shared_ptr<CierrePrinter> impresora) {
    if (!impresora) impresora = std::make_shared<SinImpresion>();
    std::swap(impresora, instalada());
    return impresora;
}

QString CierrePrinter::tipoCierreLabel(const std::string &tipo) {
    if (tipo == "dia") return QStringLiteral("Diario");
    if (tipo == "semanal") return QStringLiteral("Semanal");
    if (tipo == "mensual") return QStringLiteral("Mensual");
    // Any other value, an empty one included, is labelled as a shift.
    return QStringLiteral("Turno");
}

QString CierrePrinter::labelMetodo(const std::string &metodo) {
    return MedioPago::etiquetaDe(metodo).toUpper();
}

// Basic methods come first, in their own fixed order and only if the closing mentions them; then
// the remaining ones as the amounts list them, and last those found only in the ticket counts. If
// the amounts hold a non-basic method followed by a basic one, the basic one is still printed
// first. anadir() skips repeats, so each method gets one block.
std::vector<std::string> CierrePrinter::ordenMetodos(const CierreCaja &c) {
    std::vector<std::string> orden;
    auto anadir = [&](const std::string &m) {
        if (std::find(orden.begin(), orden.end(), m) == orden.end()) orden.push_back(m);
    };
    for (MedioPago medio : MedioPago::basicos()) {
        const std::string m = medio.claveTexto();
        if (buscar(c.totalesPorMetodo, m) || buscar(c.ticketsPorMetodo, m)) anadir(m);
    }
    for (const auto &[m, v] : c.totalesPorMetodo) anadir(m);
    for (const auto &[m, v] : c.ticketsPorMetodo) anadir(m);
    return orden;
}

QString CierrePrinter::duracionStr(std::chrono::milliseconds d) {
    // The cast drops the fraction of a second instead of rounding: 59,999 ms counts as 59 s.
    return formatearDuracion(std::chrono::duration_cast<std::chrono::seconds>(d).count(),
                             FormaDuracion::Minutos);
}

QString CierrePrinter::nombreArchivo(const CierreCaja &c) {
    // A closing with no valid closing time gets a fixed name, since there is no date to build one
    // from.
    if (!c.cerradaEn || !c.cerradaEn->isValid()) return QStringLiteral("cierre_cierre.pdf");
    return nombreArchivoSeguro(QStringLiteral("cierre_") +
                               QLocale::c().toString(enHoraLocal(*c.cerradaEn), u"yyyyMMdd_HHmm") +
                               QStringLiteral(".pdf"));
}

CierrePrinterRollo::CierrePrinterRollo(Entorno entorno) : e_(std::move(entorno)) {}

// Both arguments are taken by value because the coroutine may suspend while the logo is fetched,
// and references to the caller's objects might not outlive that wait.
QCoro::Task<DocumentoImpresion> CierrePrinterRollo::generar(CierreCaja c, TenantConfig config) {
    // Built before the logo is requested, so a missing font file ends the job without waiting for
    // the image.
    const EstilosCierre s;
    const QImage logo = co_await obtenerLogo(e_.logos.get(), config.logoUrl);
    const auto orden = ordenMetodos(c);
    const auto I = Alineacion::Izquierda;

    std::vector<BloquePtr> b;
    // Blocks print in the order they are added, so moving a call moves its part on the paper.
    auto poner = [&](BloquePtr bloque) { b.push_back(std::move(bloque)); };
    // A null image simply leaves the logo and its gap out.
    if (!logo.isNull()) {
        poner(imagen(logo, 55));
        poner(hueco(6));
    }
    poner(texto(q(config.nombreEmpresa), s.encabezado));
    poner(hueco(3));
    // Each optional line of the heading brings its own gap, so an absent one leaves no empty
    // space.
    if (config.cif) {
        poner(texto(QStringLiteral("CIF/NIF: ") + q(*config.cif), s.normal));
        poner(hueco(2));
    }
    if (const auto dir = config.direccionCompleta(); !dir.empty()) {
        poner(texto(q(dir), s.normal));
        poner(hueco(2));
    }
    if (config.telefono) {
        poner(texto(QStringLiteral("Tel: ") + q(*config.telefono), s.normal));
        poner(hueco(2));
    }
    poner(hueco(5));
    poner(regla());
    poner(hueco(6));
    poner(texto(QStringLiteral("CIERRE DE CAJA - Z"), s.titulo));
    poner(hueco(6));
    poner(regla());
    poner(hueco(6));

    // A time that is present but invalid is treated as absent, here and for the duration, which
    // needs both ends.
    const bool abierta = c.abiertaEn && c.abiertaEn->isValid();
    const bool cerrada = c.cerradaEn && c.cerradaEn->isValid();
    if (abierta)
        poner(filaZ(QStringLiteral("Apertura:"), formatearFechaHora(*c.abiertaEn), s.normal,
                    s.negrita));
    if (cerrada)
        poner(filaZ(QStringLiteral("Cierre:"), formatearFechaHora(*c.cerradaEn), s.normal,
                    s.negrita));
    if (const auto d = c.duracion(); d && abierta && cerrada)
        poner(filaZ(QStringLiteral("Duracion:"), duracionStr(*d), s.normal, s.negrita));
    poner(filaZ(QStringLiteral("Tipo:"), tipoCierreLabel(c.tipoCierre), s.normal, s.negrita));
    poner(hueco(4));
    if (c.operadorNombre)
        poner(filaZ(QStringLiteral("Abrio:"), q(*c.operadorNombre), s.normal, s.negrita));
    if (c.cierreNombre)
        poner(filaZ(QStringLiteral("Cerro:"), q(*c.cierreNombre), s.normal, s.negrita));
    poner(hueco(6));
    poner(regla());
    poner(hueco(8));
    poner(texto(QStringLiteral("DESGLOSE POR METODO DE PAGO"), s.negrita, I));
    poner(hueco(6));
    for (const std::string &m : orden) poner(bloqueMetodo(c, m, s));
    // This looks at the amounts, not at the list of methods: a closing with ticket counts but no
    // amounts prints its blocks with 0 and then this notice.
    if (c.totalesPorMetodo.empty()) {
        poner(texto(QStringLiteral("(Sin desglose disponible)"), s.pequeno));
        poner(hueco(6));
    }
    // The whole section, rules and heading included, is left out when there is no breakdown or it
    // has no groups.
    if (c.desgloseIva && !c.desgloseIva->grupos.empty()) {
        // The VAT of the shift's tickets, refunds netted, per rate.
        poner(hueco(4));
        poner(regla());
        poner(hueco(8));
        poner(texto(QStringLiteral("DESGLOSE DE IVA"), s.negrita, I));
        poner(hueco(6));
        for (const GrupoDesgloseIva &g : c.desgloseIva->porTipoAscendente()) {
            auto bloque = std::make_unique<Columna>(0, 8);
            bloque
                ->agregar(
                    texto(QStringLiteral("IVA ") + formatearFijo(g.tipo, 0) + QLatin1Char('%'),
                          s.negrita, I))
                .agregar(hueco(2));
            auto sangrado = std::make_unique<Columna>();
            sangrado->agregar(
                filaZ(QStringLiteral("Base:"), formatearEuros(g.base), s.normal, s.normal));
            sangrado->agregar(
                filaZ(QStringLiteral("Cuota:"), formatearEuros(g.cuota), s.normal, s.negrita));
            bloque->agregar(
                caja(Recuadro{0, Qt::transparent, Qt::transparent, QMarginsF(8, 0, 0, 0)},
                     std::move(sangrado)));
            poner(std::move(bloque));
        }
        // Taken from the breakdown's own total, not added up from the rows printed above.
        poner(filaZ(QStringLiteral("Total IVA:"), formatearEuros(c.desgloseIva->cuota), s.normal,
                    s.negrita));
        poner(hueco(3));
    }
    poner(hueco(4));
    poner(regla());
    poner(hueco(6));
    poner(filaZ(QStringLiteral("TOTAL TICKETS:"), QString::number(c.numTickets), s.total, s.total));
    poner(hueco(3));
    poner(filaZ(QStringLiteral("TOTAL VENTAS:"), formatearEuros(c.totalVentas), s.total, s.total));
    poner(hueco(3));
    if (c.numDevoluciones > 0) {
        // Refunds handed back are already out of their method's amount above.
        poner(filaZ(QStringLiteral("DEVOLUCIONES (%1):").arg(c.numDevoluciones),
                    formatearEuros(c.totalDevoluciones), s.normal, s.negrita));
        poner(hueco(3));
        // The refund total is negative, so adding it takes it off: sales of 500 and refunds of -20
        // give 480. The sales figure printed above is therefore before refunds.
        poner(filaZ(QStringLiteral("TOTAL NETO:"),
                    formatearEuros(c.totalVentas + c.totalDevoluciones), s.total, s.total));
        poner(hueco(3));
    }
    // The opening cash is shown for information and is not part of any total above.
    poner(filaZ(QStringLiteral("Efectivo inicial:"), formatearEuros(c.efectivoInicial), s.normal,
                s.negrita));
    poner(hueco(10));
    poner(regla());
    poner(hueco(6));
    // With a blank web address the footer prints the name alone, without the dash.
    const QString web = e_.webPie.trimmed();
    poner(texto(web.isEmpty() ? QStringLiteral("Quexal") : QStringLiteral("Quexal - ") + web,
                s.diminuto));

    co_return documentoMaquetado(std::move(b), std::make_shared<PoliticaRollo>(),
                                 QStringLiteral("Cierre de caja"));
}

QCoro::Task<void> CierrePrinterRollo::imprimir(CierreCaja cierre, TenantConfig config) {
    // The name is worked out here because the closing is moved into generar() further down; the
    // printer settings are likewise read before the configuration is moved.
    const QString nombre = nombreArchivo(cierre);
    // The dialog opens on the printer the device keeps for closings, the documents
    // printer ("Facturas, cierres y otros documentos") when it names one, else the ticket
    // printer (the roll the Z is laid out for); never on whatever the system last used,
    // which on a print station is the kitchen's.
    const auto porNombre = [](const std::string &tipo, const std::optional<std::string> &n) {
        // A "pdf" type, a missing name and a blank one all give an empty text, which means no
        // usable printer here. With documents set to "pdf" and a named ticket printer, the ticket
        // printer is proposed; if neither is usable, the proposal stays empty.
        return tipo != "pdf" && n && !QString::fromStdString(*n).trimmed().isEmpty()
                   ? QString::fromStdString(*n)
                   : QString();
    };
    QString propuesta = porNombre(config.impresoraDocumentosTipo, config.impresoraDocumentosNombre);
    if (propuesta.isEmpty()) propuesta = porNombre(config.impresoraTipo, config.impresoraNombre);
    DocumentoImpresion d = co_await generar(std::move(cierre), std::move(config));
    d.impresoraPropuesta = propuesta;
    // The exception is stored in the task and reaches whoever awaits it; by then the document is
    // already laid out, so a layout error surfaces first.
    if (!e_.dialogo) throw std::runtime_error("No hay diálogo de impresión en este equipo");
    co_await e_.dialogo->mostrar(nombre, std::move(d));
}

}  // namespace qx
