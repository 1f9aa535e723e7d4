#include "sesion/router/app_router.h"

#include "sesion/router/rutas.h"
#include "shared/widgets/guarda_cambios.h"

#include <QLabel>

#include <utility>

namespace qx {

AppRouter::AppRouter(RouterNotifier &notifier, QStackedWidget *pila, QObject *parent)
    : QObject(parent), notifier_(notifier), pila_(pila) {
    connect(&notifier_, &RouterNotifier::cambio, this, &AppRouter::refrescar);
}

void AppRouter::registrar(const QString &pantalla, Fabrica fabrica) {
    fabricas_.insert(pantalla, std::move(fabrica));
}

QString AppRouter::resolver(const QString &ubicacion) const {
    QString actual = ubicacion;
    // A redirect target is itself redirected; the rules settle in at most three steps.
    for (int i = 0; i < 8; ++i) {
        auto destino = redirigir(notifier_.estado(), rutaSinQuery(actual));
        if (!destino || *destino == actual) return actual;
        actual = *destino;
    }
    return actual;
}

QStringList AppRouter::pantallasSinFabrica(const std::vector<Ruta> &tabla) const {
    QStringList faltan;
    for (const Ruta &r : tabla) {
        if (!fabricas_.contains(r.pantalla) && !faltan.contains(r.pantalla)) faltan << r.pantalla;
        for (const QString &p : pantallasSinFabrica(r.hijas))
            if (!faltan.contains(p)) faltan << p;
    }
    return faltan;
}

QWidget *AppRouter::paginaNoEncontrada(const QString &ubicacion) {
    if (alDesconocer_) alDesconocer_(ubicacion);
    auto *l = new QLabel(QStringLiteral("No se encuentra la página %1").arg(ubicacion));
    l->setObjectName(QLatin1String(kNombrePaginaNoEncontrada));
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QWidget *AppRouter::construir(const PaginaRuta &pagina) {
    PaginaRuta p = pagina;
    p.padre = pila_;
    auto it = fabricas_.constFind(p.pantalla);
    QWidget *w = nullptr;
    if (it != fabricas_.constEnd()) {
        w = (*it)(p);
    } else {
        if (alDesconocer_) alDesconocer_(p.pantalla);
        if (porDefecto_) w = porDefecto_(p);
    }
    if (!w) {
        auto *l = new QLabel(p.pantalla);
        l->setObjectName(p.pantalla);
        l->setAlignment(Qt::AlignCenter);
        w = l;
    }
    return w;
}

void AppRouter::retirar(const std::vector<Entrada> &entradas) {
    for (const auto &e : entradas) {
        if (!e.pagina) continue;
        if (pila_) pila_->removeWidget(e.pagina);
        e.pagina->hide();
        e.pagina->deleteLater();
    }
}

void AppRouter::apilar(const QString &ubicacion, QWidget *pagina) {
    entradas_.push_back({ubicacion, pagina, std::nullopt});
    if (pila_) {
        pila_->addWidget(pagina);
        pila_->setCurrentWidget(pagina);
    }
}

bool AppRouter::retener(std::function<void()> seguir) {
    GuardaCambios *guarda = nullptr;
    for (const Entrada &e : entradas_)
        if ((guarda = GuardaCambios::pendiente(e.pagina))) break;
    if (!guarda) return false;
    QPointer<AppRouter> yo(this);
    guarda->salir([yo, seguir = std::move(seguir)] {
        if (yo) seguir();
    });
    return true;
}

void AppRouter::go(const QString &ubicacion) {
    if (retener([this, ubicacion] { go(ubicacion); })) return;
    irA(ubicacion);
}

void AppRouter::irA(const QString &ubicacion) {
    const QString destino = resolver(ubicacion);
    auto m = coincidir(destino);
    std::vector<Entrada> nuevas;
    if (!m) {
        nuevas.push_back({destino, paginaNoEncontrada(destino), std::nullopt});
    } else {
        // Only the top page is built now; the ones under it are built when the user goes
        // back to them.
        for (size_t i = 0; i + 1 < m->paginas.size(); ++i)
            nuevas.push_back({m->paginas[i].ruta, nullptr, m->paginas[i]});
        nuevas.push_back({destino, construir(m->paginas.back()), std::nullopt});
    }
    // The new page goes in before the old ones leave, so the stack is never empty.
    const std::vector<Entrada> viejas = std::exchange(entradas_, std::move(nuevas));
    if (pila_) {
        pila_->addWidget(entradas_.back().pagina);
        pila_->setCurrentWidget(entradas_.back().pagina);
    }
    retirar(viejas);
    Q_EMIT ubicacionCambiada(destino);
}

void AppRouter::push(const QString &ubicacion) {
    const QString destino = resolver(ubicacion);
    auto m = coincidir(destino);
    QWidget *w = m ? construir(m->paginas.back()) : paginaNoEncontrada(destino);
    apilar(destino, w);
    Q_EMIT ubicacionCambiada(destino);
}

void AppRouter::construirSiFalta(Entrada &entrada) {
    if (!entrada.porConstruir) return;
    entrada.pagina = construir(*std::exchange(entrada.porConstruir, std::nullopt));
    if (pila_) pila_->addWidget(entrada.pagina);
}

bool AppRouter::pop() {
    if (entradas_.size() < 2) return false;
    if (GuardaCambios *guarda = GuardaCambios::pendiente(entradas_.back().pagina)) {
        QPointer<AppRouter> yo(this);
        guarda->salir([yo] {
            if (yo) yo->pop();
        });
        return true;
    }
    // The page under it is built first, so the stack is never empty.
    construirSiFalta(entradas_[entradas_.size() - 2]);
    retirar({entradas_.back()});
    entradas_.pop_back();
    if (pila_ && entradas_.back().pagina) pila_->setCurrentWidget(entradas_.back().pagina);
    Q_EMIT ubicacionCambiada(entradas_.back().ubicacion);
    return true;
}

bool AppRouter::volver(const QString &siNoHay) {
    if (pop()) return true;
    const QString actual = ubicacion();
    if (actual.isEmpty() || esPuntoDePartida(actual)) return false;
    QString destino = siNoHay.isEmpty() ? QString(rutas::kInicio) : siNoHay;
    if (auto m = coincidir(actual); m && siNoHay.isEmpty())
        destino = m->paginas.back().args.value(QStringLiteral("volver"), destino);
    if (resolver(destino) == actual) return false;
    go(destino);
    return true;
}

QString AppRouter::ubicacion() const {
    return entradas_.empty() ? QString() : entradas_.back().ubicacion;
}

QWidget *AppRouter::paginaActual() const {
    return entradas_.empty() ? nullptr : entradas_.back().pagina.data();
}

QStringList AppRouter::pilaUbicaciones() const {
    QStringList l;
    for (const auto &e : entradas_) l << e.ubicacion;
    return l;
}

void AppRouter::refrescar() {
    if (entradas_.empty()) return;
    const QString actual = ubicacion();
    const QString destino = resolver(actual);
    if (destino == actual) return;
    // Sent elsewhere by a change of the session (another employee, the options locked, the
    // account signed out), typed work is not dropped without a word: its guard asks first,
    // and the redirect runs again once it is stored or dropped. Kept editing, the page stays
    // until the next navigation, which passes the redirect again.
    if (retener([this] { refrescar(); })) return;
    irA(destino);
}

}  // namespace qx
