#pragma once
// The pointer and its buttons driven through the X server itself (the XTest extension), as
// a person's mouse drives them: the events reach the program the way real ones do, with the
// tooltips, the window manager and the server's own routing on their way. The libraries are
// loaded at run time; on another platform (offscreen) nothing is loaded and valido() is
// false.

#include "support/contraste.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPoint>
#include <QPointer>
#include <QScreen>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>

#include <dlfcn.h>

#include <functional>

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

// Counts the events of one type the application hands to any of its objects: a test that
// sent one through the X server waits for the count to grow, and then knows the program
// has handled it, whatever it did with it.
class EventosVistos : public QObject {
public:
    explicit EventosVistos(QEvent::Type tipo) : tipo_(tipo) { qApp->installEventFilter(this); }
    ~EventosVistos() override { qApp->removeEventFilter(this); }
    int cuantos() const { return n_; }

protected:
    bool eventFilter(QObject *, QEvent *e) override {
        n_ += e->type() == tipo_;
        return false;
    }

private:
    QEvent::Type tipo_;
    int n_ = 0;
};

// The point of `w` a tap or the pointer aims at: `local`, or for QPoint(-1, -1) its centre
// as it is now. A control just built may still hold its first size until its layout runs
// (a button of a dialog's new step, 640 × 480): its centre is taken again on every look.
inline QPoint puntoDe(const QWidget *w, QPoint local) {
    return local == QPoint(-1, -1) ? w->rect().center() : local;
}

// The pointer brought over `w` at `local` (see puntoDe) through the X server, and waited
// for until the program sees it there: over `w` as the server reports it (a window the
// manager has just placed may still stand elsewhere than the program thinks; the pointer
// then goes again to where the widget is now). Under another window's popup, whose grab
// keeps the others from seeing the pointer, only the server's position is waited for.
// False when the pointer never gets there, or the widget is gone meanwhile (its page
// rebuilt).
inline bool llevarRaton(RatonX11 &raton, QWidget *w, QPoint local) {
    QPointer<QWidget> vivo(w);
    const bool bajoOtroPopup =
        QApplication::activePopupWidget() && QApplication::activePopupWidget() != w->window();
    const bool llego = QTest::qWaitFor([&] {
        if (!vivo) return true;
        const QPoint global = w->mapToGlobal(puntoDe(w, local));
        if (QCursor::pos() != global) {
            raton.irA(global);
            return false;
        }
        return bajoOtroPopup || w->underMouse();
    });
    return vivo && llego;
}

// On the X server, the window at `tamano` and wholly on its screen, frame included, so that
// the pointer reaches every part of it; elsewhere only resized.
inline void ventanaALaVista(QWidget *ventana, QSize tamano) {
    ventana->resize(tamano);
    QTRY_COMPARE(ventana->size(), tamano);
    if (!RatonX11().valido()) return;
    const QRect pantalla = ventana->screen()->availableGeometry();
    if (!pantalla.contains(ventana->frameGeometry())) ventana->move(pantalla.topLeft());
    QTRY_VERIFY2(pantalla.contains(ventana->frameGeometry()), "la ventana no cabe en la pantalla");
}

namespace detalle {

// One tap on `w` at `local`; false, and nothing sent, when `w` went away before the
// pointer reached it (its page rebuilt meanwhile).
inline bool tocarSiSigue(QWidget *w, QPoint local) {
    QPointer<QWidget> vivo(w);
    // Where it is once its window has stopped moving (a sheet sliding in).
    esperarAnimaciones(w);
    if (!vivo) return false;
    EventosVistos apretadas(QEvent::MouseButtonPress), sueltas(QEvent::MouseButtonRelease);
    RatonX11 raton;
    if (raton.valido()) {
        if (!llevarRaton(raton, w, local)) {
            if (!vivo) return false;
            QTest::qFail("el puntero no llega al control", __FILE__, __LINE__);
            return true;
        }
        raton.pulsar();
    } else {
        // The press may take the widget away (a page that changes on it): the release
        // then goes where the pointer is, to the window under it.
        local = puntoDe(w, local);
        QWidget *ventana = w->window();
        const QPoint enVentana = w->mapTo(ventana, local);
        QTest::mousePress(w, Qt::LeftButton, {}, local);
        if (vivo)
            QTest::mouseRelease(w, Qt::LeftButton, {}, local);
        else
            QTest::mouseRelease(ventana, Qt::LeftButton, {}, enVentana);
    }
    // The release may reach no widget (a popup closed by the press takes it along); the
    // program has handled it when it knows the button is up again.
    [&] {
        QTRY_VERIFY2(sueltas.cuantos() > 0 || (apretadas.cuantos() > 0 &&
                                               QGuiApplication::mouseButtons() == Qt::NoButton),
                     "el programa no recibió la pulsación");
    }();
    return true;
}

}  // namespace detalle

// A tap on `w` at `local` (its centre when not given) as a person's mouse gives it: the
// press and the release through the X server, or QTest's events where there is none
// (offscreen). Returns once the program has handled the release.
inline void tocarConRaton(QWidget *w, QPoint local = QPoint(-1, -1)) {
    QVERIFY(w);
    QVERIFY2(detalle::tocarSiSigue(w, local), "el control ya no está");
}

// The same on the widget `buscar` finds, found again when its page is rebuilt before the
// pointer gets there (as a person's eye follows a list that fills in).
inline void tocarConRaton(const std::function<QWidget *()> &buscar) {
    for (int intento = 0; intento < 10; ++intento) {
        QWidget *w = nullptr;
        QTRY_VERIFY((w = buscar()));
        if (detalle::tocarSiSigue(w, QPoint(-1, -1))) return;
    }
    QFAIL("el control se rehízo antes de cada toque");
}

// One notch of the wheel over `w`'s centre, down or up, through the X server (or as an
// event to the widget offscreen). Returns once the program has handled it.
inline void ruedaConRaton(QWidget *w, bool abajo) {
    QVERIFY(w);
    esperarAnimaciones(w);
    EventosVistos ruedas(QEvent::Wheel);
    RatonX11 raton;
    if (raton.valido()) {
        QVERIFY2(llevarRaton(raton, w, QPoint(-1, -1)),
                 "el puntero no llega al sitio (¿fuera de la pantalla?)");
        raton.pulsar(abajo ? 5 : 4);
    } else {
        const QPoint centro = w->rect().center();
        QWheelEvent e(QPointF(centro), QPointF(w->mapToGlobal(centro)), QPoint(),
                      QPoint(0, abajo ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &e);
    }
    QTRY_VERIFY2(ruedas.cuantos() > 0, "el programa no recibió la rueda");
}

}  // namespace qxtest
