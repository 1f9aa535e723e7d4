/*
 * Produces the tickets report and the till closings report as PDF on the common report frame. The
 * tickets report is made on demand: CuerpoInformeTickets numbers its blocks, and
 * escribirTicketsPdf() gives the layout a function that builds block i when asked.
 * generarTicketsPdf() runs that same path into a memory buffer. The closings report instead builds
 * its whole body in a vector before laying it out. Both add up the figures for the frame before
 * the body, and the functions in the informes namespace supply labels, states and shift texts.
 */
#include "shared/printing/informes_caja.h"

#include "core/platform/clock.h"
#include "core/util/duracion.h"
#include "core/util/fechas.h"
#include "shared/models/medio_pago.h"
#include "shared/printing/informe_a4.h"

#include <QBuffer>
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <map>

namespace qx {

using namespace impresion;
namespace C = coloresInforme;

namespace informes {

QString labelMetodo(const std::string &m) {
    if (m == "otros") return QStringLiteral("Otros");
    if (m.empty()) return QStringLiteral("Sin método");
    return MedioPago::etiquetaDe(m);
}

std::vector<std::pair<std::string, std::vector<size_t>>>
gruposPorMetodo(const std::vector<Ticket> &tickets) {
    // Goes through the same list class as the report, so the groups given here are the ones it
    // prints. Key and indices are copied out because the list is local.
    RenglonesInformeTickets renglones;
    for (const Ticket &t : tickets) renglones.agregar(RenglonInformeTickets::de(t));
    std::vector<std::pair<std::string, std::vector<size_t>>> r;
    for (const RenglonesInformeTickets::Grupo *g : renglones.grupos())
        r.push_back({g->clave, std::vector<size_t>(g->filas.begin(), g->filas.end())});
    return r;
}

// The stored state goes before the sign: a cancelled ticket of -10 is "Anulado", not
// "Rectificativo". A total of 0 with neither state counts as "Cobrado".
QString estadoTicket(EstadoTicket estado, double total) {
    if (estado == EstadoTicket::rectificado) return QStringLiteral("Rectificado");
    if (estado == EstadoTicket::anulado) return QStringLiteral("Anulado");
    if (total < 0) return QStringLiteral("Rectificativo");
    return QStringLiteral("Cobrado");
}

QString estadoTicket(const Ticket &t) { return estadoTicket(t.estado, t.total); }

QString textoTurno(const CierreCaja &c) {
    if (!c.abiertaEn || !c.cerradaEn || !c.abiertaEn->isValid() || !c.cerradaEn->isValid())
        return QStringLiteral("-");
    const QDateTime a = enHoraLocal(*c.abiertaEn);
    const QDateTime b = enHoraLocal(*c.cerradaEn);
    // The duration comes from the full dates and times, though only hours are printed: a shift
    // from 22:00 to 00:05 the next day is 7500 seconds and reads "22:00 - 00:05 (2h 5min)".
    const QString duracion = formatearDuracion(a.secsTo(b), FormaDuracion::MinutosJuntos);
    return QLocale::c().toString(a.time(), u"HH:mm") + QStringLiteral(" - ") +
           QLocale::c().toString(b.time(), u"HH:mm") + QStringLiteral(" (") + duracion +
           QLatin1Char(')');
}

}  // namespace informes

namespace {

using informes::labelMetodo;

// A bar across the width on `fondo`: `izquierda` taking the free width, then the texts
// of `derecha` at their own widths, each preceded by the space given.
BloquePtr barra(QColor fondo, double vertical, Celda izquierda,
                std::vector<std::pair<double, Celda>> derecha) {
    std::vector<Celda> celdas;
    izquierda.peso = 1;
    celdas.push_back(std::move(izquierda));
    for (auto &[espacio, c] : derecha) {
        if (espacio > 0) celdas.push_back(Celda{.texto = {}, .estilo = {}, .ancho = espacio});
        // The half point over the measured width leaves room for rounding, so the text does not
        // wrap: 40.2 gives a cell of 40.7. A width or alignment set by the caller is replaced.
        c.ancho = anchoTexto(c.texto, c.estilo.fuente) + 0.5;
        c.alineacion = Alineacion::Derecha;
        celdas.push_back(std::move(c));
    }
    auto dentro = std::make_unique<Columna>();
    dentro->agregar(fila(std::move(celdas)));
    return caja(
        Recuadro{0, Qt::transparent, fondo,
                 QMarginsF(kInteriorLateralInforme, vertical, kInteriorLateralInforme, vertical)},
        std::move(dentro));
}

// A payment method's group of the tickets report: its rows, and the index of its first
// body block (the bar with the first row).
struct GrupoInforme {
    QString etiqueta;
    const RenglonesInformeTickets::Grupo *filas = nullptr;
    size_t inicio = 0;
};

// The body of the tickets report, block by block: for each group its bar with the first
// row, one block per further row (the last one with the subtotal) and a gap of 12 pt.
class CuerpoInformeTickets {
public:
    CuerpoInformeTickets(const MarcoInforme &m, const QxPdfFonts &f,
                         std::shared_ptr<const RenglonesInformeTickets> renglones)
        : m_(m), renglones_(std::move(renglones)) {
        // Each style made once: a font made anew is looked up anew by every measure and paint.
        const QFont r9 = f.normal(9).fuente, b9 = f.negrita(9).fuente, b8 = f.negrita(8).fuente;
        tinta9_ = {r9, C::tinta};
        negrita9_ = {b9, C::tinta};
        rojo9_ = {b9, C::rojo};
        estadoVerde_ = {r9, C::verde};
        estadoRojo_ = {r9, C::rojo};
        barraBlanca_ = {b9, Qt::white};
        barraTenue_ = {b9, C::blancoTenue};
        subtotal_ = {b8, C::pizarra};
        subtotalCifra_ = {b8, C::verde};
        size_t inicio = 0;
        for (const RenglonesInformeTickets::Grupo *g : renglones_->grupos()) {
            grupos_.push_back({labelMetodo(g->clave), g, inicio});
            // A group takes one block per row and one for the gap. Groups of 3 and 2 rows start at
            // 0 and 4, and the body has 7 blocks.
            inicio += g->filas.size() + 1;
        }
        bloques_ = inicio;
    }

    size_t bloques() const { return bloques_; }

    BloquePtr bloque(size_t i) const {
        // The group is the last one whose inicio is not after i. The first starts at 0, so
        // std::prev() is defined for each i below bloques(). With groups of 3 and 2 rows, i = 3
        // gives k = 3 = n, the first group's gap, and i = 5 gives k = 1 in the second, its last
        // row.
        const auto g = std::prev(
            std::upper_bound(grupos_.begin(), grupos_.end(), i,
                             [](size_t v, const GrupoInforme &gr) { return v < gr.inicio; }));
        const size_t k = i - g->inicio, n = g->filas->filas.size();
        if (k == n) return hueco(12);
        // The bar goes with the first row, the last row with the subtotal.
        auto bloque = std::make_unique<Columna>();
        // No page break may part the row from the bar or the subtotal. A group of one ticket has
        // all three in this block.
        bloque->indivisible();
        if (k == 0) bloque->agregar(barraGrupo(*g));
        bloque->agregar(renglon(renglones_->renglon(g->filas->filas[k]), k));
        if (k + 1 == n)
            bloque->agregar(barra(
                C::panel, 5,
                Celda{.texto = QStringLiteral("Subtotal ") + g->etiqueta, .estilo = subtotal_},
                {{0, Celda{.texto = dineroInforme(g->filas->suma), .estilo = subtotalCifra_}}}));
        return bloque;
    }

private:
    BloquePtr barraGrupo(const GrupoInforme &g) const {
        const int n = int(g.filas->filas.size());
        return barra(
            C::azul, 6, Celda{.texto = g.etiqueta.toUpper(), .estilo = barraBlanca_},
            {{0, Celda{.texto = QStringLiteral("%1 ticket%2").arg(n).arg(n == 1 ? "" : "s"),
                       .estilo = barraTenue_}},
             {16, Celda{.texto = dineroInforme(g.filas->suma), .estilo = barraBlanca_}}});
    }

    BloquePtr renglon(const RenglonInformeTickets &t, size_t k) const {
        // The colour below is chosen by comparing this text, so the literal there has to stay
        // equal to the one estadoTicket() returns, or paid tickets would turn red.
        const QString estado = informes::estadoTicket(t.estado, t.total);
        auto r = std::make_unique<Columna>();
        r->agregar(
            filaInforme(m_,
                        {{QString::fromStdString(t.numero), negrita9_},
                         {formatearFechaHora(t.fechaHora), tinta9_},
                         {labelMetodo(t.metodoPago), tinta9_},
                         {estado, estado == QLatin1String("Cobrado") ? estadoVerde_ : estadoRojo_},
                         {QString::number(t.lineas), tinta9_},
                         {dineroInforme(t.total), t.total < 0 ? rojo9_ : negrita9_}},
                        // Every other row striped; the others are the page's own white,
                        // left unpainted.
                        k % 2 == 0 ? QColor(Qt::transparent) : C::franja));
        r->agregar(regla(C::linea, 16, 0.5));
        return r;
    }

    // Only a reference: the frame must outlive the body and each block still to be built from it.
    const MarcoInforme &m_;
    std::shared_ptr<const RenglonesInformeTickets> renglones_;
    std::vector<GrupoInforme> grupos_;
    size_t bloques_ = 0;
    Estilo tinta9_, negrita9_, rojo9_, estadoVerde_, estadoRojo_, barraBlanca_, barraTenue_,
        subtotal_, subtotalCifra_;
};

// The report's frame: its title, the company, the period and the figures of every row.
MarcoInforme marcoTickets(const QString &empresa, const RenglonesInformeTickets &v,
                          const QString &periodo) {
    MarcoInforme m;
    m.titulo = QStringLiteral("Informe de Tickets");
    m.empresa = empresa;
    m.separador = QStringLiteral("  ·  ");
    m.periodo = periodo;
    m.generado = Clock::actual().now();
    m.cifras.push_back({dineroInforme(v.total()), QStringLiteral("Total ventas"), C::verde});
    m.cifras.push_back({QString::number(qulonglong(v.size())), QStringLiteral("Tickets"), C::azul});
    for (MedioPago medio : MedioPago::todos()) {
        // Compared by absolute value, so a method with a net refund of -25 still shows, while a
        // remainder of 0.004 left by adding doubles does not. Only MedioPago's own methods are
        // asked for; other keys get no figure here.
        const double suma = v.sumaDeMetodo(medio.claveTexto());
        if (std::fabs(suma) > 0.01)
            m.cifras.push_back({dineroInforme(suma), medio.etiqueta(), C::tinta});
    }
    const auto D = Alineacion::Derecha;
    // Order and number must match the texts in renglon(). The fixed columns take 72 + 36 + 80 =
    // 188 points; the other three share the rest by weight 3, 2 and 2.
    m.columnas = {{QStringLiteral("NÚMERO"), 0, 72},    {QStringLiteral("FECHA"), 3},
                  {QStringLiteral("MÉTODO"), 2},        {QStringLiteral("ESTADO"), 2},
                  {QStringLiteral("LÍNEAS"), 0, 36, D}, {QStringLiteral("TOTAL"), 0, 80, D}};
    return m;
}

}  // namespace

bool escribirTicketsPdf(QIODevice &destino, const QString &empresa,
                        std::shared_ptr<const RenglonesInformeTickets> renglones,
                        const QString &periodo, const std::function<bool()> &seguir) {
    const QxPdfFonts f = QxPdfFonts::load();
    // Reads the list before the next line moves the pointer away; `renglones` must not be null.
    const MarcoInforme m = marcoTickets(empresa, *renglones, periodo);
    // Shared so that the function given to the layout keeps the body alive. The body in turn
    // refers to `m`, which is declared earlier and so destroyed later.
    const auto cuerpo = std::make_shared<CuerpoInformeTickets>(m, f, std::move(renglones));
    const MaquetaPorPaginas maqueta(
        cuerpo->bloques(), [cuerpo](size_t i) { return cuerpo->bloque(i); }, politicaInforme(m, f),
        seguir);
    // Nothing has been written yet, so stopping here leaves `destino` untouched.
    if (seguir && !seguir()) return false;
    maqueta.escribirPdf(destino, m.titulo);
    // Asked once more because this is how a stop during the writing is noticed: once `seguir` has
    // answered false it must go on doing so. Without a `seguir` the answer is true.
    return !seguir || seguir();
}

QByteArray generarTicketsPdf(const QString &empresa, const std::vector<Ticket> &tickets,
                             const QString &periodo) {
    auto renglones = std::make_shared<RenglonesInformeTickets>();
    renglones->reservar(tickets.size());
    for (const Ticket &t : tickets) renglones->agregar(RenglonInformeTickets::de(t));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    escribirTicketsPdf(buffer, empresa, std::move(renglones), periodo);
    return bytes;
}

QByteArray generarCierresPdf(const std::vector<CierreCaja> &cierres, const QString &empresa,
                             const QString &periodo) {
    const QxPdfFonts f = QxPdfFonts::load();
    MarcoInforme m;
    m.titulo = QStringLiteral("Informe de Cierres de Caja");
    m.empresa = empresa;
    m.separador = QStringLiteral("  -  ");
    m.periodo = periodo;
    m.generado = Clock::actual().now();

    double total = 0;
    std::vector<double> porMetodo(MedioPago::todos().size(), 0.0);
    long long tickets = 0;
    for (const CierreCaja &c : cierres) {
        // The total adds the closings' own totals, not the methods' amounts, so an amount under a
        // key that MedioPago does not know is missing from porMetodo without changing the total.
        total += c.totalVentas;
        tickets += c.numTickets;
        for (const auto &[clave, importe] : c.totalesPorMetodo)
            if (const auto medio = MedioPago::deClave(clave)) porMetodo[medio->valor()] += importe;
    }
    const auto cifraMetodo = [&](MedioPago medio) -> CifraInforme {
        return {dineroInforme(porMetodo[medio.valor()]), medio.etiqueta(), C::tinta};
    };
    m.cifras = {{dineroInforme(total), QStringLiteral("Total ventas"), C::verde},
                {QString::number(qulonglong(cierres.size())), QStringLiteral("Cierres"), C::azul},
                {QString::number(tickets), QStringLiteral("Tickets"), C::gris},
                cifraMetodo(MedioPago::efectivo),
                cifraMetodo(MedioPago::tarjeta)};
    // Cash and card appear even at zero, a transfer sum only when positive.
    if (porMetodo[MedioPago::transferencia] > 0)
        m.cifras.push_back(cifraMetodo(MedioPago::transferencia));
    const auto D = Alineacion::Derecha;
    m.columnas = {{QStringLiteral("FECHA CIERRE"), 3},
                  {QStringLiteral("TURNO"), 3},
                  {QStringLiteral("ABRIO / CERRO"), 2},
                  {QStringLiteral("TICKETS"), 0, 44, D},
                  {QStringLiteral("TOTAL"), 0, 76, D}};

    const Estilo tinta9 = f.normal(9, C::tinta);
    const Estilo negrita9 = f.negrita(9, C::tinta);
    const Estilo gris8 = f.normal(8, C::gris);
    std::vector<BloquePtr> cuerpo;
    for (size_t i = 0; i < cierres.size(); ++i) {
        const CierreCaja &c = cierres[i];
        const QColor fondo = i % 2 == 0 ? QColor(Qt::white) : C::franja;
        // Holds up to two lines, who opened and who closed, joined with a line break. The row is
        // therefore aligned to the top, level with the first line.
        QStringList personas;
        if (c.operadorNombre)
            personas << QStringLiteral("Abrio: ") + QString::fromStdString(*c.operadorNombre);
        if (c.cierreNombre)
            personas << QStringLiteral("Cerro: ") + QString::fromStdString(*c.cierreNombre);
        const QString fecha = c.cerradaEn && c.cerradaEn->isValid() ? formatearFecha(*c.cerradaEn)
                                                                    : QStringLiteral("-");
        auto entrada = std::make_unique<Columna>();
        // Keeps the row, its line of methods and the rule on one page.
        entrada->indivisible();
        entrada->agregar(filaInforme(
            m,
            {{fecha, tinta9},
             {informes::textoTurno(c), tinta9},
             {personas.isEmpty() ? QStringLiteral("-") : personas.join(QLatin1Char('\n')), gris8},
             {QString::number(c.numTickets), tinta9},
             {dineroInforme(c.totalVentas), negrita9}},
            fondo, 7, 4, Vertical::Arriba));
        std::vector<Celda> metodos;
        for (const auto &[clave, importe] : c.totalesPorMetodo) {
            // Written as a negation so that NaN is skipped too, along with zero and negative
            // amounts.
            if (!(importe > 0)) continue;
            const QString t =
                MedioPago::etiquetaDe(clave) + QStringLiteral(": ") + dineroInforme(importe);
            metodos.push_back(
                Celda{.texto = t, .estilo = gris8, .ancho = anchoTexto(t, gris8.fuente) + 14.5});
        }
        if (!metodos.empty()) {
            // An empty cell of weight 1 takes the remaining width, so the methods stay at the left
            // at their own widths.
            metodos.push_back(Celda{1, {}, {}});
            auto dentro = std::make_unique<Columna>();
            dentro->agregar(fila(std::move(metodos)));
            // Inset 20 points on the left, 12 more than the row above, with no space on top and on
            // the same background, so both read as one entry.
            entrada->agregar(caja(Recuadro{0, Qt::transparent, fondo, QMarginsF(20, 0, 8, 7)},
                                  std::move(dentro)));
        }
        entrada->agregar(regla(C::linea, 16, 0.5));
        cuerpo.push_back(std::move(entrada));
    }
    return Maqueta(std::move(cuerpo), politicaInforme(m, f)).pdf(m.titulo);
}

}  // namespace qx
