/*
 * Turns a charged ticket, or the lines of a gift ticket, into a page for the roll and hands that
 * page to its destination. The two layout coroutines fetch the logo, append blocks in the order
 * they appear on paper and close them into a DocumentoImpresion; the byte variants keep only its
 * PDF. The two print coroutines lay out first and then pass the document to entregar, which asks
 * elegir for the way out and turns the result into a ResultadoImpresion. The only state is the
 * environment given at construction, so each print depends on its arguments and on the printers
 * found at that moment.
 */
#include "shared/printing/ticket_printer.h"

#include "core/platform/fuentes.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/texto.h"
#include "shared/models/desglose_iva.h"
#include "shared/models/medio_pago.h"
#include "shared/services/verifactu/verifactu_qr.h"

#include <QLocale>

#include <cmath>
#include <map>

namespace qx {

using namespace impresion;

namespace {

// Marks divisions inside a section, such as the rule under a table heading, and the border of the
// gift list. Rules between sections keep the default colour of regla().
const QColor kGrisTicket(0xBD, 0xBD, 0xBD);

// The roll's text styles: Nunito Regular, Bold and ExtraBold. Building them checks that
// the bundled files are there; a missing one fails the printout.
struct EstilosTicket {
    Estilo normal, negrita, titulo, total, pequeno, diminuto, estrellas, pancarta;
    EstilosTicket() {
        const QString &n = familias::nunito;
        normal = {fuenteImpresa(n, 8.5, 400)};
        negrita = {fuenteImpresa(n, 8.5, 700)};
        titulo = {fuenteImpresa(n, 14, 800)};
        total = {fuenteImpresa(n, 12, 800)};
        pequeno = {fuenteImpresa(n, 7.5, 400)};
        diminuto = {fuenteImpresa(n, 7, 400)};
        estrellas = {fuenteImpresa(n, 9, 700)};
        pancarta = {fuenteImpresa(n, 20, 800)};
    }
};

// `peso` is the cell's weight within its row. A heading and the rows below it must pass the same
// weights (5-2-3-3 for articles, 2-4-4 for VAT), or the columns stop lining up.
Celda celdaTicketPrinter(double peso, QString t, const Estilo &e,
                         Alineacion a = Alineacion::Izquierda) {
    return Celda{peso, std::move(t), e, a};
}

QString unido(const std::vector<std::string> &partes, const QString &separador) {
    QStringList l;
    for (const auto &p : partes) l << q(p);
    return l.join(separador);
}

// Moves the blocks out of `b`, so it has to be the last thing a layout does with them.
DocumentoImpresion cerrarTicket(Bloques &b, const QString &titulo) {
    return documentoMaquetado(std::move(b.v), std::make_shared<PoliticaRollo>(), titulo);
}

}  // namespace

TicketPrinter::TicketPrinter(Entorno entorno) : e_(std::move(entorno)) {}

// Groups come in ascending order of rate, from the same DesgloseIva calculation that generar
// prints, so both give the same breakdown for the same lines.
std::vector<GrupoIvaTicket> TicketPrinter::desgloseIva(const std::vector<LineaTicket> &lineas) {
    std::vector<GrupoIvaTicket> grupos;
    for (const GrupoDesgloseIva &g : DesgloseIva::deTicket(lineas).porTipoAscendente()) {
        GrupoIvaTicket r;
        r.tipo = g.tipo;
        // Rounded, not truncated: 0.29 * 100 is 28.999999999999996 as a double, and a plain
        // conversion to an integer would lose a cent.
        r.baseCent = std::int64_t(std::llround(g.base * 100));
        r.cuotaCent = std::int64_t(std::llround(g.cuota * 100));
        grupos.push_back(r);
    }
    return grupos;
}

QString TicketPrinter::dinero(double importe) { return formatearEuros(importe); }

QString TicketPrinter::cantidad(double c) { return formatearCantidadNumero(c); }

QString TicketPrinter::precioUnitario(double precio, double cantidad, double importe) {
    // The number of decimals depends on all three values, so the line's amount must be the one
    // printed beside the price, or the two may not multiply out.
    return formatearNumero(precio, decimalesPrecioUnitario(precio, cantidad, importe)) +
           QStringLiteral(" €");
}

QString TicketPrinter::fechaHora(const QDateTime &m) {
    // The record's own calendar fields, whatever its zone.
    return formatearCamposFecha(m, FormaFecha::DiaHora);
}

QString TicketPrinter::nombreArchivo(const std::string &numero) {
    // The slash is replaced before the sanitiser runs, so a number such as "A/12" keeps a visible
    // separator however the sanitiser treats slashes.
    return nombreArchivoSeguro(QStringLiteral("ticket_") +
                               q(numero).replace(QLatin1Char('/'), QLatin1Char('-')) +
                               QStringLiteral(".pdf"));
}

// Only decides, prints nothing. The type is tested first, so "pdf" wins even when a printer name
// is also set. A null `instaladas` means that the list was not read, and it ends like a list
// without the name: dialog plus notice.
EleccionImpresora TicketPrinter::elegir(const std::string &tipo,
                                        const std::optional<std::string> &nombre,
                                        const std::vector<ImpresoraSistema> *instaladas) {
    using Via = EleccionImpresora::Via;
    if (tipo == "pdf") return {Via::Compartir, {}, {}};
    if (!conTexto(nombre)) return {Via::Dialogo, {}, {}};
    const QString buscado = q(*nombre);
    if (instaladas)
        for (const auto &i : *instaladas)
            if (i.nombre == buscado) return {Via::Directa, buscado, {}};
    return {Via::Dialogo, {}, QStringLiteral("Impresora «%1» no encontrada").arg(buscado)};
}

// A missing CIF goes into the link as empty text; generar asks for the link only when the CIF has
// text.
QString TicketPrinter::enlaceQr(const Ticket &t, const TenantConfig &c) {
    return q(enlaceQrRegistro(t, c.cif.value_or("")));
}

QCoro::Task<QImage> TicketPrinter::logo(const TenantConfig &config) {
    return obtenerLogo(e_.logos.get(), config.logoUrl);
}

namespace {

// «COPIA» on a reprint; on a rectifying ticket, «TICKET RECTIFICATIVO» and what it rectifies.
void rotulosTicket(Bloques &b, const Ticket &t, const TicketPrinter::Rotulos &r,
                   const EstilosTicket &s) {
    // Independent of the rectifying block below, so a reprinted rectifying ticket carries both
    // headings, «COPIA» first.
    if (r.copia) b << texto(QStringLiteral("COPIA"), s.titulo) << hueco(4);
    if (!t.verifactu.esRectificativa) return;
    b << texto(QStringLiteral("TICKET RECTIFICATIVO"), s.total) << hueco(3);
    if (conTexto(r.rectificadoNumero)) {
        b << texto(QStringLiteral("Rectifica al ticket ") + q(*r.rectificadoNumero), s.normal)
          << hueco(2);
        // The date is printed only under a number: without the number of the rectified ticket, a
        // known date is left out too.
        if (r.rectificadoFecha)
            b << texto(QStringLiteral("del ") + TicketPrinter::fechaHora(*r.rectificadoFecha),
                       s.normal)
              << hueco(2);
    }
    // The ticket's remarks are printed as the reason only on a rectifying ticket; on an ordinary
    // one the early return above skips them.
    if (conTexto(t.observaciones))
        b << texto(QStringLiteral("Motivo: ") + q(*t.observaciones), s.normal) << hueco(2);
    b << hueco(2);
}

}  // namespace

// The arguments are taken by value because the coroutine suspends while the logo loads, and the
// caller's objects may be gone when it resumes.
QCoro::Task<DocumentoImpresion> TicketPrinter::generar(Ticket t, TenantConfig c, Rotulos rotulos) {
    // Built before the logo is requested, so a missing font fails the printout without waiting for
    // the image.
    const EstilosTicket s;
    const QImage imagenLogo = co_await logo(c);
    const QString textoMetodo =
        MedioPago::etiquetaDe(t.metodoPago, MedioPago::Otra::mayusculaInicial);
    // The amounts the record was fingerprinted and sent with.
    const DesgloseIva desglose = DesgloseIva::deTicket(t.lineas);
    const auto C = Alineacion::Centro;
    const auto D = Alineacion::Derecha;

    Bloques b;
    if (!imagenLogo.isNull()) b << imagen(imagenLogo, 55) << hueco(6);
    b << texto(q(c.nombreEmpresa), s.titulo) << hueco(3);
    if (c.cif) b << texto(QStringLiteral("CIF/NIF: ") + q(*c.cif), s.normal) << hueco(2);
    if (const auto dir = c.direccionCompleta(); !dir.empty())
        b << texto(q(dir), s.normal) << hueco(2);
    if (c.telefono) b << texto(QStringLiteral("Tel: ") + q(*c.telefono), s.normal) << hueco(2);
    b << hueco(4) << regla() << hueco(6);
    rotulosTicket(b, t, rotulos, s);
    b << texto(q(t.numero), s.negrita) << hueco(2);
    b << texto(fechaHora(t.fechaHora), s.normal) << hueco(6) << regla() << hueco(6);
    b << fila({celdaTicketPrinter(5, QStringLiteral("Artículo"), s.negrita),
               celdaTicketPrinter(2, QStringLiteral("Ud"), s.negrita, C),
               celdaTicketPrinter(3, QStringLiteral("P/u"), s.negrita, D),
               celdaTicketPrinter(3, QStringLiteral("Total"), s.negrita, D)})
      << hueco(3) << regla(kGrisTicket);
    // The index ties each line to its amount in desglose.importesLinea, which follows the order of
    // t.lineas. Sorting or filtering the lines only here would print amounts beside the wrong
    // articles.
    for (size_t i = 0; i < t.lineas.size(); ++i) {
        const LineaTicket &l = t.lineas[i];
        auto col = std::make_unique<Columna>(3.5, 3.5);
        col->agregar(fila(
            {celdaTicketPrinter(5, q(l.nombre), s.negrita),
             celdaTicketPrinter(2, cantidad(l.cantidad), s.normal, C),
             celdaTicketPrinter(3, precioUnitario(l.precio, l.cantidad, desglose.importesLinea[i]),
                                s.normal, D),
             celdaTicketPrinter(3, dinero(desglose.importesLinea[i]), s.negrita, D)}));
        if (conTexto(l.observacion))
            col->agregar(hueco(2)).agregar(
                texto(q(*l.observacion), s.normal, Alineacion::Izquierda));
        if (!l.opciones.empty())
            col->agregar(hueco(1)).agregar(
                texto(unido(l.opciones, QStringLiteral(" · ")), s.pequeno, Alineacion::Izquierda));
        // Only %1 is a placeholder and the second percent sign is printed, so a rate of 21 gives
        // "IVA 21% incl.".
        col->agregar(hueco(1)).agregar(
            texto(QStringLiteral("IVA %1% incl.").arg(formatearFijo(l.iva, 0)), s.pequeno,
                  Alineacion::Izquierda));
        b << std::move(col);
    }
    b << regla() << hueco(6);
    b << fila({celdaTicketPrinter(2, QStringLiteral("Tipo"), s.negrita),
               celdaTicketPrinter(4, QStringLiteral("Base imp."), s.negrita, D),
               celdaTicketPrinter(4, QStringLiteral("Cuota IVA"), s.negrita, D)})
      << regla(kGrisTicket, 3);
    // Uses the same breakdown object as the line amounts above, so the two tables of one receipt
    // rest on a single calculation.
    for (const GrupoDesgloseIva &g : desglose.porTipoAscendente()) {
        auto col = std::make_unique<Columna>(2, 2);
        col->agregar(
            fila({celdaTicketPrinter(2, formatearFijo(g.tipo, 0) + QLatin1Char('%'), s.normal),
                  celdaTicketPrinter(4, dinero(g.base), s.normal, D),
                  celdaTicketPrinter(4, dinero(g.cuota), s.normal, D)}));
        b << std::move(col);
    }
    b << hueco(6) << regla() << hueco(6);
    // Cash handed over and change appear only for a cash payment with an amount above zero, and
    // not on a rectifying ticket. The change is the value stored in the ticket; it is not
    // recalculated here.
    if (!t.verifactu.esRectificativa && MedioPago::es(t.metodoPago, MedioPago::efectivo) &&
        t.efectivoEntregado > 0) {
        b << fila({celdaTicketPrinter(1, QStringLiteral("Entregado"), s.normal),
                   celdaTicketPrinter(1, dinero(t.efectivoEntregado), s.normal, D)})
          << hueco(3)
          << fila({celdaTicketPrinter(1, QStringLiteral("Cambio"), s.normal),
                   celdaTicketPrinter(1, dinero(t.cambio), s.normal, D)})
          << hueco(5) << regla(kGrisTicket) << hueco(5);
    }
    b << fila({celdaTicketPrinter(1, QStringLiteral("TOTAL"), s.total),
               celdaTicketPrinter(1, dinero(t.total), s.total, D)})
      << hueco(8);
    {
        // The box names the payment method, except on a rectifying ticket, where "Abono" takes its
        // place.
        auto dentro = std::make_unique<Columna>();
        dentro->agregar(
            texto(t.verifactu.esRectificativa ? QStringLiteral("Abono") : textoMetodo, s.negrita));
        b << caja(Recuadro{0.5, Qt::black, Qt::transparent, QMarginsF(6, 5, 6, 5)},
                  std::move(dentro));
    }
    b << hueco(12) << regla() << hueco(8);
    if (conTexto(t.operadorNombre))
        b << texto(QStringLiteral("Le atendio: ") + q(*t.operadorNombre), s.normal) << hueco(6)
          << regla() << hueco(8);
    // Needs both the record's fingerprint and a CIF with text. The legend and the QR code are in
    // one block, so neither is printed without the other.
    if (t.verifactu.huella && conTexto(c.cif)) {
        b << regla() << hueco(6)
          << texto(QStringLiteral("VERI*FACTU - Factura verificable en la AEAT"), s.diminuto)
          << hueco(6) << qr(enlaceQr(t, c), 85.03937007874016) << hueco(4);
    }
    b << texto(conTexto(c.mensajeTicket) ? q(*c.mensajeTicket)
                                         : QStringLiteral("Gracias por su visita!"),
               s.negrita)
      << hueco(4);
    // An address made only of blanks counts as none, and then the separator is left out as well.
    const QString web = e_.ajustes.webPie.trimmed();
    b << texto(web.isEmpty() ? QStringLiteral("Quexal") : QStringLiteral("Quexal · ") + web,
               s.diminuto);
    co_return cerrarTicket(b, q(t.numero));
}

QCoro::Task<QByteArray> TicketPrinter::generarPdfBytes(Ticket ticket, TenantConfig config,
                                                       Rotulos rotulos) {
    co_return (co_await generar(std::move(ticket), std::move(config), std::move(rotulos))).pdf;
}

// The gift ticket shows names, quantities, options and remarks but no price, VAT, total or ticket
// number, so the receiver cannot read the cost. Keep it that way when adding fields of
// LineaTicket. The lines are printed twice: large in the box and again in the table with their
// quantities.
QCoro::Task<DocumentoImpresion> TicketPrinter::generarRegalo(std::vector<LineaTicket> lineas,
                                                             TenantConfig c) {
    const EstilosTicket s;
    const QImage imagenLogo = co_await logo(c);
    const QString mensaje =
        conTexto(c.mensajeTicketRegalo)
            ? q(*c.mensajeTicketRegalo)
            : QStringLiteral("¡Este regalo ha sido elegido especialmente para ti!");
    const auto C = Alineacion::Centro;
    const auto I = Alineacion::Izquierda;
    const QString estrellas = QStringLiteral("* * * * * * * * * * * *");

    Bloques b;
    if (!imagenLogo.isNull()) b << imagen(imagenLogo, 55) << hueco(6);
    b << texto(q(c.nombreEmpresa), s.titulo);
    // Here the gap goes before each optional line, so a missing address or phone leaves no blank
    // space behind.
    if (const auto dir = c.direccionCompleta(); !dir.empty())
        b << hueco(2) << texto(q(dir), s.normal);
    if (c.telefono) b << hueco(2) << texto(QStringLiteral("Tel: ") + q(*c.telefono), s.normal);
    b << hueco(8) << regla() << hueco(10);
    {
        auto dentro = std::make_unique<Columna>();
        dentro->agregar(texto(estrellas, s.estrellas)).agregar(hueco(4));
        dentro->agregar(texto(QStringLiteral("TICKET REGALO"), s.pancarta)).agregar(hueco(4));
        dentro->agregar(texto(estrellas, s.estrellas));
        b << caja(Recuadro{2.5, Qt::black, Qt::transparent, QMarginsF(8, 10, 8, 10)},
                  std::move(dentro));
    }
    b << hueco(10);
    {
        auto dentro = std::make_unique<Columna>();
        dentro->agregar(texto(QStringLiteral("Vale por:"), s.negrita, I)).agregar(hueco(5));
        for (const auto &l : lineas) {
            // Options follow the name in brackets: "Taza" with "roja" and "grande" reads "Taza
            // (roja, grande)". Quantity and remark are left to the table below.
            QString t = q(l.nombre);
            if (!l.opciones.empty())
                t += QStringLiteral("  (") + unido(l.opciones, QStringLiteral(", ")) +
                     QLatin1Char(')');
            dentro->agregar(texto(t, s.titulo, I)).agregar(hueco(2));
        }
        b << caja(Recuadro{1, kGrisTicket, QColor(0xF5, 0xF5, 0xF5), QMarginsF(8, 8, 8, 8)},
                  std::move(dentro));
    }
    b << hueco(10) << regla() << hueco(6);
    b << fila({celdaTicketPrinter(7, QStringLiteral("Artículo"), s.negrita),
               celdaTicketPrinter(2, QStringLiteral("Ud"), s.negrita, C)})
      << hueco(3) << regla(kGrisTicket);
    for (const auto &l : lineas) {
        auto col = std::make_unique<Columna>(3.5, 3.5);
        col->agregar(fila({celdaTicketPrinter(7, q(l.nombre), s.negrita),
                           celdaTicketPrinter(2, cantidad(l.cantidad), s.normal, C)}));
        if (conTexto(l.observacion))
            col->agregar(hueco(2)).agregar(texto(q(*l.observacion), s.normal, I));
        if (!l.opciones.empty())
            col->agregar(hueco(1)).agregar(
                texto(unido(l.opciones, QStringLiteral(" · ")), s.pequeno, I));
        b << std::move(col);
    }
    b << regla() << hueco(16) << texto(mensaje, s.negrita) << hueco(12) << regla();
    co_return cerrarTicket(b, QStringLiteral("Ticket regalo"));
}

QCoro::Task<QByteArray> TicketPrinter::generarPdfBytesRegalo(std::vector<LineaTicket> lineas,
                                                             TenantConfig config) {
    co_return (co_await generarRegalo(std::move(lineas), std::move(config))).pdf;
}

QCoro::Task<ResultadoImpresion> TicketPrinter::imprimir(Ticket ticket, TenantConfig config,
                                                        Rotulos rotulos) {
    // Taken before the ticket is moved into generar on the next line; afterwards its number could
    // no longer be relied on.
    const QString nombre = nombreArchivo(ticket.numero);
    // `config` is copied here because entregar still needs it for the printer settings; only the
    // last use moves it.
    DocumentoImpresion d = co_await generar(std::move(ticket), config, std::move(rotulos));
    co_return co_await entregar(std::move(d), nombre, std::move(config));
}

QCoro::Task<ResultadoImpresion> TicketPrinter::imprimirRegalo(std::vector<LineaTicket> lineas,
                                                              TenantConfig config) {
    DocumentoImpresion d = co_await generarRegalo(std::move(lineas), config);
    co_return co_await entregar(std::move(d), nombreArchivoRegalo(), std::move(config));
}

// Sharing returns early. Otherwise a direct print is tried when elegir allows it, and the dialog
// is the last resort. A refusal (false) ends with a notice and no dialog, while an exception of
// the direct print goes on to the dialog.
QCoro::Task<ResultadoImpresion> TicketPrinter::entregar(DocumentoImpresion documento,
                                                        QString nombre, TenantConfig config) {
    using Via = EleccionImpresora::Via;
    ResultadoImpresion r;
    if (config.impresoraTipo == "pdf") {
        r.via = Via::Compartir;
        if (!e_.compartir) throw std::runtime_error("No se puede compartir el PDF en este equipo");
        r.archivo = co_await e_.compartir->compartir(nombre, documento.pdf);
        // Reached only when sharing did not throw, so handing over the file counts as a delivered
        // receipt.
        r.impreso = true;
        co_return r;
    }
    std::vector<ImpresoraSistema> instaladas;
    bool listadas = false;
    // The list is read only when a name is set, because without one elegir goes to the dialog and
    // never looks at it.
    if (conTexto(config.impresoraNombre) && e_.impresoras) {
        // A failure to list the printers is swallowed on purpose: `listadas` stays false, elegir
        // gets a null list and the receipt can still go out through the dialog.
        try {
            instaladas = co_await e_.impresoras->listar();
            listadas = true;
        } catch (...) {
        }
    }
    EleccionImpresora eleccion =
        elegir(config.impresoraTipo, config.impresoraNombre, listadas ? &instaladas : nullptr);
    // elegir returns Directa only for a name found in the list, and the list is read only through
    // e_.impresoras, so that pointer is not null here.
    if (eleccion.via == Via::Directa) {
        r.via = Via::Directa;
        r.impresora = eleccion.impresora;
        bool error = false;
        try {
            // The document is not moved, since the dialog below needs it if this call throws.
            r.impreso = co_await e_.impresoras->imprimir(eleccion.impresora, nombre, documento);
        } catch (...) {
            error = true;  // an error of the direct path falls back on the dialog
        }
        if (!error) {
            if (!r.impreso)
                r.aviso = QStringLiteral("No se pudo imprimir en «%1». Puedes volver a imprimirlo.")
                              .arg(r.impresora);
            co_return r;
        }
        eleccion.aviso = QStringLiteral("No se pudo imprimir en «%1»").arg(eleccion.impresora);
    }
    // Starts afresh so that the printer name of a failed direct attempt does not stay in a result
    // that now speaks of the dialog.
    r = ResultadoImpresion{};
    r.via = Via::Dialogo;
    r.aviso = eleccion.aviso;
    if (!e_.dialogo) {
        // The notice is empty at this point only when no printer name is set: a name not found and
        // a failed direct print both bring their own text.
        if (r.aviso.isEmpty())
            r.aviso = QStringLiteral("No hay ninguna impresora elegida para los tickets. "
                                     "Elígela en Opciones → Impresoras.");
        co_return r;
    }
    r.impreso = co_await e_.dialogo->mostrar(nombre, std::move(documento));
    co_return r;
}

}  // namespace qx
