#include "features/listados/listado_controlador.h"

#include "core/util/categorias_log.h"

#include <QLoggingCategory>
#include <QPointer>

namespace qx {

namespace {

QString textoDe(const std::exception &e) { return QString::fromUtf8(e.what()); }

}  // namespace

// Both references are kept, not copied, so the repositories and the session must outlive the
// controller.
ListadoControlador::ListadoControlador(Repositorios &repos, Sesion &sesion, TipoDocumento tipo,
                                       QObject *parent)
    : QObject(parent), repos_(repos), sesion_(sesion), tipo_(tipo) {}

// No member is touched after the wait, so there is no QPointer guard here; a failed query is
// thrown to the caller.
QCoro::Task<std::vector<int>> ListadoControlador::anios(int anioActual) {
    const std::string empresa = sesion_.empresaId.value();
    if (empresa.empty()) co_return std::vector<int>{anioActual};
    listados::ListadoDocumentosRepository repo = repos_.listado(empresa, tipo_);
    co_return co_await repo.anios(anioActual);
}

QCoro::Task<void> ListadoControlador::cargarSeries() {
    QPointer<ListadoControlador> yo(this);
    const std::string empresa = sesion_.empresaId.value();
    if (empresa.empty()) co_return;
    listados::ListadoDocumentosRepository repo = repos_.listado(empresa, tipo_);
    std::vector<std::string> series;
    try {
        series = co_await repo.series();
    } catch (const std::exception &e) {
        qCWarning(lcInformes) << "series de la lista:" << e.what();
        co_return;
    }
    // The controller may be destroyed while the query runs. The coroutine's own locals survive
    // that, so yo is tested before any member is used; the catch above only logs and needs no
    // test.
    if (!yo) co_return;
    series_ = std::move(series);
    Q_EMIT cambiado();
}

// Leaves peticionMostrada_ behind peticion_, so cargarMas refuses to extend a list loaded this
// way.
QCoro::Task<void> ListadoControlador::cargar(std::optional<LimitesPeriodo> limites,
                                             std::optional<std::string> serie) {
    QPointer<ListadoControlador> yo(this);
    const std::string empresa = sesion_.empresaId.value();
    if (empresa.empty()) co_return;
    // cargar and cargarPrimera share this counter, so either one overtakes the other. If load 4 is
    // waiting when load 5 starts, the answer to 4 finds 4 != 5 and leaves even cargando_ for load
    // 5 to clear.
    const int mia = ++peticion_;
    cargando_ = true;
    Q_EMIT cambiado();
    listados::ListadoDocumentosRepository repo = repos_.listado(empresa, tipo_);
    std::vector<Documento> filas;
    bool fallo = false;
    try {
        filas = co_await repo.cargar(std::move(limites), std::move(serie));
    } catch (const std::exception &e) {
        qCWarning(lcInformes) << "carga de la lista:" << e.what();
        fallo = true;
    }
    // An answer to an older request is dropped: a newer one is on its way or shown.
    if (!yo || mia != peticion_) co_return;
    if (!fallo) documentos_ = std::move(filas);
    // Cleared after a failure too; otherwise the screen would stay on its loading page.
    cargando_ = false;
    Q_EMIT cambiado();
}

QCoro::Task<void> ListadoControlador::cargarPrimera(std::optional<LimitesPeriodo> limites,
                                                    std::optional<std::string> serie,
                                                    std::string busqueda) {
    QPointer<ListadoControlador> yo(this);
    const std::string empresa = sesion_.empresaId.value();
    if (empresa.empty()) co_return;
    const int mia = ++peticion_;
    cargandoMas_ = false;
    if (!limites) {
        // "Fechas" without a range: an empty list, no query.
        documentos_.clear();
        siguiente_.reset();
        filtroMostrado_.reset();
        // This branch takes a number as well, so a query still running cannot refill the list just
        // emptied.
        peticionMostrada_ = mia;
        hayEnPeriodo_ = false;
        cargando_ = false;
        Q_EMIT cambiado();
        co_return;
    }
    cargando_ = true;
    Q_EMIT cambiado();
    const FiltroLista filtro{*limites, std::move(serie), std::move(busqueda)};
    listados::ListadoDocumentosRepository repo = repos_.listado(empresa, tipo_);
    std::optional<PaginaLista<Documento>> leida;
    bool hay = false;
    try {
        auto lectura = repo.pagina(filtro, std::nullopt);
        leida = co_await std::move(lectura);
        hay = !leida->filas.empty();
        // No rows with a search prove nothing about the period. With 30 documents and a search
        // matching none, the first read gives 0 rows and the second, without the text, finds some,
        // so hay becomes true. With no search, 0 rows already settle it.
        if (!hay && !filtro.busqueda.empty()) {
            // The "PDF" button follows the period's documents, not the search's.
            FiltroLista sinBuscar = filtro;
            sinBuscar.busqueda.clear();
            auto base = repo.pagina(std::move(sinBuscar), std::nullopt, 1);
            const PaginaLista<Documento> p = co_await std::move(base);
            hay = !p.filas.empty();
        }
    } catch (const std::exception &e) {
        qCWarning(lcInformes) << "carga de la lista:" << e.what();
    }
    // An answer to an older request is dropped: a newer one is on its way or shown.
    if (!yo || mia != peticion_) co_return;
    // Rows, next position, filter and number change together, so they describe the same list.
    // After a failure they all stay as they were, and cargarMas refuses until a first page
    // succeeds.
    if (leida) {
        documentos_ = std::move(leida->filas);
        siguiente_ = std::move(leida->siguiente);
        hayEnPeriodo_ = hay;
        filtroMostrado_ = filtro;
        peticionMostrada_ = mia;
    }
    cargando_ = false;
    Q_EMIT cambiado();
}

QCoro::Task<void> ListadoControlador::cargarMas() {
    QPointer<ListadoControlador> yo(this);
    const std::string empresa = sesion_.empresaId.value();
    if (empresa.empty() || !siguiente_ || !filtroMostrado_ || cargando_ || cargandoMas_ ||
        peticionMostrada_ != peticion_)
        co_return;
    // Reads the counter without raising it: a further page belongs to the list shown and must not
    // overtake a load.
    const int mia = peticion_;
    cargandoMas_ = true;
    listados::ListadoDocumentosRepository repo = repos_.listado(empresa, tipo_);
    std::optional<PaginaLista<Documento>> leida;
    try {
        auto lectura = repo.pagina(*filtroMostrado_, siguiente_);
        leida = co_await std::move(lectura);
    } catch (const std::exception &e) {
        qCWarning(lcInformes) << "página de la lista:" << e.what();
    }
    if (!yo) co_return;
    cargandoMas_ = false;
    if (mia != peticion_ || !leida) co_return;  // reloaded meanwhile, or failed: kept
    documentos_.insert(documentos_.end(), std::make_move_iterator(leida->filas.begin()),
                       std::make_move_iterator(leida->filas.end()));
    siguiente_ = std::move(leida->siguiente);
    // Moving the elements out leaves leida->filas with its size, so this gives the first new
    // index: 50 rows plus 20 make 70, and 70 - 20 = 50. siguiente_ is already updated, so a slot
    // sees the right hayMas(). cambiado is not emitted.
    Q_EMIT paginaAnadida(static_cast<int>(documentos_.size() - leida->filas.size()));
}

QCoro::Task<std::vector<Documento>> ListadoControlador::todosLosMostrados() {
    if (!filtroMostrado_) co_return std::vector<Documento>{};
    listados::ListadoDocumentosRepository repo = repos_.listado(sesion_.empresaId.value(), tipo_);
    // Uses the filter of the rows on display, not one whose load is still waiting.
    auto lectura = repo.todos(*filtroMostrado_);
    std::vector<Documento> r = co_await std::move(lectura);
    co_return r;
}

QCoro::Task<std::optional<Documento>> ListadoControlador::releer(std::string id) {
    DocumentoRepository docs = repos_.documentos(sesion_.empresaId.value());
    std::optional<Documento> d = co_await docs.buscarPorId(std::move(id));
    co_return d;
}

// Validates first, so refused input writes nothing. The error pointer is used after the wait and
// must stay valid until the task ends; it may be null. The result is the collection as validated,
// not the raw arguments.
QCoro::Task<std::optional<documentos::Cobro>>
ListadoControlador::registrarCobro(Documento factura, EstadoCobro estado, QString importe,
                                   QDateTime fecha, std::string metodo, QString prefijoError,
                                   QString *error) {
    const documentos::ValidacionCobro v =
        documentos::validarCobro(estado, importe, factura.total, fecha, metodo);
    if (!v.cobro) {
        // The validation text goes out as it is; prefijoError is added only to a failed write.
        if (error) *error = v.error;
        co_return std::nullopt;
    }
    DocumentoRepository docs = repos_.documentos(sesion_.empresaId.value());
    try {
        co_await docs.marcarCobro(factura.id, v.cobro->estado, v.cobro->fecha, v.cobro->metodo,
                                  v.cobro->importe);
    } catch (const std::exception &e) {
        if (error) *error = prefijoError + textoDe(e);
        co_return std::nullopt;
    }
    co_return v.cobro;
}

QCoro::Task<Documento> ListadoControlador::rectificar(Documento factura) {
    DocumentoRepository docs = repos_.documentos(sesion_.empresaId.value());
    Documento r = co_await docs.crearRectificativa(std::move(factura));
    co_return r;
}

}  // namespace qx
