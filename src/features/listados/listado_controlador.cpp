#include "features/listados/listado_controlador.h"

#include "core/util/categorias_log.h"

#include <QLoggingCategory>
#include <QPointer>

namespace qx {

namespace {

QString textoDe(const std::exception &e) { return QString::fromUtf8(e.what()); }

}  // namespace

ListadoControlador::ListadoControlador(Repositorios &repos, Sesion &sesion, TipoDocumento tipo,
                                       QObject *parent)
    : QObject(parent), repos_(repos), sesion_(sesion), tipo_(tipo) {}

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
    if (!yo) co_return;
    series_ = std::move(series);
    Q_EMIT cambiado();
}

QCoro::Task<void> ListadoControlador::cargar(std::optional<LimitesPeriodo> limites,
                                             std::optional<std::string> serie) {
    QPointer<ListadoControlador> yo(this);
    const std::string empresa = sesion_.empresaId.value();
    if (empresa.empty()) co_return;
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
    cargando_ = false;
    Q_EMIT cambiado();
}

QCoro::Task<std::optional<Documento>> ListadoControlador::releer(std::string id) {
    DocumentoRepository docs = repos_.documentos(sesion_.empresaId.value());
    std::optional<Documento> d = co_await docs.buscarPorId(std::move(id));
    co_return d;
}

QCoro::Task<std::optional<documentos::Cobro>>
ListadoControlador::registrarCobro(Documento factura, EstadoCobro estado, QString importe,
                                   QDateTime fecha, std::string metodo, QString prefijoError,
                                   QString *error) {
    const documentos::ValidacionCobro v =
        documentos::validarCobro(estado, importe, factura.total, fecha, metodo);
    if (!v.cobro) {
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
