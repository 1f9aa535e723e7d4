// The root of the program on the embedded backend: the window opens on "/login", the
// authentication listener loads and resets the session through its state sequences
// (saved session, token refresh, sign-out and sign-in, the 10 s limit, overlapping
// events), the device lookup, and the company-less page.

#include "app/programa.h"
#include "app/quexal_app.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "features/auth/registro_empresa_screen.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/elegir_archivo.h"
#include "shared/widgets/qx_theme.h"
#include "support/dialogo_abierto.h"
#include "support/entorno_app.h"
#include "support/galeria.h"
#include "support/soporte.h"
#include "support/ventana_colocada.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoro/QCoroTimer>
#include <QFileDialog>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeView>

using namespace qx;

namespace {

// Inherits the base constructors unchanged and only makes publicarAuth reachable, so a test can
// send the program an auth event that no sign-in or sign-out has caused.
class BackendPrueba : public qxtest::BackendConPausas {
public:
    using BackendConPausas::BackendConPausas;
    // An event as the hosted client sends it (a token refresh keeps the user).
    void emitir(AuthChange c) { publicarAuth(std::move(c)); }
};

// What Qt's dialog `d` shows a person: labels, buttons, group titles, tab names, the lists'
// entries, and the headings and first rows of its file list.
QStringList textosDelDialogoDeQt(QWidget *d) {
    QStringList t;
    for (QWidget *w : d->findChildren<QWidget *>()) {
        // Visibility is asked relative to the dialog, so a widget on a tab page that is not in
        // front is skipped even though findChildren returns it.
        if (!w->isVisibleTo(d)) continue;
        if (auto *l = qobject_cast<QLabel *>(w)) t << l->text();
        if (auto *b = qobject_cast<QAbstractButton *>(w)) t << b->text();
        if (auto *g = qobject_cast<QGroupBox *>(w)) t << g->title();
        // Takes the entries of the closed list as well as the current one, since a person can open
        // it and read them all.
        if (auto *c = qobject_cast<QComboBox *>(w))
            for (int i = 0; i < c->count(); ++i) t << c->itemText(i);
        if (auto *p = qobject_cast<QTabWidget *>(w))
            for (int i = 0; i < p->count(); ++i) t << p->tabText(i);
        if (auto *v = qobject_cast<QTreeView *>(w)) {
            const QAbstractItemModel *m = v->model();
            for (int c = 0; c < m->columnCount(); ++c)
                t << m->headerData(c, Qt::Horizontal).toString();
            // Rows are counted and read under the view's root index, which in a file dialog is the
            // folder on show; without it the rows would come from the top of the file system
            // model. Five rows at most keep a large folder cheap.
            for (int r = 0; r < std::min(5, m->rowCount(v->rootIndex())); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    t << m->index(r, c, v->rootIndex()).data().toString();
        }
    }
    // Widgets without text, such as buttons that show only an icon, leave empty strings behind;
    // they say nothing about the language.
    t.removeAll(QString());
    return t;
}

// The texts of `textos` that hold an English word Qt's dialogs use, or a size or an amount
// written with a decimal point.
QStringList textosEnIngles(const QStringList &textos) {
    // The word boundaries keep Spanish words that merely begin alike from matching: "Mar" is
    // caught as a month but "Marzo" is not. The match is case-sensitive except for the first
    // letter of "binding".
    static const QRegularExpression ingles(QStringLiteral(
        "\\b(Pages?|Off|On|Double|Sided|[Bb]inding|Set de|Print|Cancel|Open|Save|Look|Name|"
        "Size|Type|Date|Modified|Copies|Options|Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|"
        "Dec)\\b"));
    // "18.81 KiB" matches and "18,81 KiB" does not: the digits must be joined by a point and
    // followed by a unit.
    static const QRegularExpression punto(QStringLiteral("\\d\\.\\d+ ?(KiB|MiB|GiB|bytes|€)"));
    QStringList malos;
    for (const QString &t : textos)
        if (ingles.match(t).hasMatch() || punto.match(t).hasMatch()) malos << t;
    return malos;
}

std::unique_ptr<BackendPrueba> nuevoBackend() {
    return std::make_unique<BackendPrueba>(qxtest::opcionesEnMemoria());
}

// The support address here has to stay the same as the one in the "soporte" row of
// empleadoSinRespuestaEn10s, and the name is the one that test expects the support user to carry.
AjustesArranque ajustes() {
    AjustesArranque a;
    a.soporteEmail = QStringLiteral("soporte@quexal.example");
    a.soporteNombre = QStringLiteral("Soporte");
    a.webRegistro = QStringLiteral("https://alta.quexal.example/registro");
    return a;
}

}  // namespace

// Qt Test runs the private slots in the order declared, with init() before and cleanup() after
// each one and each data row, so no test sees another's backend or preferences. Most tests sign in
// on the backend itself, not through the login form, and then read the result from the session,
// the router and estados_.
class TestQuexalApp : public QObject {
    Q_OBJECT

    std::unique_ptr<BackendPrueba> backend_;
    std::unique_ptr<PreferenciasMemoria> prefs_;
    // Built on *backend_ and *prefs_, so it is declared after them and destroyed before them.
    std::unique_ptr<QuexalApp> app_;
    EmpresaCreada bar_;
    // The distinct states the session has gone through, in order, starting with the one before
    // iniciar().
    QStringList estados_;
    // Destroying a notifier ends its subscription. The callbacks read app_ through estado(), which
    // is why cleanup() clears this list before it resets the program.
    std::vector<QPropertyNotifier> subs_;

    QString pantalla() const {
        auto *w = app_->ventana().pilaPaginas()->currentWidget();
        return w ? w->objectName() : QString();
    }
    // One line for the whole session: user, company, whether the device lookup has ended, and
    // device, as in "Ana|Bar Ana|cargado|Caja 1". A user without a name shows the id, and a
    // missing user or device shows "-". The four values go into one arg() call, so a "%1" inside a
    // name would not be replaced in its turn.
    QString estado() const {
        Sesion &s = app_->sesion();
        const auto &u = s.currentUser.value();
        const auto &d = s.dispositivoActual.value();
        return QStringLiteral("%1|%2|%3|%4")
            .arg(u ? QString::fromStdString(u->nombre.empty() ? u->id : u->nombre)
                   : QStringLiteral("-"),
                 QString::fromStdString(s.tenantConfig.value().nombreEmpresa),
                 s.dispositivoCargado.value() ? QStringLiteral("cargado")
                                              : QStringLiteral("sin cargar"),
                 d ? QString::fromStdString(d->nombre) : QStringLiteral("-"));
    }
    void crearApp() {
        // The new program is constructed before the assignment destroys the previous one, so a
        // test that restarts the program must reset app_ first, as temaTrasReiniciar does.
        app_ = std::make_unique<QuexalApp>(*backend_, *prefs_, ajustes());
        // addNotifier reports later changes only, not the present value, so the first state is
        // written by hand.
        estados_ = QStringList{estado()};
        auto anotar = [this] {
            const QString e = estado();
            // A notification that leaves the four parts as they were adds nothing, so tests can
            // compare the exact list without counting repeated writes.
            if (estados_.last() != e) estados_ << e;
        };
        subs_.clear();
        subs_.push_back(app_->sesion().currentUser.addNotifier(anotar));
        subs_.push_back(app_->sesion().tenantConfig.addNotifier(anotar));
        subs_.push_back(app_->sesion().dispositivoActual.addNotifier(anotar));
        subs_.push_back(app_->sesion().dispositivoCargado.addNotifier(anotar));
        // Started only after the notifiers are in place; otherwise changes made while starting,
        // such as loading a saved session, would be missing from estados_.
        app_->iniciar();
    }
    void esperarCargas() {
        // The event loop gets a turn first, so that a load still waiting in the queue can begin;
        // without it the count could read 0 before any work had started. The second turn, after
        // the count reaches 0, lets the events left by that work arrive.
        QTest::qWait(0);
        QTRY_COMPARE(app_->cargasEnCurso(), 0);
        QTest::qWait(0);
    }
    // A session load shows up as one query on this table: the tests expect 1 after a single
    // sign-in and 2 after signing out and in again.
    int consultasEmpleados() const { return backend_->fallos().llamadas("empleados"); }

private Q_SLOTS:
    void init() {
        backend_ = nuevoBackend();
        prefs_ = std::make_unique<PreferenciasMemoria>();
        bar_ = crearEmpresa(*backend_, "ana@bar.es", "secreto123", "Bar Ana");
        // Gives the employee a known name, because estado() prints the name and the expected
        // sequences are written with "Ana".
        backend_->actualizar(Query("empleados").eq("id", bar_.usuarioId), Json{{"nombre", "Ana"}},
                             false);
    }
    void cleanup() {
        subs_.clear();
        app_.reset();
        backend_.reset();
        prefs_.reset();
    }

    // Every screen the route table names has its factory: a misspelt or forgotten one
    // would show a stand-in page where the screen should be.
    void cadaPantallaTieneFabrica() {
        crearApp();
        QCOMPARE(app_->router().pantallasSinFabrica(), QStringList());
    }

    void abreEnLoginSinNadie() {
        crearApp();
        // Checked before waiting for anything: the login route must already be set when iniciar()
        // returns.
        QCOMPARE(app_->router().ubicacion(), QString(qx::rutas::kLogin));
        esperarCargas();
        QCOMPARE(pantalla(), QStringLiteral("LoginScreen"));
        QCOMPARE(app_->ventana().windowTitle(), QStringLiteral("Quexal"));
        QCOMPARE(app_->ventana().minimumSize(), QSize(900, 600));
        // A single entry means that starting without a session touched none of the watched values,
        // not even for a moment.
        QCOMPARE(estados_, QStringList{"-|Mi negocio|sin cargar|-"});
    }

    // The smallest window, frame included, is 900 × 600: on a 900 × 600 screen the whole
    // window shows, its contents that much smaller than it (offscreen there is no frame).
    void minimoConElMarco() {
        crearApp();
        esperarCargas();
        qx::MainWindow &v = app_->ventana();
        v.showNormal();
        QVERIFY(qxtest::esperarColocada(&v));
        if (qxtest::enX11()) QVERIFY(qxtest::marcoEnPantalla(&v).size() != v.geometry().size());
        // Asks for far less than the minimum, so the size the window settles at is the minimum
        // itself.
        v.resize(200, 200);
        QTRY_COMPARE(qxtest::marcoEnPantalla(&v).size(), QSize(900, 600));
        // The minimum set on the window excludes the frame: with a frame that adds 10 × 40, it
        // would be 890 × 560. Without a frame the difference is zero and it stays 900 × 600.
        QCOMPARE(v.minimumSize(),
                 QSize(900, 600) - (qxtest::marcoEnPantalla(&v).size() - v.size()));
        v.hide();
    }

    // The look chosen on the home screen is the one the program opens with next time, on
    // this device; a first start is light.
    void temaTrasReiniciar() {
        crearApp();
        QVERIFY(!app_->sesion().themeMode.value());
        QVERIFY(!QXTheme::actual().oscuro());
        // Goes both ways and back to dark, so a saved value must be overwritten each time; storing
        // only the first choice, or only "dark", would fail on a later round.
        for (bool oscuro : {true, false, true}) {
            app_->sesion().themeMode = oscuro;
            // The old program goes before the new one is built, while prefs_ stays: the choice can
            // only come back through the preferences.
            app_.reset();
            crearApp();
            QCOMPARE(app_->sesion().themeMode.value(), oscuro);
            QCOMPARE(QXTheme::actual().oscuro(), oscuro);
        }
        // The theme is reached through QXTheme::actual(), not through app_, so it is set back to
        // light for the tests that follow.
        app_->sesion().themeMode = false;
    }

    // Qt's own print and file dialogs speak Spanish once the program is prepared: the
    // distribution's translation, the texts it lacks, and Spanish dates and sizes.
    void dialogosDeQtEnEspanol() {
        const QString nombre = QCoreApplication::applicationName();
        // A default-constructed QLocale holds the default of this moment, which is put back at the
        // end so the Spanish one does not stay for later tests.
        const QLocale antes;
        qx::prepararAplicacion();
        qx::prepararAplicacion();  // twice: one translation of each
        QCoreApplication::setApplicationName(nombre);
        QCOMPARE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Ver en:"));
        QCOMPARE(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Imprimir"));
        QCOMPARE(QCoreApplication::translate("QAbstractFileIconProvider", "Folder",
                                             "All other platforms"),
                 QStringLiteral("Carpeta"));
        QCOMPARE(qApp->findChildren<QTranslator *>(QStringLiteral("qx_traduccion_qt")).size(), 1);
        QCOMPARE(QLocale().monthName(12, QLocale::ShortFormat), QStringLiteral("dic"));
        // 1536 / 1024 is 1.5, written with two decimals and a comma.
        QCOMPARE(QLocale().formattedDataSize(1536), QStringLiteral("1,50 KiB"));
        QLocale::setDefault(antes);
    }

    // Qt's print and file dialogs as the program opens them on a machine set to another
    // language (a fresh Debian's C.UTF-8): no English word, sizes and dates in Spain's forms,
    // each heading of the file list whole. Their pictures go to the gallery.
    void dialogosDeQtSinIngles() {
        const QString nombre = QCoreApplication::applicationName();
        qx::prepararAplicacion();
        QCoreApplication::setApplicationName(nombre);
        // Looks at the system locale, not the default one, because Qt's file list formats sizes
        // with it. 19264 / 1024 is 18.8125, hence "18,81 KiB", the same text the file list must
        // show further down.
        QCOMPARE(QLocale::system().formattedDataSize(19264), QStringLiteral("18,81 KiB"));
        QPrinter impresora;
        QPrintDialog impresion(&impresora);
        impresion.show();
        QVERIFY(QTest::qWaitForWindowExposed(&impresion));
        QStringList malos = textosEnIngles(textosDelDialogoDeQt(&impresion));
        QVERIFY2(malos.isEmpty(), qPrintable(malos.join(QStringLiteral(" | "))));
        QVERIFY(qxtest::guardarEnGaleria(impresion.grab().toImage(), "dialogo_imprimir_qt"));
        impresion.reject();

        // The save dialog over a folder with a file of 19.264 bytes.
        const QDir carpeta(qxtest::carpetaTemporal());
        QFile archivo(carpeta.filePath(QStringLiteral("ticket_T1.pdf")));
        QVERIFY(archivo.open(QIODevice::WriteOnly));
        archivo.write(QByteArray(19264, 'x'));
        archivo.close();
        bool acabado = false;
        // The coroutine reaches its captures through the lambda object, so the lambda keeps a name
        // and lives, like `acabado` and `carpeta`, until the dialog has been answered. A temporary
        // lambda would be gone when the coroutine resumes.
        const auto elegir = [&]() -> QCoro::Task<void> {
            const std::optional<QString> ruta = co_await qx::elegirRutaGuardado(
                nullptr, QStringLiteral("Guardar PDF"), carpeta.filePath(QStringLiteral("x.pdf")),
                {QStringLiteral("PDF (*.pdf)"), QStringLiteral("pdf"),
                 QStringLiteral("dialogoGuardarPrueba")});
            // Becomes true only when no path comes back, so the last check proves both that the
            // coroutine ended and that rejecting the dialog counts as no choice.
            acabado = !ruta;
        };
        // The task starts running at once and stops at the open dialog, which leaves this function
        // free to find the dialog and work with it.
        QCoro::Task<void> tarea = elegir();
        QFileDialog *d = nullptr;
        QTRY_VERIFY((d = qxtest::dialogoAbierto<QFileDialog>()));
        d->resize(900, 560);
        auto *lista = d->findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(lista);
        // The file list fills in the background. Waiting for the file's size makes sure the search
        // for English words sees real rows and not an empty list.
        QTRY_VERIFY(textosDelDialogoDeQt(d).contains(QStringLiteral("18,81 KiB")));
        malos = textosEnIngles(textosDelDialogoDeQt(d));
        QVERIFY2(malos.isEmpty(), qPrintable(malos.join(QStringLiteral(" | "))));
        QHeaderView *cabecera = lista->header();
        // Starts at 1, so the first column is not measured. For the others, the section must be at
        // least as wide as its heading drawn in the header's font.
        for (int c = 1; c < cabecera->count(); ++c) {
            const QString titulo = lista->model()->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(cabecera->sectionSize(c) >=
                         QFontMetrics(cabecera->font()).horizontalAdvance(titulo),
                     qPrintable(QStringLiteral("columna cortada: ") + titulo));
        }
        QVERIFY(qxtest::guardarEnGaleria(d->grab().toImage(), "dialogo_guardar_qt"));
        d->reject();
        QTRY_VERIFY(acabado);
    }

    void loginLlegaASeleccionDeUsuario() {
        crearApp();
        esperarCargas();
        qxtest::esperar(backend_->signInWithPassword("ana@bar.es", "secreto123"));
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
        QCOMPARE(pantalla(), QStringLiteral("SeleccionUsuarioScreen"));
        // "Loaded" means the lookup has ended, not that a device was found. Loaded, no device and
        // no failure together stand for a device that is not registered.
        QVERIFY(app_->sesion().dispositivoCargado.value());
        QVERIFY(!app_->sesion().dispositivoActual.value());  // not registered yet
        QVERIFY(!app_->sesion().dispositivoBusquedaFallida.value());
        QCOMPARE(app_->sesion().empresaId.value(), bar_.empresaId);
    }

    void sesionGuardadaCargaSinPedirNada() {
        {
            // Registers through the same prefs_ the program will use, so that its lookup finds
            // this device as "Caja 1".
            DispositivoService d(*backend_, *prefs_);
            qxtest::esperar(d.registrar(bar_.empresaId, "Caja 1"));
        }
        // Signing in before the program exists plays the part of the saved session: there is no
        // sign-in event left to hear, and the program must find the session at start.
        qxtest::esperar(backend_->signInWithPassword("ana@bar.es", "secreto123"));
        crearApp();
        esperarCargas();
        // The exact order matters: user, company, device, and only then the loaded flag. Raising
        // the flag before the device is set would add the state "Ana|Bar Ana|cargado|-", in which
        // a registered device looks unregistered.
        QCOMPARE(estados_, (QStringList{"-|Mi negocio|sin cargar|-", "Ana|Mi negocio|sin cargar|-",
                                        "Ana|Bar Ana|sin cargar|-", "Ana|Bar Ana|sin cargar|Caja 1",
                                        "Ana|Bar Ana|cargado|Caja 1"}));
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
    }

    void renovacionDeTokenNoRecarga() {
        qxtest::esperar(backend_->signInWithPassword("ana@bar.es", "secreto123"));
        crearApp();
        esperarCargas();
        const int antes = consultasEmpleados();
        QCOMPARE(antes, 1);
        // Carries the same session and user, so the count of employee queries has to stay at 1.
        backend_->emitir({AuthEvent::TokenRefreshed, backend_->currentSession()});
        esperarCargas();
        QCOMPARE(consultasEmpleados(), antes);
        QCOMPARE(app_->sesion().currentUser.value()->nombre, std::string("Ana"));
    }

    void salirYEntrarRecarga() {
        qxtest::esperar(backend_->signInWithPassword("ana@bar.es", "secreto123"));
        crearApp();
        esperarCargas();
        qxtest::esperar(app_->auth().logout());
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kLogin));
        esperarCargas();
        QCOMPARE(estados_.last(), QStringLiteral("-|Mi negocio|sin cargar|-"));
        QVERIFY(!app_->sesion().authState.value());
        qxtest::esperar(backend_->signInWithPassword("ana@bar.es", "secreto123"));
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
        // The second query shows that signing out forgets who was loaded: the same user coming
        // back is loaded afresh and not treated like a token refresh.
        QCOMPARE(consultasEmpleados(), 2);
    }

    void empleadoSinRespuestaEn10s_data() {
        QTest::addColumn<QString>("email");
        QTest::addColumn<bool>("soporte");
        QTest::newRow("cuenta corriente") << "ana@bar.es" << false;
        QTest::newRow("soporte") << "soporte@quexal.example" << true;
    }
    void empleadoSinRespuestaEn10s() {
        QFETCH(QString, email);
        QFETCH(bool, soporte);
        FakeClock reloj;  // the limit ends at once; the slow query really waits
        Clock::Instalado instalado(&reloj);
        // The support account gets a real company and employee row too, so the empty company
        // checked below cannot come from missing data.
        if (soporte) crearEmpresa(*backend_, email.toStdString(), "secreto123", "Quexal");
        crearApp();
        esperarCargas();
        // Held only after the start has settled, so the query it catches is the one the sign-in
        // causes.
        const auto tarde = backend_->retenerSelect("empleados");
        qxtest::esperar(backend_->signInWithPassword(email.toStdString(), "secreto123"));
        // Returns although the employee query is still held, because the limit has already ended
        // the load.
        esperarCargas();
        // The late answer arrives and must change nothing.
        tarde->abrir();
        QTRY_COMPARE(backend_->enPausa(), 0);
        esperarCargas();
        // An ordinary account without an answer is signed out and sent back to the login page.
        if (!soporte) {
            QTRY_VERIFY(!backend_->currentSession());
            QTRY_VERIFY(!app_->sesion().authState.value());
            QVERIFY(!app_->sesion().currentUser.value());
            QCOMPARE(app_->router().ubicacion(), QString(qx::rutas::kLogin));
            return;
        }
        // The support account stays signed in. Its user is made without the employee row: the name
        // comes from ajustes() and the company is empty, although crearEmpresa gave the account
        // one.
        QVERIFY(backend_->currentSession());
        const auto u = app_->sesion().currentUser.value();
        QVERIFY(u && u->esProveedor);
        QCOMPARE(u->nombre, std::string("Soporte"));
        QCOMPARE(u->empresaId, std::string());
        QVERIFY(!app_->sesion().dispositivoCargado.value());  // no company: no device lookup
        QCOMPARE(app_->router().ubicacion(),
                 QString(qx::rutas::kLogin));  // not held on the company-less page
    }

    void salidaDuranteLaCargaGanaLaSalida() {
        crearApp();
        esperarCargas();
        const auto carga = backend_->retenerSelect("empleados");
        qxtest::esperar(backend_->signInWithPassword("ana@bar.es", "secreto123"));
        // Makes sure the load has begun and is waiting on the held query, so the sign-out falls in
        // the middle of it.
        QTRY_COMPARE(app_->cargasEnCurso(), 1);
        qxtest::esperar(backend_->signOut());
        carga->abrir();
        QTRY_COMPARE(backend_->enPausa(), 0);
        esperarCargas();
        // The answer released after the sign-out must leave the session as it was with nobody in
        // it, with the default company name and no device lookup.
        QVERIFY(!app_->sesion().currentUser.value());
        QVERIFY(!app_->sesion().dispositivoCargado.value());
        QCOMPARE(app_->sesion().tenantConfig.value().nombreEmpresa, std::string("Mi negocio"));
        QCOMPARE(app_->router().ubicacion(), QString(qx::rutas::kLogin));
    }

    void otraCuentaDuranteLaCargaGanaLaUltima() {
        const auto taller = crearEmpresa(*backend_, "luis@taller.es", "secreto123", "Taller Luis");
        crearApp();
        esperarCargas();
        const auto cargaDeAna = backend_->retenerSelect("empleados");
        qxtest::esperar(backend_->signInWithPassword("ana@bar.es", "secreto123"));
        QTRY_COMPARE(app_->cargasEnCurso(), 1);
        // Luis's load answers first; Ana's, started earlier, ends later and must not
        // overwrite him.
        backend_->dejarPasarSelect("empleados");
        qxtest::esperar(backend_->signInWithPassword("luis@taller.es", "secreto123"));
        // Luis's company is in place before Ana's query is released, which fixes the order of the
        // two answers; without this wait they could finish either way round.
        QTRY_COMPARE(app_->sesion().empresaId.value(), taller.empresaId);
        cargaDeAna->abrir();
        esperarCargas();
        QCOMPARE(app_->sesion().currentUser.value()->id, taller.usuarioId);
        QCOMPARE(app_->sesion().tenantConfig.value().nombreEmpresa, std::string("Taller Luis"));
        QCOMPARE(app_->sesion().empresaId.value(), taller.empresaId);
    }

    void busquedaDeDispositivoFallida() {
        {
            DispositivoService d(*backend_, *prefs_);
            qxtest::esperar(d.registrar(bar_.empresaId, "Caja 1"));
        }
        crearApp();
        esperarCargas();
        // Only the next call on the table fails, so the later reads in this test work normally.
        backend_->fallos().fallarSiguientes("dispositivos", 1);
        qxtest::esperar(backend_->signInWithPassword("ana@bar.es", "secreto123"));
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kSeleccionUsuario));
        QVERIFY(app_->sesion().dispositivoCargado.value());
        // This flag is what tells a failed lookup from an unregistered device, since both end
        // loaded and with no device.
        QVERIFY(app_->sesion().dispositivoBusquedaFallida.value());
        QVERIFY(!app_->sesion().dispositivoActual.value());
        // Still the one row registered above: a failed lookup must not lead to a second
        // registration of the same device.
        QCOMPARE(backend_->seleccionar(Query("dispositivos")).size(), size_t(1));
        // The error's log entry may be written after the route has changed, so it is waited for.
        QTRY_COMPARE(
            backend_->seleccionar(Query("logs_errores").eq("operacion", "cargar_dispositivo"))
                .size(),
            size_t(1));
    }

    void cuentaSinEmpresaYVolverAlLogin() {
        // Creates only the account, with no company or employee, which is what leads to the
        // registration page.
        backend_->crearCuenta("nuevo@ejemplo.es", "secreto123");
        crearApp();
        esperarCargas();
        qxtest::esperar(backend_->signInWithPassword("nuevo@ejemplo.es", "secreto123"));
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kRegistroEmpresa));
        auto *pagina = qobject_cast<RegistroEmpresaScreen *>(app_->router().paginaActual());
        QVERIFY(pagina);
        QCOMPARE(app_->router().profundidad(), 1);  // no back control: one page
        QTest::mouseClick(pagina->botonVolver(), Qt::LeftButton);
        QTRY_COMPARE(app_->router().ubicacion(), QString(qx::rutas::kLogin));
        // Going back to the login page also ends the session: backend, user and auth state are all
        // empty afterwards.
        QVERIFY(!backend_->currentSession());
        QVERIFY(!app_->sesion().currentUser.value());
        QVERIFY(!app_->sesion().authState.value());
        QCOMPARE(app_->sesion().tenantConfig.value().nombreEmpresa, std::string("Mi negocio"));
    }

    void impresorasDelDispositivoEnLaSesion() {
        const QString e = QString::fromStdString(bar_.empresaId);
        // The keys end in the company's id, so these values can be matched only once the sign-in
        // has told the program which company it is. The printer name then appears in the company's
        // configuration, and the mode in its own session property.
        prefs_->escribir("lc_tickets_tipo_" + e, QStringLiteral("termica"));
        prefs_->escribir("lc_tickets_nombre_" + e, QStringLiteral("Star"));
        prefs_->escribir("lc_remota_modo_" + e, QStringLiteral("local"));
        crearApp();
        esperarCargas();
        qxtest::esperar(backend_->signInWithPassword("ana@bar.es", "secreto123"));
        QTRY_VERIFY(app_->sesion().dispositivoCargado.value());
        QCOMPARE(app_->sesion().tenantConfig.value().impresoraNombre,
                 std::optional<std::string>("Star"));
        QCOMPARE(app_->sesion().impresoraLocalModo.value(), std::optional<std::string>("local"));
    }
};

// Supplies main() with the QApplication that widgets need. The .moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestQuexalApp)
#include "sesion/router/rutas.h"
#include "test_quexal_app.moc"
