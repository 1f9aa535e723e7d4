#pragma once
// Writing a read template's rows as the company's history, and bringing the numbering
// counters up to it.
//
// Every imported record takes an id made from the company, its kind and what names it
// in the file (a document's or ticket's number, a client's tax number, a product's code;
// where nothing names it, the whole row: a product without code, a client without tax
// number, a closing), so importing the same file again writes nothing twice: rows
// already stored are left alone and counted apart («ya estaban en Quexal»), and two rows
// that differ never share an id. Rows go in batches, each one
// backend request; a batch the backend refuses is written row by row, and only the rows
// at fault are lost and counted. Imported documents keep the numbers of the file, take
// none from the counters, carry no tax record, move no stock and write no operation
// log of their own; afterwards each counter that numbers their type and serie is raised
// to at least the highest number imported, in one backend step per counter. The import
// itself leaves one line in the operation log when it wrote money records (documents,
// tickets, closings): operation "importar", under the id of its mark (below).
//
// Invoices dated on or after the company's VeriFactu activation are refused: from then
// on invoices are issued here, inside the chain.
//
// An import of money records (numbered history, closings) marks itself pending before
// its rows and clears the mark once its counters are raised and its line is in the
// operation log; a stop in between (the program closed, the connection lost) is settled
// by recuperarContadores, run by the recovery pass when the company signs in: the
// counters of the types marked are raised to the rows stored and the import's line is
// written when missing (never twice: it is keyed by the mark).

#include "shared/importacion/lectores_importacion.h"
#include "shared/repositories/repositorios.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace qx {

// What an import of read rows does: the rows new to the company, those it already has (or
// that repeat a row before them in the file), and those refused (left out by the reader,
// or refused by the import: invoices inside the VeriFactu chain).
struct RecuentoImportacion {
    int nuevas = 0;
    int existentes = 0;
    int rechazadas = 0;
    bool operator==(const RecuentoImportacion &) const = default;
};

class ProcesoImportacion {
public:
    // Rows written so far out of all of them.
    using Avance = std::function<void(int hechas, int total)>;

    ProcesoImportacion(const Repositorios &repos, std::string empresaId)
        : repos_(repos), empresaId_(std::move(empresaId)) {}

    // Writes the rows of `filas`' kind; answers the result text (it begins with "✓" when
    // every row went in). A failure outside the rows (reading the families, creating
    // one) throws.
    // The rows the reader left out count as errors of the result, as they do in recontar.
    QCoro::Task<QString> importar(ResultadoParseado filas, Avance avance = {});

    // What importing `filas` now would do, before anything is written (the preview): the
    // same counts the result of importar gives when nothing changes in between and no row
    // fails to be written. Failures of the reads reach the caller.
    QCoro::Task<RecuentoImportacion> recontar(ResultadoParseado filas);

    // Raises the counters to the highest numbers already stored per document type and
    // serie, and for tickets; answers the message for the welcome step.
    QCoro::Task<QString> sincronizarContadores();

    // Raises the counters of the document types whose import left its mark pending (to
    // the highest numbers stored) and clears those marks; safe to repeat. Answers how
    // many marks it cleared. Failures are left for the next pass (never raises).
    QCoro::Task<int> recuperarContadores();

    // The id of an imported record: version-5 UUID of company, kind and `clave`.
    static std::string idImportado(const std::string &empresaId, std::string_view tipo,
                                   const std::string &clave);

    // The rows as written.
    static Json filaAlbaran(const FilaAlbaran &f, const std::string &empresaId);
    static Json filaPresupuesto(const FilaPresupuesto &f, const std::string &empresaId);
    static Json filaFactura(const FilaFactura &f, const std::string &empresaId);
    static Json filaTicket(const FilaTicketTPV &f, const std::string &empresaId);
    static Json filaCierre(const FilaCierre &f, const std::string &empresaId);

private:
    struct Escritura;
    struct Contadores {
        QStringList textos;     // one per counter raised
        bool completos = true;  // every serie's counter stands at its number
    };
    QCoro::Task<QString> importarClientes(std::vector<Cliente> clientes, Avance avance);
    QCoro::Task<QString> importarArticulos(std::vector<FilaArticulo> filas, Avance avance);
    QCoro::Task<QString> importarFacturas(std::vector<FilaFactura> filas, Avance avance);
    QCoro::Task<RecuentoImportacion> recontarClientes(const std::vector<Cliente> &clientes);
    // The table and the ids the rows of `r` are written under; invoices refused by the
    // VeriFactu chain are left out and counted in `rechazadas`.
    QCoro::Task<std::pair<std::string, std::vector<std::string>>>
    idsDeFilas(const ResultadoParseado &r, int &rechazadas);
    QCoro::Task<Escritura> escribirHistorial(std::string tabla, std::vector<Json> filas,
                                             ReintentoFila reintento, Avance avance);
    // Raises the counters of `tipo` for the highest number of each serie among the rows
    // now stored, in the order the series first appear; the texts of those raised.
    QCoro::Task<Contadores>
    actualizarContadores(std::string tipo, std::vector<std::pair<std::string, qint64>> numeros);
    // The pending mark of an import of `tipo` documents, written before its rows; its id.
    QCoro::Task<std::string> marcarPendiente(std::string tipo);
    // Clears the mark once the counters stand at the rows (else the recovery does it).
    QCoro::Task<void> cerrarPendiente(std::string id, bool completos);
    // The import's one line in the operation log ("importar", under its mark's id):
    // whether it is there. anotarEscritura writes it only when the run wrote new rows.
    QCoro::Task<bool> anotar(std::string marca, std::string tipo, Json extra);
    QCoro::Task<bool> anotarEscritura(std::string marca, std::string tipo,
                                      const ResultadoLote &lote);
    // Raises every counter of `tipo` to the highest number stored per serie.
    QCoro::Task<QStringList> subirAGuardados(std::string tipo);
    // The moment from which invoices belong to the VeriFactu chain, if it is active.
    QCoro::Task<std::optional<QDateTime>> inicioVerifactu();

    // The rows the reader left out of the import under way, and the first one's text.
    struct RechazoLectura {
        int filas = 0;
        std::optional<std::string> primera;
    };
    std::optional<std::string> primerError(const std::optional<std::string> &escrito) const {
        return escrito ? escrito : lectura_.primera;
    }

    const Repositorios &repos_;
    std::string empresaId_;
    RechazoLectura lectura_;
};

}  // namespace qx
