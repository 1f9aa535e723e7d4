#pragma once
// The documents list and the invoice report without widgets: the loads of one type for
// the period and series shown, in the order they were asked (a load overtaken by a
// newer one is dropped when it answers), the series and years offered, and the actions
// of their sheets (reading a document again, recording a collection, the rectifying
// invoice). The screens draw this state and hand every user action to it.

#include "features/documentos/reglas_documento.h"
#include "sesion/sesion.h"
#include "shared/repositories/repositorios.h"

#include <QCoro/QCoroTask>
#include <QObject>

#include <optional>
#include <string>
#include <vector>

namespace qx {

class ListadoControlador : public QObject {
    Q_OBJECT
public:
    ListadoControlador(Repositorios &repos, Sesion &sesion, TipoDocumento tipo,
                       QObject *parent = nullptr);

    TipoDocumento tipo() const { return tipo_; }
    const std::vector<Documento> &documentos() const { return documentos_; }
    bool cargando() const { return cargando_; }
    const std::vector<std::string> &series() const { return series_; }
    // The number of the latest load asked for.
    int peticion() const { return peticion_; }

    // The years the period filter offers (this year alone without a company).
    QCoro::Task<std::vector<int>> anios(int anioActual);
    // Fills the series offered; a failure keeps them.
    QCoro::Task<void> cargarSeries();
    // Loads the documents of the period and series. Only the answer of the latest load
    // is shown; a failed latest load keeps the rows shown before. Without a company
    // nothing is read.
    QCoro::Task<void> cargar(std::optional<LimitesPeriodo> limites,
                             std::optional<std::string> serie);
    // The list's reads, a page at a time: the first page of the period, series and
    // search (number or client); then the page after
    // the ones shown, dropped when a newer first page was asked meanwhile. Without a
    // company nothing is read; a failed first page keeps the rows shown before.
    QCoro::Task<void> cargarPrimera(std::optional<LimitesPeriodo> limites,
                                    std::optional<std::string> serie, std::string busqueda);
    QCoro::Task<void> cargarMas();
    bool hayMas() const { return siguiente_.has_value(); }
    bool cargandoMas() const { return cargandoMas_; }
    // Whether the period holds documents, whatever the search.
    bool hayEnPeriodo() const { return hayEnPeriodo_; }
    // Every document of the list shown (all its pages), for the report.
    QCoro::Task<std::vector<Documento>> todosLosMostrados();

    // The document as stored now (none when it is gone). Failures reach the caller.
    QCoro::Task<std::optional<Documento>> releer(std::string id);
    // Records the collection of an invoice as the editor's rules store it ("Pendiente"
    // stores 0 with no date or method; "Cobrado" the whole total). A refused amount or a
    // failed write answers its text in `error` (with the prefix given) and false.
    QCoro::Task<std::optional<documentos::Cobro>>
    registrarCobro(Documento factura, EstadoCobro estado, QString importe, QDateTime fecha,
                   std::string metodo, QString prefijoError, QString *error);
    // The rectifying invoice of `factura`. Failures reach the caller.
    QCoro::Task<Documento> rectificar(Documento factura);

Q_SIGNALS:
    void cambiado();
    // A further page was read: the documents from index `desde` on are new.
    void paginaAnadida(int desde);

private:
    Repositorios &repos_;
    Sesion &sesion_;
    TipoDocumento tipo_;
    std::vector<Documento> documentos_;
    std::vector<std::string> series_;
    bool cargando_ = false;
    int peticion_ = 0;
    std::optional<PosicionLista> siguiente_;
    std::optional<FiltroLista> filtroMostrado_;
    int peticionMostrada_ = 0;
    bool hayEnPeriodo_ = false;
    bool cargandoMas_ = false;
};

}  // namespace qx
