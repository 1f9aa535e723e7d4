/*
 * Prepares the charge of one workshop record and creates its invoice, using the link on the record
 * as a lock. The static helpers run first and touch no repository: importes() fixes the amounts,
 * and lineaFactura() or lineaTpv() carries them into a line. facturar() then claims the link,
 * creates the document under facturaId_, and releases the link only after a lookup has shown that
 * no such invoice exists. recuperar() and recuperarPendientes() apply the same lookup and release
 * to links left behind by an interrupted run.
 */
#include "shared/procesos/proceso_factura_taller.h"

#include "core/util/categorias_log.h"
#include "core/util/dinero.h"
#include "core/util/uuid.h"
#include "shared/models/desglose_iva.h"

#include <QDebug>

#include <cmath>
#include <set>

namespace qx {

namespace {

// Claims the link again after the invoice exists; a record linked to another invoice
// meanwhile is logged (never a second link over it).
QCoro::Task<void> reafirmarEnlaceTaller(TallerRepository taller, bool esReparacion, std::string id,
                                        std::string facturaId) {
    // By now the invoice exists, so a failure here is logged and not thrown: the callers must
    // still return the document or report the link as good.
    try {
        const bool enlazado = co_await taller.reclamarFactura(esReparacion, id, facturaId);
        if (!enlazado)
            qCWarning(lcTaller).noquote()
                << "El registro" << QString::fromStdString(id) << "tiene otra factura; la factura"
                << QString::fromStdString(facturaId) << "queda sin enlazar";
    } catch (const std::exception &e) {
        qCWarning(lcTaller).noquote() << "enlace de factura de taller sin confirmar:" << e.what();
    }
}

}  // namespace

ImportesCobroTaller ProcesoFacturaTaller::importes(double importe, bool ivaIncluido, double iva) {
    ImportesCobroTaller r;
    if (!ivaIncluido) {
        // The counter price is worked out from the unrounded amount, not from the base: at 21 %,
        // 10.0049 gives a base of 10.00 and a counter price of 12.11.
        r.base = redondear2(importe);
        const DesgloseIva d = DesgloseIva::sinIva({{r.base, 1, 0, iva}});
        r.cuota = d.cuota;
        r.total = d.total;
        r.precioTpv = redondear2(importe * (1 + iva / 100));
        return r;
    }
    // The budget agreed with VAT included is carried into the invoice as it stands: its
    // base and VAT are those of the budget, and its total is the budget.
    const double objetivo = redondear2(importe);
    // One unit with no discount, the same shape lineaFactura() gives the real line, so the amounts
    // shown and those invoiced have the same input.
    const DesgloseIva d = DesgloseIva::conIvaIncluido({{objetivo, 1, 0, iva}});
    r.base = d.base;
    r.cuota = d.cuota;
    r.total = d.total;
    r.exacto = true;
    r.ivaIncluido = true;
    r.precioTpv = objetivo;
    return r;
}

LineaDocumento ProcesoFacturaTaller::lineaFactura(const Registro &r, const ImportesCobroTaller &i,
                                                  double iva) {
    LineaDocumento l;
    l.productoId = "taller-" + r.id;
    l.nombre = r.concepto;
    l.precio = i.base;
    l.cantidad = 1;
    l.descuento = 0;
    l.iva = iva;
    l.unidad = "ud.";
    // A net line is complete here. With VAT included, the net price is written from precioConIva
    // by a helper that works on a list, hence the vector of one.
    if (!i.ivaIncluido) return l;
    l.precioConIva = i.precioTpv;
    std::vector<LineaDocumento> una{l};
    DesgloseIva::escribirPreciosNetos(una);
    return una.front();
}

LineaTPV ProcesoFacturaTaller::lineaTpv(const Registro &r, const ImportesCobroTaller &i,
                                        double iva) {
    LineaTPV l;
    // Same key as productoId in lineaFactura(): keep both prefixes equal, as this is how a ticket
    // line is traced to its record.
    l.id = "taller-" + r.id;
    l.nombre = r.concepto;
    l.precio = i.precioTpv;
    l.cantidad = 1;
    l.precioEditable = true;
    l.descripcionEditable = false;
    l.iva = iva;
    return l;
}

std::string ProcesoFacturaTaller::observaciones(const Registro &r) {
    return std::string("Generada desde ") + (r.esReparacion ? "reparación" : "pedido") + " " +
           r.numero;
}

Cliente ProcesoFacturaTaller::clienteEfectivo(const std::optional<Cliente> &cargado,
                                              const std::optional<std::string> &clienteId,
                                              const std::string &nombre) {
    if (cargado) return *cargado;
    Cliente c;
    // A walk-in client has no stored row: the invoice carries no client id (a document's
    // `cliente_id` holds only a stored client's id), under the name on the record.
    c.id = clienteId && !clienteId->empty() ? *clienteId : std::string();
    c.nombre = QString::fromStdString(nombre).trimmed().toStdString();
    c.fechaAlta = QDateTime::currentDateTime();
    c.activo = true;
    c.esProveedor = false;
    return c;
}

// The id belongs to the object, so calling facturar() again on it is a retry. A second object for
// the same record has another id, and its claim is refused while the first link stands.
ProcesoFacturaTaller::ProcesoFacturaTaller(TallerRepository taller, DocumentoRepository documentos,
                                           Registro r)
    : taller_(std::move(taller)), documentos_(std::move(documentos)), registro_(std::move(r)),
      facturaId_(nuevoUuid()) {}

QCoro::Task<Documento> ProcesoFacturaTaller::facturar(Cliente cliente, LineaDocumento linea,
                                                      std::optional<SerieFact> serie) {
    // Copied before the first suspension, so nothing below reads a member and the object may be
    // destroyed while the invoice is being made.
    TallerRepository taller = taller_;
    DocumentoRepository documentos = documentos_;
    const Registro r = registro_;
    const std::string facturaId = facturaId_;
    const bool reclamado = co_await taller.reclamarFactura(r.esReparacion, r.id, facturaId);
    if (!reclamado) throw ErrorTaller("Este registro ya está facturado");
    DocumentoRepository::Opciones o;
    o.id = facturaId;
    o.serie = std::move(serie);
    std::vector<LineaDocumento> lineas;
    lineas.push_back(std::move(linea));
    std::optional<std::string> obs = observaciones(r);
    // Kept outside the try because C++ does not allow co_await inside a catch handler: the handler
    // saves the text, and the lookup and release run after it.
    std::string mensaje;
    try {
        Documento creado =
            co_await documentos.crear(std::move(cliente), std::move(lineas), std::move(obs),
                                      TipoDocumento::factura, std::move(o));
        co_await reafirmarEnlaceTaller(taller, r.esReparacion, r.id, facturaId);
        co_return creado;
    } catch (const std::exception &e) {
        mensaje = e.what();
    }
    // The creation may have stored the invoice although its answer never came.
    std::optional<Documento> existente;
    // When the lookup fails too, the invoice's fate is unknown. The link is left in place, since
    // releasing it could allow a second invoice, and the error of the creation is the one thrown.
    try {
        existente = co_await documentos.buscarPorId(facturaId);
    } catch (const std::exception &e) {
        qWarning().noquote() << "factura de taller sin confirmar:" << e.what();
        throw ErrorTaller(mensaje);
    }
    if (existente) {
        co_await reafirmarEnlaceTaller(taller, r.esReparacion, r.id, facturaId);
        co_return *existente;
    }
    // A failed release does not hide the original error; the link left behind is a case for
    // recuperar().
    try {
        co_await taller.liberarFactura(r.esReparacion, r.id, facturaId);
    } catch (const std::exception &e) {
        qWarning().noquote() << "enlace de factura de taller sin liberar:" << e.what();
    }
    throw ErrorTaller(mensaje);
}

QCoro::Task<bool> ProcesoFacturaTaller::recuperar(TallerRepository taller,
                                                  DocumentoRepository documentos, bool esReparacion,
                                                  std::string id, std::string facturaId) {
    // If this read fails, the exception leaves before anything is released.
    const std::optional<Documento> antes = co_await documentos.buscarPorId(facturaId);
    if (antes) co_return true;
    co_await taller.liberarFactura(esReparacion, id, facturaId);
    // An invoicing under way elsewhere may have created it meanwhile: it keeps its link.
    const std::optional<Documento> despues = co_await documentos.buscarPorId(facturaId);
    if (!despues) co_return false;
    co_await reafirmarEnlaceTaller(taller, esReparacion, id, facturaId);
    co_return true;
}

QCoro::Task<int> ProcesoFacturaTaller::recuperarPendientes(TallerRepository taller,
                                                           DocumentoRepository documentos) {
    const std::vector<EnlaceFacturaTaller> enlaces = co_await taller.enlacesFactura();
    std::vector<std::string> ids;
    for (const EnlaceFacturaTaller &e : enlaces) ids.push_back(e.facturaId);
    const std::set<std::string> hay = co_await documentos.existentes(std::move(ids));
    int liberados = 0;
    for (const EnlaceFacturaTaller &e : enlaces) {
        // The set is a snapshot taken before the loop. An invoice created since then is found by
        // the lookups in recuperar(), which answers true, and the record is not counted as
        // released.
        if (hay.count(e.facturaId)) continue;
        try {
            const bool sigue =
                co_await recuperar(taller, documentos, e.esReparacion, e.id, e.facturaId);
            if (!sigue) ++liberados;
        } catch (const std::exception &ex) {
            qCWarning(lcTaller).noquote()
                << "No se pudo revisar la factura del registro" << QString::fromStdString(e.id)
                << ":" << QString::fromUtf8(ex.what());
        }
    }
    if (liberados > 0)
        qCInfo(lcTaller).noquote() << "Registros de taller sin factura liberados:" << liberados;
    co_return liberados;
}

}  // namespace qx
