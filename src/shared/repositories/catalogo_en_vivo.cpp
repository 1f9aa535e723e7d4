/*
 * Keeps the current company's catalogue live and publishes it through properties. CatalogoEnVivo
 * joins two complete lists again whenever either changes. In CatalogoPorPaginas a new window, a
 * product change and a change of company all lead to releer, which reads now, marks the page as
 * old or asks for a repeat after the read in progress; leer then publishes the result. At most one
 * page read runs at a time.
 */
#include "shared/repositories/catalogo_en_vivo.h"

#include "core/util/tareas.h"

#include <algorithm>

namespace qx {

EstadoFlujo<CatalogoData> combinarCatalogo(const EstadoFlujo<std::vector<Familia>> &familias,
                                           const EstadoFlujo<std::vector<Producto>> &productos) {
    if (familias.cargando || productos.cargando) return {};
    if (familias.error) return {false, std::nullopt, familias.error};
    if (productos.error) return {false, std::nullopt, productos.error};
    // A list that is neither loading nor failed but has no value yet also counts as loading.
    if (!familias.valor || !productos.valor) return {};
    return {false, CatalogoData{*familias.valor, *productos.valor}, std::nullopt};
}

CatalogoEnVivo::CatalogoEnVivo(Repositorios &repositorios, QProperty<std::string> &empresaId)
    : familias_(empresaId,
                [&repositorios](const std::string &empresa) {
                    return repositorios.familias(empresa).streamFamilias();
                }),
      productos_(empresaId, [&repositorios](const std::string &empresa) {
          return repositorios.productos(empresa).streamProductos();
      }) {
    subFamilias_ = familias_.estado.addNotifier([this] { combinar(); });
    subProductos_ = productos_.estado.addNotifier([this] { combinar(); });
    // The notifiers run only on later changes, so the first state is worked out here.
    combinar();
}

void CatalogoEnVivo::combinar() {
    estado = combinarCatalogo(familias_.estado.value(), productos_.estado.value());
}

CatalogoPorPaginas::CatalogoPorPaginas(Repositorios &repositorios,
                                       QProperty<std::string> &empresaId)
    : repositorios_(repositorios), empresaId_(empresaId),
      familias_(empresaId, [&repositorios](const std::string &empresa) {
          return repositorios.familias(empresa).streamFamilias();
      }) {
    cambios_.setSingleShot(true);
    // With a zero interval the timer fires once the event loop is free again, and each start
    // before that restarts it, so a burst of changes makes one read.
    cambios_.setInterval(0);
    connect(&cambios_, &QTimer::timeout, this, [this] { releer(); });
    empresaSub_ = empresaId_.addNotifier([this] { abrirEmpresa(); });
    abrirEmpresa();
}

CatalogoPorPaginas::~CatalogoPorPaginas() {
    // A destructor cannot wait, so the channel is moved into a task that finishes on its own.
    if (canal_)
        sinEsperar(soltarCanalProductos(repositorios_.productos(empresa_), std::move(canal_)));
}

void CatalogoPorPaginas::abrirEmpresa() {
    // Must run before empresa_ changes: the channel is released through the repository of the
    // company it was opened for.
    if (canal_)
        sinEsperar(soltarCanalProductos(repositorios_.productos(empresa_), std::move(canal_)));
    canal_.reset();
    empresa_ = empresaId_.value();
    pendiente_ = false;
    // Counts as a publication too, so a view can tell that the page it shows is no longer current.
    ++lecturas_;
    pagina = EstadoFlujo<PaginaCatalogo>{};
    // With no company the page stays loading and no channel is opened. The window in pedida_ is
    // kept and is read for the next company.
    if (empresa_.empty()) return;
    // The feed is joined before the first read, so no change falls between the two.
    QPointer<CatalogoPorPaginas> yo(this);
    // The callback may arrive after this object is gone, hence the QPointer and not this.
    canal_ = repositorios_.productos(empresa_).canalProductos([yo](const RowChange &) {
        if (yo) yo->cambios_.start();
    });
    connect(canal_.get(), &RealtimeChannel::statusChanged, this, [this](ChannelStatus s) {
        // Joined after a page was read (a slow join, or again after a cut): what changed
        // meanwhile is read now.
        if (s == ChannelStatus::Subscribed && !pagina.value().cargando) cambios_.start();
    });
    sinEsperar(suscribirCanalProductos(canal_));
    releer();
}

void CatalogoPorPaginas::pedir(Ventana v) {
    if (pedida_ == v) return;
    // The page published so far stays until the new one arrives; esDe tells a view which window it
    // belongs to.
    pedida_ = std::move(v);
    releer();
}

void CatalogoPorPaginas::tomar() {
    tomado_ = true;
    // Raised before releer, which would otherwise see no one holding the catalogue and only mark
    // it again.
    ++usos_;
    // Changed while idle, or the last read failed: a screen opening again reads it anew,
    // as a new catalogue would.
    if (!pendiente_ && !pagina.value().error) return;
    pendiente_ = false;
    releer();
}

// An extra release stops at zero, so it cannot cancel out a later tomar.
void CatalogoPorPaginas::soltar() { usos_ = std::max(0, usos_ - 1); }

void CatalogoPorPaginas::releer() {
    if (!pedida_ || empresa_.empty()) return;
    if (tomado_ && usos_ == 0) {
        pendiente_ = true;
        return;
    }
    // However many requests arrive during a read, they leave one flag and cause one further read.
    if (leyendo_) {
        otraVez_ = true;
        return;
    }
    sinEsperar(leer(QPointer<CatalogoPorPaginas>(this)));
}

// Static, with a QPointer, because the object can be destroyed while the read is suspended. The
// window, company and repository are copied into the coroutine so that nothing of the object is
// touched until yo has been checked.
QCoro::Task<void> CatalogoPorPaginas::leer(QPointer<CatalogoPorPaginas> yo) {
    yo->leyendo_ = true;
    yo->otraVez_ = false;
    const Ventana v = *yo->pedida_;
    const std::string empresa = yo->empresa_;
    ProductoRepository repo = yo->repositorios_.productos(empresa);
    std::optional<PaginaCatalogo> leida;
    std::string error;
    try {
        leida = co_await repo.paginaCatalogo(v.familiaId, v.inicio, v.limite);
    } catch (const std::exception &e) {
        error = e.what();
    }
    if (!yo) co_return;
    // Cleared before releer below, which would otherwise only set otraVez_ and never start the new
    // read.
    yo->leyendo_ = false;
    // Asked for something else meanwhile, or changed since: that is read instead.
    if (yo->empresa_ != empresa || yo->pedida_ != v || yo->otraVez_) {
        yo->releer();
        co_return;
    }
    // Raised before pagina is assigned, since the assignment notifies its observers at once and
    // they may compare the count.
    ++yo->lecturas_;
    if (leida)
        yo->pagina = EstadoFlujo<PaginaCatalogo>{false, std::move(*leida), std::nullopt};
    else
        yo->pagina = EstadoFlujo<PaginaCatalogo>{false, std::nullopt, error};
}

SeriesEnVivo::SeriesEnVivo(Repositorios &repositorios, QProperty<std::string> &empresaId)
    : FlujoEmpresa<std::vector<SerieFact>>(empresaId, [&repositorios](const std::string &e) {
          return repositorios.series(e).stream();
      }) {}

}  // namespace qx
