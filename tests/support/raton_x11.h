#pragma once
// The pointer and its buttons driven through the X server itself (the XTest extension), as
// a person's mouse drives them: the events reach the program the way real ones do, with the
// tooltips, the window manager and the server's own routing on their way. The libraries are
// loaded at run time; on another platform (offscreen) nothing is loaded and valido() is
// false.

#include <QGuiApplication>
#include <QPoint>
#include <QTest>

#include <dlfcn.h>

namespace qxtest {

class RatonX11 {
public:
    RatonX11() {
        auto *x = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
        if (!x || !x->display()) return;
        pantalla_ = x->display();
        void *x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
        void *xtst = dlopen("libXtst.so.6", RTLD_NOW);
        if (!x11 || !xtst) return;
        mover_ = reinterpret_cast<decltype(mover_)>(dlsym(xtst, "XTestFakeMotionEvent"));
        boton_ = reinterpret_cast<decltype(boton_)>(dlsym(xtst, "XTestFakeButtonEvent"));
        vaciar_ = reinterpret_cast<decltype(vaciar_)>(dlsym(x11, "XFlush"));
    }

    bool valido() const { return mover_ && boton_ && vaciar_; }

    // The pointer to `global` (screen coordinates).
    void irA(QPoint global) {
        mover_(pantalla_, -1, global.x(), global.y(), 0);
        vaciar_(pantalla_);
    }
    // A press and release of `boton` (1 left, 4 and 5 the wheel up and down) where the
    // pointer is.
    void pulsar(unsigned boton = 1) {
        apretar(boton);
        soltar(boton);
    }
    // Only the press, or only the release: the two halves of a tap reaching the program
    // apart, as they do when it is idle and handles the press before the release comes.
    void apretar(unsigned boton = 1) {
        boton_(pantalla_, boton, 1, 0);
        vaciar_(pantalla_);
    }
    void soltar(unsigned boton = 1) {
        boton_(pantalla_, boton, 0, 0);
        vaciar_(pantalla_);
    }

private:
    void *pantalla_ = nullptr;
    int (*mover_)(void *, int, int, int, unsigned long) = nullptr;
    int (*boton_)(void *, unsigned, int, unsigned long) = nullptr;
    int (*vaciar_)(void *) = nullptr;
};

}  // namespace qxtest
