#pragma once
// The router: shows the screen of a path in the window's page stack. Every navigation
// passes through the redirect first, and the redirect runs again whenever the notifier
// signals. The screens themselves come from factories registered by screen name, so
// this layer knows no screen.
//
//   go(path)    replaces the whole stack with the pages of `path` (a child route stands
//               above its parent's page)
//   push(path)  puts the page of `path` on top of the current stack
//   pop()       goes back one page
//   volver()    goes back as the back button, Escape and Alt+Left do (below)
//
// A page left for good (go, pop, volver) may hold typed work: its guard (GuardaCambios)
// asks first, and the navigation goes on once the work is stored or dropped; none when
// the user keeps editing. push() keeps the page under the new one, with what it holds.
// A redirect that a change of the session makes by itself (another employee, the options
// locked, the account signed out) asks the same way: once the work is stored or dropped
// it goes on; while the user keeps editing the page stays, until the next navigation.

#include "sesion/router/router_notifier.h"
#include "sesion/router/rutas.h"

#include <QMap>
#include <QObject>
#include <QPointer>
#include <QStackedWidget>

#include <functional>
#include <optional>
#include <vector>

namespace qx {

class AppRouter : public QObject {
    Q_OBJECT
public:
    using Fabrica = std::function<QWidget *(const PaginaRuta &pagina)>;

    static constexpr QLatin1StringView kUbicacionInicial = rutas::kLogin;

    AppRouter(RouterNotifier &notifier, QStackedWidget *pila, QObject *parent = nullptr);

    // The screen built for every route that names `pantalla`.
    void registrar(const QString &pantalla, Fabrica fabrica);
    // Used for screen names nobody registered.
    void setFabricaPorDefecto(Fabrica fabrica) { porDefecto_ = std::move(fabrica); }
    // The screens of `tabla` (its child routes too) with no factory registered, each once.
    QStringList pantallasSinFabrica(const std::vector<Ruta> &tabla = tablaRutas()) const;
    // Told of every navigation to a location no route matches and of every page built
    // for a screen with no factory, with the location or the screen's name. The
    // composition makes it fatal in tests, where such a name is a fault to find at once
    // rather than a page that says it is not there.
    void setAlDesconocer(std::function<void(const QString &)> aviso) {
        alDesconocer_ = std::move(aviso);
    }

    void go(const QString &ubicacion);
    void push(const QString &ubicacion);
    bool pop();
    bool canPop() const { return entradas_.size() > 1; }
    // Back from the page shown: one page down the stack when there is one; otherwise to
    // `siNoHay` when given, else the route's "volver" argument, or home. The places one
    // starts from ("/", the sign-in, the employee selection, the company registration, a
    // repair's public page) have nothing behind them, nor has a page the redirect would
    // bring straight back. Returns whether it navigated. Every page's back goes through
    // here; no page decides its own way back.
    bool volver(const QString &siNoHay = {});

    // The location shown (with its query), "" before the first navigation.
    QString ubicacion() const;
    QWidget *paginaActual() const;
    int profundidad() const { return int(entradas_.size()); }
    // The location of each page, bottom first.
    QStringList pilaUbicaciones() const;

    // The location the redirect sends `ubicacion` to (itself when it stays).
    QString resolver(const QString &ubicacion) const;

    // The notifier the redirect follows (the sign-in page holds the redirect with it).
    RouterNotifier &notifier() const { return notifier_; }

    static inline const char *const kNombrePaginaNoEncontrada = "paginaNoEncontrada";

Q_SIGNALS:
    void ubicacionCambiada(const QString &ubicacion);

private:
    struct Entrada {
        QString ubicacion;
        QPointer<QWidget> pagina;
        // A page under the top one is built when the user goes back to it.
        std::optional<PaginaRuta> porConstruir;
    };
    // True when a page of the stack holds typed work: its guard asks, and `seguir` runs
    // once it is stored or dropped.
    bool retener(std::function<void()> seguir);
    void irA(const QString &ubicacion);
    QWidget *construir(const PaginaRuta &pagina);
    QWidget *paginaNoEncontrada(const QString &ubicacion);
    void retirar(const std::vector<Entrada> &entradas);
    void apilar(const QString &ubicacion, QWidget *pagina);
    void construirSiFalta(Entrada &entrada);
    void refrescar();

    RouterNotifier &notifier_;
    QPointer<QStackedWidget> pila_;
    QMap<QString, Fabrica> fabricas_;
    Fabrica porDefecto_;
    std::function<void(const QString &)> alDesconocer_;
    std::vector<Entrada> entradas_;
};

}  // namespace qx
