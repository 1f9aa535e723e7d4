#pragma once
// A business day lived through the program as `main` builds it (Programa: the embedded
// backend in a fresh data folder, the preferences file, the background services and the
// system's printing), driven only by clicks and typed keys; rows are read back only to
// check. The pieces the day-long flows share: a machine where Quexal never ran, the
// sign-in as the shop's staff does it, finding and pressing what is on screen, the home
// cards and menus, the window's pictures, and what a printer queue of the private CUPS
// scheduler received.

#include "app/backend_embebido.h"
#include "app/programa.h"
#include "core/platform/servidor_cups.h"
#include "core/util/dinero.h"
#include "features/auth/login_screen.h"
#include "features/home/dialog_pin_admin.h"
#include "features/home/dialog_registro_dispositivo.h"
#include "features/home/main_grid.h"
#include "features/home/stats_strip.h"
#include "features/opciones/impresora_screen.h"
#include "sesion/router/rutas.h"
#include "shared/printing/apoyo_impresion.h"
#include "support/contraste.h"
#include "support/dialogo_abierto.h"
#include "support/disposicion_asentada.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPrintDialog>
#include <QTest>
#include <QTimer>

#include <memory>
#include <string>

namespace qxtest {

// A visible widget of type T named `nombre` under `raiz` (or a top-level window of that
// name, or one inside an open dialog, when `raiz` is null), or null.
template <typename T = QWidget> T *visibleEnVentana(QWidget *raiz, const QString &nombre) {
    if (!raiz) {
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!w->isVisible()) continue;
            if (w->objectName() == nombre)
                if (auto *t = qobject_cast<T *>(w)) return t;
        }
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && qobject_cast<QDialog *>(w))
                if (T *t = visibleEnVentana<T>(w, nombre)) return t;
        return nullptr;
    }
    for (T *w : raiz->findChildren<T *>(nombre))
        if (w->isVisible()) return w;
    return nullptr;
}

// The lines of a printed job joined in one text.
inline QString lineasJuntas(const QStringList &t) { return t.join(QStringLiteral(" | ")); }

// An amount as the printouts and screens write it: "4,60 €".
inline QString eurosImpresos(double v) {
    return QString::number(qx::redondear2(v), 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')) +
           QStringLiteral(" €");
}

inline std::string textoDeFila(const qx::Json &f, const char *clave) {
    const auto it = f.find(clave);
    return it != f.end() && it->is_string() ? it->get<std::string>() : std::string();
}

class JornadaPrograma {
public:
    qx::QuexalApp &app() { return programa_->app(); }
    qx::MainWindow &ventana() { return app().ventana(); }
    QWidget *pagina() { return app().router().paginaActual(); }
    QString ubicacion() { return app().router().ubicacion(); }

    qx::Json filasDe(const char *tabla, const std::string &empresa) {
        return esperar(programa_->backend().select(qx::Query(tabla).eq("empresa_id", empresa)));
    }

    // A machine where Quexal never ran: empty home, data and settings folders; the agency's
    // test service is a closed port.
    static void maquinaNueva() {
        const QDir r(carpetaTemporal());
        qputenv("HOME", r.filePath(QStringLiteral("casa")).toUtf8());
        qputenv("XDG_CONFIG_HOME", r.filePath(QStringLiteral("casa/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", r.filePath(QStringLiteral("casa/.local/share")).toUtf8());
        qputenv("QUEXAL_DATA_DIR", r.filePath(QStringLiteral("datos")).toUtf8());
        qputenv("QUEXAL_AEAT_PREPRODUCCION", "https://127.0.0.1:9/");
        qputenv("QUEXAL_CONFIG",
                r.filePath(QStringLiteral("casa/.config/Quexal/quexal.ini")).toUtf8());
    }

    // The program started on that machine as main starts it (the database file opened ahead,
    // on a thread of its own), its window shown and active.
    void arrancar(bool oscuro) {
        oscuro_ = oscuro;
        qx::AjustesArranque ajustes = qx::AjustesArranque::cargar();
        auto apertura = qx::abrirBaseAntes(ajustes);
        programa_ = std::make_unique<qx::Programa>(std::move(ajustes), std::move(apertura));
        app().sesion().themeMode = oscuro_;
        app().iniciar();
        ventana().resize(1280, 800);
        ventana().show();
        ventana().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&ventana()));
    }

    // The visible button `nombre` under `raiz` (top-level windows when null), clicked.
    static void pulsarEn(QWidget *raiz, const QString &nombre) {
        QAbstractButton *b = nullptr;
        QTRY_VERIFY2((b = visibleEnVentana<QAbstractButton>(raiz, nombre)),
                     qPrintable(QStringLiteral("no se ve el botón ") + nombre));
        QVERIFY2(b->isEnabled(), qPrintable(nombre));
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static void pulsar(QAbstractButton *b) {
        QVERIFY(b);
        QVERIFY2(b->isEnabled(), qPrintable(b->objectName()));
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Types into a field as a person does: focus, everything selected, replaced.
    static void teclear(QLineEdit *campo, const QString &texto) {
        QVERIFY(campo);
        campo->setFocus();
        campo->selectAll();
        QTest::keyClick(campo, Qt::Key_Backspace);
        teclearTexto(campo, texto);
    }
    // Key by key, accented letters as a Spanish keyboard sends them (QTest's own typing
    // knows only ASCII).
    static void teclearTexto(QWidget *w, const QString &texto) {
        for (QChar c : texto) {
            if (c.unicode() < 128) {
                QTest::keyClick(w, char(c.unicode()));
                continue;
            }
            QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
    }
    // Clicks `boton`, whose menu opens, and picks the menu's entry `entrada` with the keys.
    static void elegirEnMenu(QAbstractButton *boton, const QString &entrada) {
        QVERIFY(boton);
        bool elegida = false;
        QTimer sondeo;
        sondeo.setInterval(20);
        QObject::connect(&sondeo, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu || !menu->isVisible()) return;
            sondeo.stop();
            // Down the list to the entry, then Enter.
            const QList<QAction *> acciones = menu->actions();
            for (int i = 0; i < acciones.size(); ++i)
                if (acciones[i]->text() == entrada) {
                    elegida = true;
                    for (int j = 0; j <= i; ++j) QTest::keyClick(menu, Qt::Key_Down);
                    QTest::keyClick(menu, Qt::Key_Return);
                    return;
                }
            QTest::keyClick(menu, Qt::Key_Escape);
        });
        sondeo.start();
        QTest::mouseClick(boton, Qt::LeftButton);
        QTRY_VERIFY2(elegida, qPrintable(QStringLiteral("sin entrada ") + entrada));
        QTRY_VERIFY(!qobject_cast<QMenu *>(QApplication::activePopupWidget()));
    }

    // A card of a menu page by its title.
    void tarjetaDeMenu(const QString &titulo) {
        QAbstractButton *card = nullptr;
        for (auto *c : pagina()->findChildren<QAbstractButton *>())
            if (c->objectName().startsWith(QLatin1String("menuCard_")) && c->isVisible() &&
                (c->accessibleName() == titulo || c->text() == titulo))
                card = c;
        if (!card)
            for (auto *c : pagina()->findChildren<QWidget *>())
                if (c->objectName().startsWith(QLatin1String("menuCard_")) && c->isVisible())
                    for (auto *l : c->findChildren<QLabel *>())
                        if (l->text() == titulo) card = qobject_cast<QAbstractButton *>(c);
        QVERIFY2(card, qPrintable(QStringLiteral("sin tarjeta ") + titulo));
        pulsar(card);
    }
    // The home card of the module `ruta`.
    void tarjetaDeInicio(const QString &ruta) {
        QTRY_COMPARE(ubicacion(), QString(qx::rutas::kInicio));
        qx::NavCard *card = nullptr;
        QTRY_VERIFY([&] {
            for (auto *c : pagina()->findChildren<qx::NavCard *>())
                if (c->tarjeta().ruta == ruta && c->isVisible()) card = c;
            return card != nullptr;
        }());
        pulsar(card);
    }
    // Back to home through the pages' own way back (Escape).
    void aInicio() {
        for (int i = 0; i < 6 && ubicacion() != QString(qx::rutas::kInicio); ++i) {
            QTest::keyClick(ventana().windowHandle(), Qt::Key_Escape);
            QTest::qWait(50);
        }
        QTRY_COMPARE(ubicacion(), QString(qx::rutas::kInicio));
    }

    // On «¿Quién eres?»: the card of `nombre`, its PIN typed on the pad; then home.
    void elegirUsuario(const QString &nombre, const QString &pin) {
        QTRY_COMPARE(ubicacion(), QString(qx::rutas::kSeleccionUsuario));
        QAbstractButton *tarjeta = nullptr;
        QTRY_VERIFY([&] {
            for (auto *t :
                 pagina()->findChildren<QAbstractButton *>(QStringLiteral("tarjetaUsuario")))
                if (t->accessibleName() == nombre && t->isVisible()) tarjeta = t;
            return tarjeta != nullptr;
        }());
        pulsar(tarjeta);
        QWidget *pad = nullptr;
        QTRY_VERIFY((pad = visibleEnVentana(pagina(), QStringLiteral("pinEntry"))));
        for (QChar c : pin) pulsar(pad->findChild<QAbstractButton *>(QStringLiteral("tecla_") + c));
        QTRY_COMPARE(ubicacion(), QString(qx::rutas::kInicio));
    }

    // Sign-in with the account, the administrator with the PIN, this computer registered
    // under `equipo`.
    void entrar(const QString &email, const QString &password, const QString &pin,
                const QString &equipo) {
        qx::LoginScreen *login = nullptr;
        QTRY_VERIFY((login = qobject_cast<qx::LoginScreen *>(pagina())) &&
                    login->vista() == qx::LoginScreen::Vista::Formulario);
        QTest::keyClicks(login->campoEmail(), email);
        QTest::keyClicks(login->campoPassword(), password);
        captura(QStringLiteral("1a_acceso"));
        pulsar(login->botonEntrar());
        elegirUsuario(QStringLiteral("Administrador"), pin);
        qx::DialogRegistroDispositivo *registro = nullptr;
        QTRY_VERIFY((registro = dialogoAbierto<qx::DialogRegistroDispositivo>()));
        QTest::keyClicks(registro->campoNombre(), equipo);
        captura(QStringLiteral("1b_registro_equipo"));
        QTest::keyClick(registro->campoNombre(), Qt::Key_Return);
        QTRY_VERIFY(app().sesion().dispositivoActual.value().has_value());
        QTRY_VERIFY(!dialogoAbierto<qx::DialogRegistroDispositivo>());
    }

    // On the options' printers page: the ticket printer and the printer of the orders,
    // thermal, on the queues `tickets` and `comandas`; documents on paper through the print
    // dialog; this computer the print station, published; then saved, back to the options.
    // The picture of the page is `foto`.
    void impresorasDeEsteEquipo(const QString &tickets, const QString &comandas,
                                const QString &foto) {
        tarjetaDeMenu(QStringLiteral("Impresoras"));
        qx::ImpresoraScreen *imp = nullptr;
        QTRY_VERIFY((imp = qobject_cast<qx::ImpresoraScreen *>(pagina())) &&
                    !imp->cargandoImpresoras() && !imp->cargandoPublicadas());
        auto elegir = [&](const char *papel, const QString &nombre) {
            pulsarEn(imp, QStringLiteral("tipo_%1_termica").arg(QLatin1String(papel)));
            QComboBox *lista = nullptr;
            QTRY_VERIFY((lista = visibleEnVentana<QComboBox>(imp, QStringLiteral("nombre_") +
                                                                      QLatin1String(papel))));
            const int i = lista->findData(nombre);
            QVERIFY2(i > 0, qPrintable(nombre));
            lista->setCurrentIndex(i);
            Q_EMIT lista->activated(i);
        };
        elegir("tickets", tickets);
        elegir("comanda", comandas);
        pulsarEn(imp, QStringLiteral("tipo_documentos_normal"));
        pulsarEn(imp, QStringLiteral("modoLocal"));
        pulsarEn(imp, QStringLiteral("botonPublicar"));
        QTRY_VERIFY(imp->publicada());
        captura(foto);
        pulsarEn(imp, QStringLiteral("botonGuardarConfiguracion"));
        QTRY_COMPARE(ubicacion(), QString(qx::rutas::kOpciones));
    }

    // The window as the user sees it, with the dialogs open over it, in
    // galeria/<carpeta>/<nombre>_<theme>.png.
    void captura(const QString &nombre) {
        QApplication::processEvents();
        qxtest::esperarAnimaciones(&ventana());
        for (QWidget *d : QApplication::topLevelWidgets())
            if (d != &ventana() && d->isVisible() && qobject_cast<QDialog *>(d))
                qxtest::esperarAnimaciones(d);
        QVERIFY(qxtest::esperarDisposicion());
        QImage img = ventana().grab().toImage();
        QVERIFY(!img.isNull());
        {
            QPainter p(&img);
            for (QWidget *d : QApplication::topLevelWidgets()) {
                if (d == &ventana() || !d->isVisible() || !qobject_cast<QDialog *>(d)) continue;
                p.drawImage(ventana().mapFromGlobal(d->mapToGlobal(QPoint(0, 0))),
                            d->grab().toImage());
            }
        }
        QDir carpeta(carpetaGaleria());
        carpeta.mkpath(carpetaFotos_);
        const QString ruta = carpeta.filePath(
            QStringLiteral("%1/%2_%3.png")
                .arg(carpetaFotos_, nombre,
                     oscuro_ ? QStringLiteral("oscuro") : QStringLiteral("claro")));
        QVERIFY2(img.save(ruta), qPrintable(ruta));
    }

    // The options opened from the home screen's strip for the first time: their PIN set,
    // typed twice.
    void abrirOpcionesPrimeraVez(const QString &pin) {
        auto *strip = pagina()->findChild<qx::StatsStrip *>();
        QVERIFY(strip);
        pulsar(strip->botonOpciones());
        qx::DialogPinAdmin *d = nullptr;
        QTRY_VERIFY((d = dialogoAbierto<qx::DialogPinAdmin>()));
        QTest::keyClicks(d->campoPin(), pin);
        QTest::keyClicks(d->campoRepetir(), pin);
        pulsar(d->botonGuardar());
        QTRY_COMPARE(ubicacion(), QString(qx::rutas::kOpciones));
    }

    // The print dialog open: accepted on the printer it proposes; the job `cola` then
    // gets, as text.
    static QStringList aceptarImpresion(cups::Receptor &cola, const char *que) {
        QPrintDialog *d = nullptr;
        [&] { QTRY_VERIFY((d = dialogoAbierto<QPrintDialog>())); }();
        if (!d) return {};
        d->accept();
        return trabajo(cola, que);
    }

    // The next job of `cola`, as text.
    static QStringList trabajo(cups::Receptor &cola, const char *que) {
        const QByteArray pdf = cola.esperarTrabajo(20000);
        if (pdf.isEmpty()) {
            QTest::qFail(qPrintable(QStringLiteral("la cola no recibió ") + QLatin1String(que)),
                         __FILE__, __LINE__);
            return {};
        }
        return impresion::textoPdf(pdf);
    }

    // Dialogs and pages first, while the app they point into is still there.
    void terminar() {
        if (QTest::currentTestFailed() && programa_) captura(QStringLiteral("fallo"));
        borrarDialogos();
        programa_.reset();
    }

protected:
    explicit JornadaPrograma(QString carpetaFotos) : carpetaFotos_(std::move(carpetaFotos)) {}

    std::unique_ptr<qx::Programa> programa_;
    bool oscuro_ = false;

private:
    QString carpetaFotos_;
};

}  // namespace qxtest
