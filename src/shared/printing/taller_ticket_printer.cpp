/*
 * Composes the workshop's entry tickets, one for a repair and one for an order or appointment, and
 * delivers them as a shared PDF, straight to a printer or through the print dialog. Both print
 * methods take the same path: fetch the logo, compose the document, pick one of two pairs of
 * printer settings, and hand everything to entregar. The two compose methods share the header, the
 * label rows and the signature block, and collect their blocks in a Bloques that cerrarEntrada
 * finally consumes. Some delivery failures are thrown, while a refused direct print is reported in
 * the result.
 */
#include "shared/printing/taller_ticket_printer.h"

#include "core/platform/fuentes.h"
#include "core/util/dinero.h"
#include "core/util/fechas.h"
#include "core/util/texto.h"
#include "shared/printing/comanda_printer.h"
#include "shared/printing/maquetacion.h"

#include <stdexcept>

namespace qx {

using namespace impresion;

namespace {

// The ticket's styles: Nunito Regular, Bold and ExtraBold. Building them checks that the
// bundled files are there; a missing one fails the printout.
struct EstilosEntradaTaller {
    Estilo titulo, cabecera, fecha, etiqueta, valor, numero, firma, pie;
    EstilosEntradaTaller() {
        const QString &n = familias::nunito;
        titulo = {fuenteImpresa(n, 14, 800)};
        cabecera = {fuenteImpresa(n, 10, 700)};
        fecha = {fuenteImpresa(n, 8, 400)};
        etiqueta = {fuenteImpresa(n, 9, 400)};
        valor = {fuenteImpresa(n, 10, 700)};
        numero = {fuenteImpresa(n, 20, 800)};
        firma = {fuenteImpresa(n, 9, 400)};
        pie = {fuenteImpresa(n, 8, 400)};
    }
};

// caja is given a column as its content, so a single block is wrapped in one here.
std::unique_ptr<Columna> unaColumnaEntrada(BloquePtr b) {
    auto c = std::make_unique<Columna>();
    c->agregar(std::move(b));
    return c;
}

// A row: the label and ":" in a column 72 pt wide, the value wrapping in the rest, both
// from the top; 3 pt below.
void filaEntrada(Bloques &b, const QString &etiqueta, const QString &valor,
                 const EstilosEntradaTaller &s) {
    b << fila({Celda{.texto = etiqueta + QLatin1Char(':'), .estilo = s.etiqueta, .ancho = 72},
               Celda{.peso = 1, .texto = valor, .estilo = s.valor}},
              Vertical::Arriba)
      << hueco(3);
}

// An empty string counts as absent, so no label is printed without its value. The callers
// dereference an optional text only after this test.
bool conTextoEntrada(const std::optional<std::string> &v) { return v && !v->empty(); }

// Logo (fitted whole into 130 × 65 pt) or the company name; the title; the entry date;
// the number in its box when there is one; the first thick rule.
void cabeceraEntrada(Bloques &b, const TenantConfig &c, const QImage &logo, const QString &titulo,
                     const QDateTime &entrada, const std::optional<std::string> &numero,
                     const EstilosEntradaTaller &s) {
    // The size test also keeps the divisions below from dividing by zero.
    if (!logo.isNull() && logo.width() > 0 && logo.height() > 0) {
        // The smaller of the two factors keeps the proportions and respects both limits: a 400 ×
        // 100 logo gives min(0.325, 0.65) = 0.325 and is drawn 130 wide and 32.5 high. A small
        // logo is enlarged in the same way: 65 × 20 is doubled to 130 × 40.
        const double escala = std::min(130.0 / logo.width(), 65.0 / logo.height());
        b << imagen(logo, logo.width() * escala);
    } else {
        b << texto(q(c.nombreEmpresa), s.cabecera);
    }
    b << hueco(4) << texto(titulo, s.titulo) << hueco(3)
      << texto(formatearFechaHora(entrada), s.fecha);
    if (conTextoEntrada(numero))
        b << hueco(6)
          << caja(Recuadro{1.5, Qt::black, Qt::transparent, QMarginsF(6, 5, 6, 5)},
                  unaColumnaEntrada(texto(q(*numero), s.numero)));
    b << hueco(8) << regla(Qt::black, 1.5, 1) << hueco(5);
}

// The closing thick rule, the signature line and the company name.
void firmaEntrada(Bloques &b, const TenantConfig &c, const EstilosEntradaTaller &s) {
    // The gap of 22 between the caption and the thin rule is the room left for signing.
    b << hueco(10) << regla(Qt::black, 1.5, 1) << hueco(8)
      << texto(QStringLiteral("Firma del cliente:"), s.firma, Alineacion::Izquierda) << hueco(22)
      << regla(Qt::black, 0.8, 0.8) << hueco(10) << texto(q(c.nombreEmpresa), s.pie);
}

// Moves the blocks out of `b`, so this must be the last use of it.
DocumentoImpresion cerrarEntrada(Bloques &b, const QString &titulo) {
    return documentoMaquetado(std::move(b.v),
                              std::make_shared<PoliticaRollo>(PoliticaRollo::kMargenLateralComanda),
                              titulo);
}

QString nombreArchivoEntrada(const char *prefijo, const std::optional<std::string> &numero,
                             const std::string &id) {
    // Without a number the record's id names the file. Slashes become dashes before the sanitiser
    // sees them, so a number "12/3" with the prefix "entrada_" is passed on as "entrada_12-3.pdf".
    QString parte = q(conTextoEntrada(numero) ? *numero : id);
    parte.replace(QLatin1Char('/'), QLatin1Char('-'));
    return nombreArchivoSeguro(QLatin1String(prefijo) + parte + QStringLiteral(".pdf"));
}

}  // namespace

TallerTicketPrinter::TallerTicketPrinter(Entorno entorno) : e_(std::move(entorno)) {}

QString TallerTicketPrinter::importe(double euros) {
    return formatearNumero(euros, 2) + QStringLiteral(" EUR (IVA incl.)");
}

QString TallerTicketPrinter::nombreArchivoReparacion(const Reparacion &r) {
    return nombreArchivoEntrada("entrada_", r.numeroReparacion, r.id);
}

QString TallerTicketPrinter::nombreArchivoPedido(const PedidoCita &p) {
    return nombreArchivoEntrada("pedido_", p.numeroPedido, p.id);
}

DocumentoImpresion TallerTicketPrinter::componerReparacion(const Reparacion &r,
                                                           const TenantConfig &c,
                                                           const QImage &logo) {
    const EstilosEntradaTaller s;
    Bloques b;
    cabeceraEntrada(b, c, logo, QStringLiteral("ENTRADA TALLER"), r.fechaEntrada,
                    r.numeroReparacion, s);
    filaEntrada(b, QStringLiteral("Cliente"), q(r.clienteNombre), s);
    if (conTextoEntrada(r.clienteTelefono))
        filaEntrada(b, QStringLiteral("Teléfono"), q(*r.clienteTelefono), s);
    b << hueco(4) << regla() << hueco(4);
    filaEntrada(b, QStringLiteral("Dispositivo"), q(r.dispositivoLabel()), s);
    if (conTextoEntrada(r.numeroSerie))
        filaEntrada(b, QStringLiteral("Nº serie"), q(*r.numeroSerie), s);
    // The heading is printed even when there is no description; the text under it is then empty.
    b << hueco(4) << regla() << hueco(4)
      << texto(QStringLiteral("Averia / trabajo:"), s.etiqueta, Alineacion::Izquierda) << hueco(2)
      << texto(q(r.descripcion.value_or("")), s.valor, Alineacion::Izquierda);
    // Tests that an amount is present, not its value, so a quote of 0 is printed too.
    if (r.presupuesto) {
        b << hueco(4);
        filaEntrada(b, QStringLiteral("Presupuesto"), importe(*r.presupuesto), s);
    }
    if (conTextoEntrada(r.idTienda))
        filaEntrada(b, QStringLiteral("Ref. interna"), q(*r.idTienda), s);
    b << hueco(4);
    filaEntrada(b, QStringLiteral("Estado"), QString::fromUtf8(infoEstado(r.estado).label), s);
    if (conTextoEntrada(r.dependienteNombre))
        filaEntrada(b, QStringLiteral("Atendido por"), q(*r.dependienteNombre), s);
    firmaEntrada(b, c, s);
    return cerrarEntrada(b, QStringLiteral("Entrada taller"));
}

DocumentoImpresion TallerTicketPrinter::componerPedido(const PedidoCita &p, const TenantConfig &c,
                                                       const QImage &logo) {
    const EstilosEntradaTaller s;
    Bloques b;
    cabeceraEntrada(b, c, logo, QStringLiteral("PEDIDO / CITA"), p.fechaEntrada, p.numeroPedido, s);
    filaEntrada(b, QStringLiteral("Cliente"), q(p.clienteNombre), s);
    if (conTextoEntrada(p.clienteTelefono))
        filaEntrada(b, QStringLiteral("Telefono"), q(*p.clienteTelefono), s);
    b << hueco(4) << regla() << hueco(4)
      << texto(QStringLiteral("Descripcion:"), s.etiqueta, Alineacion::Izquierda) << hueco(2)
      << texto(q(p.descripcion), s.valor, Alineacion::Izquierda);
    if (conTextoEntrada(p.referencia)) {
        b << hueco(4);
        filaEntrada(b, QStringLiteral("Referencia"), q(*p.referencia), s);
    }
    // The date must be both present and valid; otherwise the whole row is left out, with its gap.
    if (p.fechaCita && p.fechaCita->isValid()) {
        b << hueco(4);
        filaEntrada(b, QStringLiteral("Cita prevista"), formatearFechaHora(*p.fechaCita), s);
    }
    if (p.presupuesto) {
        b << hueco(4);
        filaEntrada(b, QStringLiteral("Presupuesto"), importe(*p.presupuesto), s);
    }
    if (conTextoEntrada(p.idTienda))
        filaEntrada(b, QStringLiteral("Ref. interna"), q(*p.idTienda), s);
    if (conTextoEntrada(p.dependienteNombre)) {
        b << hueco(4);
        filaEntrada(b, QStringLiteral("Atendido por"), q(*p.dependienteNombre), s);
    }
    firmaEntrada(b, c, s);
    return cerrarEntrada(b, QStringLiteral("Pedido / cita"));
}

EleccionImpresora TallerTicketPrinter::elegir(const std::string &tipo,
                                              const std::optional<std::string> &nombre,
                                              const std::vector<ImpresoraSistema> &instaladas) {
    using Via = EleccionImpresora::Via;
    // The order of the cases matters. "pdf" wins before the installed printers are looked at, and
    // an empty list goes to the dialog with no notice, so the last line is reached only with at
    // least one printer installed and no configured name. There the choice is left to
    // ComandaPrinter's rule.
    if (tipo == "pdf") return {Via::Compartir, {}, {}};
    if (instaladas.empty()) return {Via::Dialogo, {}, {}};
    // A configured name: that printer or none (the receipt's rule).
    if (conTexto(nombre)) return TicketPrinter::elegir(tipo, nombre, &instaladas);
    return {Via::Directa, ComandaPrinter::elegir(std::nullopt, instaladas), {}};
}

QCoro::Task<QImage> TallerTicketPrinter::logo(const TenantConfig &config) {
    return obtenerLogo(e_.logos.get(), config.logoUrl);
}

// The configuration and the repair are taken by value because the coroutine suspends while the
// logo is fetched: its own copies stay alive until it resumes, whatever the caller does with the
// originals.
QCoro::Task<ResultadoImpresion>
TallerTicketPrinter::imprimirReparacion(TenantConfig config, Reparacion r, bool usarImpresora) {
    const QImage imagenLogo = co_await logo(config);
    DocumentoImpresion d = componerReparacion(r, config, imagenLogo);
    // The type and the name must come from the same pair of settings: usarImpresora takes
    // impresoraTipo with impresoraNombre, and without it both come from the comanda printer's
    // settings.
    const std::string tipo = usarImpresora ? config.impresoraTipo : config.impresoraComandaTipo;
    auto nombre = usarImpresora ? config.impresoraNombre : config.impresoraComandaNombre;
    co_return co_await entregar(std::move(d), nombreArchivoReparacion(r), tipo, std::move(nombre));
}

QCoro::Task<ResultadoImpresion>
TallerTicketPrinter::imprimirPedido(TenantConfig config, PedidoCita p, bool usarImpresora) {
    const QImage imagenLogo = co_await logo(config);
    DocumentoImpresion d = componerPedido(p, config, imagenLogo);
    // Same choice of settings as in imprimirReparacion; a change to one belongs in the other.
    const std::string tipo = usarImpresora ? config.impresoraTipo : config.impresoraComandaTipo;
    auto nombre = usarImpresora ? config.impresoraNombre : config.impresoraComandaNombre;
    co_return co_await entregar(std::move(d), nombreArchivoPedido(p), tipo, std::move(nombre));
}

QCoro::Task<ResultadoImpresion>
TallerTicketPrinter::entregar(DocumentoImpresion documento, QString nombre, std::string tipo,
                              std::optional<std::string> impresora) {
    using Via = EleccionImpresora::Via;
    ResultadoImpresion r;
    // Settled before the printers are touched, so sharing works even where e_.impresoras is not
    // set.
    if (tipo == "pdf") {
        r.via = Via::Compartir;
        if (!e_.compartir) throw std::runtime_error("No se puede compartir el PDF en este equipo");
        r.archivo = co_await e_.compartir->compartir(nombre, documento.pdf);
        // Reached only when compartir returned without throwing; a failure there goes on to the
        // caller instead.
        r.impreso = true;
        co_return r;
    }
    if (!e_.impresoras) throw std::runtime_error("No hay acceso a las impresoras del sistema");
    const std::vector<ImpresoraSistema> instaladas = co_await e_.impresoras->listar();
    // The list is read afresh for each printout, so the choice rests on the printers installed at
    // that moment.
    const EleccionImpresora eleccion = elegir(tipo, impresora, instaladas);
    r.via = eleccion.via;
    r.aviso = eleccion.aviso;
    if (eleccion.via == Via::Directa) {
        r.impresora = eleccion.impresora;
        r.impreso = co_await e_.impresoras->imprimir(eleccion.impresora, nombre, documento);
        // A refused direct print does not throw: the caller gets impreso false, with the printer's
        // name in the notice, and must check it. The dialog is not tried as a second way.
        if (!r.impreso)
            r.aviso = QStringLiteral("No se pudo imprimir en «%1»").arg(eleccion.impresora);
        co_return r;
    }
    // With no dialog to fall back on, the reason the configured printer was rejected becomes the
    // error text. The general message is for an empty notice, as when no printer is installed.
    if (!e_.dialogo) {
        if (!eleccion.aviso.isEmpty()) throw std::runtime_error(eleccion.aviso.toStdString());
        throw std::runtime_error("No hay ninguna impresora instalada");
    }
    // The notice copied from the choice stays in the result, so the user can still be told why the
    // dialog appeared, even after a successful print.
    r.impreso = co_await e_.dialogo->mostrar(nombre, std::move(documento));
    co_return r;
}

}  // namespace qx
