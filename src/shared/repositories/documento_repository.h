#pragma once
// The only writer of the `documentos` table: creating a document (number, client
// snapshot, totals, the VeriFactu record of an invoice, the verified write, the start of
// its submission, the stock), converting it, recording its collection, saving, deleting,
// and the rectifying invoice.

#include "core/backend/backend.h"
#include "shared/models/cliente.h"
#include "shared/models/documento.h"
#include "shared/models/numeracion.h"
#include "shared/models/serie_fact.h"
#include "shared/repositories/busqueda_documentos.h"
#include "shared/repositories/numeracion_rpc.h"
#include "shared/repositories/stock.h"
#include "shared/services/verifactu/verifactu_service.h"
#include "shared/services/write_verifier.h"

#include <QCoro/QCoroTask>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx {

class DocumentoRepository {
public:
    static constexpr const char *mensajeBloqueada =
        "Esta factura ya fue firmada con VERI*FACTU y no puede modificarse. Para corregirla, "
        "emita una factura rectificativa.";

    DocumentoRepository(Backend &backend, std::string empresaId)
        : backend_(backend), empresaId_(std::move(empresaId)) {}

    const std::string &empresaId() const { return empresaId_; }

    struct Opciones {
        std::optional<SerieFact> serie;
        std::optional<QDateTime> fechaVencimiento;
        std::optional<std::string> condiciones;
        std::optional<std::string> diagnostico;
        std::optional<std::string> estadoEquipo;
        std::optional<std::string> trabajoRealizado;
        std::optional<std::string> metodoPago;
        std::optional<std::string> documentoOrigenId;
        std::optional<TipoDocumento> tipoOrigen;
        std::optional<std::string> id;  // the new row's id; none: a random one
    };

    // Numbers, totals, fingerprints (invoices), writes (verified), starts the submission
    // and moves the stock of a new document. An invoice that VeriFactu would refuse
    // (active without tax number) fails before a number is drawn.
    QCoro::Task<Documento> crear(Cliente cliente, std::vector<LineaDocumento> lineas,
                                 std::optional<std::string> observaciones, TipoDocumento tipo,
                                 Opciones opciones);
    QCoro::Task<Documento> crear(Cliente cliente, std::vector<LineaDocumento> lineas,
                                 std::optional<std::string> observaciones, TipoDocumento tipo);
    // The company's document with this id, or none.
    QCoro::Task<std::optional<Documento>> buscarPorId(std::string id);
    // Which of `ids` are documents of the company.
    QCoro::Task<std::set<std::string>> existentes(std::vector<std::string> ids);
    // The one line of `operacion` ("facturar_taller", "facturar_parcial", "convertir")
    // for the stored document `d` in the operation log, with its number and total and
    // `extra`: written when missing, never twice (OplogService::registrarUnaVez). Never
    // raises; answers whether the line is there.
    QCoro::Task<bool> anotar(std::string operacion, const Documento &d,
                             Json extra = Json::object());
    // Which of `ids` have a line of `operacion` in the operation log.
    QCoro::Task<std::set<std::string>> anotados(std::string operacion, std::set<std::string> ids);
    // The company's documents and chaptered budgets that match the filters, newest first
    // (see busqueda_documentos.h). A failed read reaches the caller.
    QCoro::Task<std::vector<DocItem>> buscar(consulta::Filtros filtros);

    QCoro::Task<Documento> convertir(Cliente cliente, Documento documento,
                                     TipoDocumento tipoDestino);
    QCoro::Task<void> marcarCobro(std::string id, EstadoCobro estadoCobro,
                                  std::optional<QDateTime> fechaCobro,
                                  std::optional<std::string> metodoCobro, double montoCobrado);
    QCoro::Task<void> actualizar(Documento documento);
    QCoro::Task<void> eliminar(std::string id);
    // Deletes and records in `operaciones_log` who deleted it (operation "eliminar",
    // with the document's number and type and the employee's id and name).
    struct Autor {
        std::string id;
        std::string nombre;
        std::string rol;
    };
    QCoro::Task<void> eliminar(Documento documento, Autor autor);
    // Cancels an invoice with a rectifying one. The invoice is first claimed with a
    // conditional change (not yet rectified → rectified, carrying the new id), so two
    // devices never cancel it twice: the one that finds it taken fails with a plain
    // text. The new invoice is numbered in the invoice's series (its counter and prefix)
    // or, without one, on the "F" counter. When the new invoice cannot be stored the
    // claim is given back.
    QCoro::Task<Documento> crearRectificativa(Documento factura);

    QCoro::Task<std::int64_t> siguienteNumero(TipoDocumento tipo) {
        return consumirNumero(backend_, empresaId_, TipoDocumentoExt::codigo(tipo));
    }
    static std::string formatearNumero(TipoDocumento tipo, std::int64_t n,
                                       const QDateTime &momento) {
        return formarNumero(TipoDocumentoExt::codigo(tipo), n, momento);
    }
    static std::map<std::string, double>
    lineasAcantidades(const std::vector<LineaDocumento> &lineas) {
        std::map<std::string, double> r;
        for (const auto &l : lineas)
            if (!l.productoId.empty()) r[l.productoId] += l.cantidad;
        return r;
    }
    // Address, postcode, town and province that are present and not empty, joined by ", ".
    static std::string direccionCompleta(const Cliente &c) {
        std::string r;
        for (const auto *parte : {&c.direccion, &c.cp, &c.poblacion, &c.provincia})
            if (*parte && !(*parte)->empty()) r += (r.empty() ? "" : ", ") + **parte;
        return r;
    }

private:
    // Refuses an invoice VeriFactu would refuse, before its number is spent.
    QCoro::Task<void> comprobarVerifactu();
    // Puts the computed record on the document, keeping its CSV and submission error;
    // none leaves the document as it is.
    static void aplicarVerifactu(Documento &d, const std::optional<RegistroVerifactu> &v);
    // Verified update of a row (by id and company) with a check of its own.
    QCoro::Task<void> actualizarVerificado(std::string id, Json valores,
                                           WriteVerifier::Verificacion verificar);
    WriteVerifier::Verificacion verificarTotal(const std::string &id, double total) const;
    // Builds the write of one row; it sets `escrito` when its answer shows the row.
    using ConstruirEscritura =
        std::function<WriteVerifier::Escritura(Json fila, std::shared_ptr<bool> escrito)>;
    // Writes `d` (verified). With `registro` the VeriFactu record is computed first, and
    // computed and written again while another record takes its place in the chain.
    QCoro::Task<void> escribirConRegistro(Documento &d,
                                          std::optional<VerifactuService::Opciones> registro,
                                          ConstruirEscritura construir);
    WriteVerifier::Verificacion verificarConvertido(const std::string &id) const;
    // True when this call (or an earlier one whose answer was lost) claimed the invoice
    // for `rectificativaId`; false when it was already rectified.
    QCoro::Task<bool> reclamarParaRectificar(std::string facturaId, std::string rectificativaId);
    QCoro::Task<void> liberarReclamacion(std::string facturaId, std::string rectificativaId);
    // The company's invoice series with this prefix, or none.
    QCoro::Task<std::optional<SerieFact>> serieDeFactura(const std::string &prefijo);
    QCoro::Task<void> marcarConvertido(std::string id, std::vector<std::string> destinos,
                                       std::vector<std::string> tipos);
    Query porId(const std::string &id, std::string columnas = "*") const {
        return Query("documentos", std::move(columnas)).eq("id", id).eq("empresa_id", empresaId_);
    }

    Backend &backend_;
    std::string empresaId_;
};

}  // namespace qx
