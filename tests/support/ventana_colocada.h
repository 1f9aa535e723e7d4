#pragma once
// The one wait before a test reads where a window stands on the screen (a dialog against the
// program's window, a button that must stay under the finger, the frame the window manager
// draws): the window shown and exposed, placed by the window manager where there is one, the
// program told where (its own geometry the same as the X server's) and its layouts applied.
// A window manager places a window when it gets to it, after the program has shown it and
// sometimes after its first paint; a check that reads the position before then measures a
// place the window never stays in. Every position on the screen a test reads goes through
// here (scripts/posiciones-sin-colocar.py refuses a raw mapToGlobal or frameGeometry in the
// tests). Nothing here waits for a time: each round asks the server where the window is.

#include "support/disposicion_asentada.h"

#include <QApplication>
#include <QGuiApplication>
#include <QPoint>
#include <QPointF>
#include <QPointer>
#include <QRect>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <dlfcn.h>

namespace qxtest {

namespace colocada {

// The few Xlib calls the wait needs, loaded at run time: on another platform (offscreen)
// nothing is loaded and there is no window manager to wait for.
class ServidorX {
public:
    using Ventana = unsigned long;
    using Atomo = unsigned long;

    static const ServidorX &uno() {
        static const ServidorX servidor;
        return servidor;
    }

    bool valido() const { return pantalla_ && arbol_ && traducir_ && geometria_ && propiedad_; }

    // Whether a window manager runs on this screen (it names its window on the root's
    // _NET_SUPPORTING_WM_CHECK).
    bool hayGestor() const {
        if (!valido()) return false;
        unsigned long n = 0, resto = 0;
        int formato = 0;
        Atomo tipo = 0;
        unsigned char *datos = nullptr;
        propiedad_(pantalla_, raiz_(pantalla_), atomo_(pantalla_, "_NET_SUPPORTING_WM_CHECK", 0), 0,
                   1, 0, 0, &tipo, &formato, &n, &resto, &datos);
        if (datos) liberar_(datos);
        return n == 1;
    }

    // Whether the window manager has taken `v` into its frame.
    bool enMarco(Ventana v) const {
        Ventana raiz = 0, padre = 0, *hijos = nullptr;
        unsigned n = 0;
        if (!arbol_(pantalla_, v, &raiz, &padre, &hijos, &n)) return false;
        if (hijos) liberar_(hijos);
        return padre != raiz;
    }

    // Where `v` stands on the screen as the server has it: its origin and size.
    QRect dondeEsta(Ventana v) const {
        Ventana raiz = 0, hijo = 0;
        int x = 0, y = 0, gx = 0, gy = 0;
        unsigned ancho = 0, alto = 0, borde = 0, profundidad = 0;
        if (!geometria_(pantalla_, v, &raiz, &x, &y, &ancho, &alto, &borde, &profundidad))
            return {};
        if (!traducir_(pantalla_, v, raiz, 0, 0, &gx, &gy, &hijo)) return {};
        return QRect(gx, gy, static_cast<int>(ancho), static_cast<int>(alto));
    }

private:
    ServidorX() {
        auto *x = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x || !x->display()) return;
        void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        if (!x11) return;
        pantalla_ = x->display();
        cargar(x11, arbol_, "XQueryTree");
        cargar(x11, traducir_, "XTranslateCoordinates");
        cargar(x11, geometria_, "XGetGeometry");
        cargar(x11, propiedad_, "XGetWindowProperty");
        cargar(x11, atomo_, "XInternAtom");
        cargar(x11, raiz_, "XDefaultRootWindow");
        cargar(x11, liberar_, "XFree");
        if (!atomo_ || !raiz_ || !liberar_) pantalla_ = nullptr;
    }
    template <typename F> static void cargar(void *lib, F &f, const char *nombre) {
        f = reinterpret_cast<F>(dlsym(lib, nombre));
    }

    void *pantalla_ = nullptr;
    int (*arbol_)(void *, Ventana, Ventana *, Ventana *, Ventana **, unsigned *) = nullptr;
    int (*traducir_)(void *, Ventana, Ventana, int, int, int *, int *, Ventana *) = nullptr;
    int (*geometria_)(void *, Ventana, Ventana *, int *, int *, unsigned *, unsigned *, unsigned *,
                      unsigned *) = nullptr;
    int (*propiedad_)(void *, Ventana, Atomo, long, long, int, Atomo, Atomo *, int *,
                      unsigned long *, unsigned long *, unsigned char **) = nullptr;
    Atomo (*atomo_)(void *, const char *, int) = nullptr;
    Ventana (*raiz_)(void *) = nullptr;
    int (*liberar_)(void *) = nullptr;
};

// Windows the window manager never places: popups and tooltips stand where the program
// puts them.
inline bool laColocaElGestor(const QWidget *ventana) {
    const Qt::WindowType tipo = ventana->windowType();
    return tipo != Qt::Popup && tipo != Qt::ToolTip &&
           !ventana->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
}

// Whether the window manager has placed `ventana` and the program knows where: in the
// manager's frame, at the place and size the server has for it.
inline bool yaColocada(const QWidget *ventana) {
    const ServidorX &x = ServidorX::uno();
    const auto id = static_cast<ServidorX::Ventana>(ventana->winId());
    if (!x.enMarco(id)) return false;
    return x.dondeEsta(id) == QRect(ventana->mapToGlobal(QPoint(0, 0)), ventana->size());
}

}  // namespace colocada

// Waits until `w`'s window is shown, exposed and (on an X server with a window manager)
// placed, the program holding the place the server has, with its layouts applied. Whether
// that came (false too when the window went away meanwhile).
inline bool esperarColocada(const QWidget *w) {
    QPointer<QWidget> ventana = w->window();
    const auto expuesta = [&] {
        return !ventana || !ventana->isVisible() ||
               (ventana->windowHandle() && ventana->windowHandle()->isExposed());
    };
    if (!QTest::qWaitFor(expuesta, 20000) || !ventana || !ventana->isVisible()) return false;
    const colocada::ServidorX &x = colocada::ServidorX::uno();
    if (colocada::laColocaElGestor(ventana) && x.hayGestor() &&
        !QTest::qWaitFor([&] { return !ventana || colocada::yaColocada(ventana); }, 20000))
        return false;
    return ventana && esperarDisposicion(ventana);
}

namespace colocada {
// Warns in the test's output when the wait did not come, so a wrong position read after it
// says why. Whether `w` is still there.
inline bool esperarOAvisar(const QWidget *w) {
    QPointer<const QWidget> vivo(w);
    if (!esperarColocada(w))
        qWarning("La ventana de %s no llegó a colocarse",
                 vivo ? qPrintable(w->objectName()) : "un control que ya no existe");
    return vivo;
}
}  // namespace colocada

// `local` of `w` on the screen, once its window is placed (a null point when `w` went away
// meanwhile).
inline QPoint enPantalla(const QWidget *w, QPoint local = {}) {
    return colocada::esperarOAvisar(w) ? w->mapToGlobal(local) : QPoint();
}
inline QPointF enPantalla(const QWidget *w, QPointF local) {
    return colocada::esperarOAvisar(w) ? w->mapToGlobal(local) : QPointF();
}

// `w`'s rectangle on the screen, once its window is placed.
inline QRect rectEnPantalla(const QWidget *w) {
    QPointer<const QWidget> vivo(w);
    const QPoint origen = enPantalla(w);
    return vivo ? QRect(origen, w->size()) : QRect();
}

// The window `ventana` with its frame on the screen, once placed.
inline QRect marcoEnPantalla(const QWidget *ventana) {
    return colocada::esperarOAvisar(ventana) ? ventana->frameGeometry() : QRect();
}

}  // namespace qxtest
