// The first hour with Quexal, through the program as `main` builds it (Programa: the
// embedded backend in the data folder, the device's preferences file, the program's own
// background services) from a fresh data folder and a fresh home folder:
//
//   the demo company made by scripts/crear-demo.sh, as scripts/run.sh makes it, with the
//   e-mail, password and PIN it prints; sign-in; the administrator picked with that PIN;
//   home, where this installation is asked to register; the update check 2 s later
//   against a newer app_version row; the till opened from the point-of-sale card and
//   closed from the status strip, with both journal lines on this device once it is the
//   company's principal one.
//
// Every step leaves its picture in the gallery (galeria/primera_hora_*.png).

#include "app/programa.h"
#include "core/backend/sqlite/sqlite_backend.h"
#include "features/auth/login_screen.h"
#include "features/home/dialog_registro_dispositivo.h"
#include "features/home/home_screen.h"
#include "features/home/main_grid.h"
#include "features/home/stats_strip.h"
#include "features/placeholders/provisional_screen.h"
#include "features/tpv/tpv_screen.h"
#include "features/update/update_service.h"
#include "shared/widgets/pin_entry_widget.h"
#include "support/contraste.h"
#include "support/soporte.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace qx;

// Plays one continuous scenario in a single test function, each step resting on the state the
// previous one left. The credentials come out of the script's printed text, the company and user
// ids out of the session after the PIN, and the shift id out of the till row; these then serve to
// check the backend rows and the journal. The small helpers look up the current page and dialogs
// afresh on each call, because pages and dialogs come and go as the program runs. initTestCase
// must set the environment before the script or the program starts, since both work from it.
class TestPrimeraHora : public QObject {
    Q_OBJECT

    QString raiz_;
    // Empty until primeraHora builds it, after the script has finished. The accessors below
    // dereference it without a check, so they are valid only from then on.
    std::unique_ptr<Programa> programa_;

    QuexalApp &app() { return programa_->app(); }
    MainWindow &ventana() { return app().ventana(); }
    QWidget *pagina() { return app().router().paginaActual(); }
    QString ubicacion() { return app().router().ubicacion(); }

    // Returns the first visible match under the main window, or null, which lets callers poll it
    // inside QTRY_VERIFY both for a dialog to appear and for it to go away. Hidden dialogs that
    // still exist as children are passed over.
    template <typename T = QDialog> T *dialogoVisible(const QString &nombre) {
        for (T *d : ventana().findChildren<T *>(nombre))
            if (d->isVisible()) return d;
        return nullptr;
    }
    // Reads the dialog's step from its dynamic property. With no dialog open it gives -99, which
    // equals none of the steps compared here, so a QTRY_COMPARE simply keeps waiting.
    int pasoCaja() {
        QDialog *d = dialogoVisible(QStringLiteral("dialogoCaja"));
        return d ? d->property("paso").toInt() : -99;
    }
    // Accepts null so that a findChild result can be passed straight in. QVERIFY then records the
    // failure and returns from this helper, not from the test function that called it.
    static void pulsar(QAbstractButton *b) {
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }

    // The window as the user sees it, with the dialogs open over it.
    void captura(const QString &nombre) {
        // Pending events run first and the animations of the window and its open dialogs then
        // finish, so the picture does not depend on the moment it was taken.
        QApplication::processEvents();
        qxtest::esperarAnimaciones(&ventana());
        for (QDialog *d : ventana().findChildren<QDialog *>())
            if (d->isVisible()) qxtest::esperarAnimaciones(d);
        // grab() paints the main window and its child widgets only. Dialogs that are windows of
        // their own are missing from it and are painted on top below.
        QImage img = ventana().grab().toImage();
        QVERIFY(!img.isNull());
        {
            // The inner block destroys the painter before the image is saved.
            QPainter p(&img);
            for (QDialog *d : ventana().findChildren<QDialog *>()) {
                // A dialog embedded in the main window is not its own window() and is already in
                // the grab; drawing it here would paint it twice.
                if (!d->isVisible() || d->window() != d) continue;
                // Screen coordinates become window coordinates: with the window's origin at (100,
                // 80), a dialog at (300, 200) is drawn at (200, 120).
                p.drawImage(ventana().mapFromGlobal(qxtest::enPantalla(d)), qxtest::fotoLegible(d));
            }
        }
        const QString ruta =
            QDir(qxtest::carpetaGaleria())
                .filePath(QStringLiteral("primera_hora_") + nombre + QStringLiteral(".png"));
        QVERIFY2(img.save(ruta), qPrintable(ruta));
    }

    // The administrator identifies in the till dialog with the PIN.
    void identificarseEnCaja(const std::string &administrador, const QString &pin) {
        // This wait also covers a dialog that has not opened yet, so callers may click and call
        // this at once. On success the dialog is left at step 3, where the amount or the summary
        // is handled.
        QTRY_COMPARE(pasoCaja(), 1);
        QDialog *d = dialogoVisible(QStringLiteral("dialogoCaja"));
        // Employee buttons are named by user id, not by the displayed name, which is why the
        // caller passes the id taken from the session.
        pulsar(d->findChild<QPushButton *>(QStringLiteral("empleado_") +
                                           QString::fromStdString(administrador)));
        QTRY_COMPARE(pasoCaja(), 2);
        auto *pad = d->findChild<PinEntryWidget *>();
        QVERIFY(pad);
        // One click per digit: a PIN of 407 clicks tecla_4, tecla_0 and tecla_7. No confirming
        // click follows; the dialog is expected to reach step 3 by itself.
        for (QChar c : pin) pulsar(pad->findChild<QAbstractButton *>(QStringLiteral("tecla_") + c));
        QTRY_COMPARE(pasoCaja(), 3);
    }

    // Reads the whole file again on each call, so it can be polled while the program is still
    // writing. A file that cannot be opened, as before the first line exists, gives an empty list.
    QList<Json> diarioDeCaja() const {
        QList<Json> lineas;
        QFile f(QDir(raiz_).filePath(QStringLiteral("casa/Documents/caja_log.jsonl")));
        if (!f.open(QIODevice::ReadOnly)) return lineas;
        // Two lines that each end in a newline split into three pieces, the last one empty, so
        // blank pieces are skipped before parsing.
        for (const QByteArray &l : f.readAll().split('\n'))
            if (!l.trimmed().isEmpty()) lineas << Json::parse(l.toStdString());
        return lineas;
    }

private Q_SLOTS:
    void initTestCase() {
        // A machine where Quexal never ran: empty home, data and settings folders.
        raiz_ = qxtest::carpetaTemporal();
        const QDir r(raiz_);
        qputenv("HOME", r.filePath(QStringLiteral("casa")).toUtf8());
        qputenv("XDG_CONFIG_HOME", r.filePath(QStringLiteral("casa/.config")).toUtf8());
        qputenv("XDG_DATA_HOME", r.filePath(QStringLiteral("casa/.local/share")).toUtf8());
        qputenv("QUEXAL_DATA_DIR", r.filePath(QStringLiteral("datos")).toUtf8());
        qputenv("QUEXAL_CONFIG",
                r.filePath(QStringLiteral("casa/.config/Quexal/quexal.ini")).toUtf8());
        // Values inherited from the developer's shell would otherwise reach the script and the
        // program and change what this run does.
        for (const char *v :
             {"QUEXAL_SUPABASE_URL", "QUEXAL_SUPABASE_KEY", "QUEXAL_WEB_REGISTRO",
              "QUEXAL_PIN_ADMIN", "QUEXAL_DEMO_EMAIL", "QUEXAL_DEMO_PASSWORD", "QUEXAL_DEMO_PIN"})
            qunsetenv(v);
    }
    // Runs while the QApplication made by QTEST_MAIN still exists, so the program's windows are
    // destroyed before it. If the program was never built, reset() does nothing.
    void cleanupTestCase() { programa_.reset(); }

    void primeraHora() {
        // ---- the demo company, as scripts/run.sh makes it
        QProcess demo;
        // Carries the variables set in initTestCase over to the script, so that it and the program
        // share one data folder. The build folder is added for the child process only.
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("QUEXAL_BUILD_DIR"), QStringLiteral(QX_CARPETA_PROGRAMA));
        demo.setProcessEnvironment(entorno);
        demo.start(QStringLiteral("bash"),
                   {QStringLiteral(QUEXAL_SOURCE_DIR "/scripts/crear-demo.sh")});
        // Gives false after 60 s, and also when the process could not start.
        QVERIFY(demo.waitForFinished(60000));
        const QString salida = QString::fromUtf8(demo.readAllStandardOutput());
        QVERIFY2(demo.exitStatus() == QProcess::NormalExit && demo.exitCode() == 0,
                 qPrintable(salida + QString::fromUtf8(demo.readAllStandardError())));
        // The semicolon after the second group keeps it out of the password: "clave7;" is captured
        // as "clave7". These patterns follow the script's wording, so changing its message means
        // changing them too.
        const auto acceso =
            QRegularExpression(QStringLiteral("entra con (\\S+) y la contraseña (\\S+);"))
                .match(salida);
        const auto conPin =
            QRegularExpression(QStringLiteral("teclea el PIN (\\d+)")).match(salida);
        QVERIFY2(acceso.hasMatch() && conPin.hasMatch(), qPrintable(salida));
        const QString email = acceso.captured(1);
        const QString password = acceso.captured(2);
        const QString pin = conPin.captured(1);

        // ---- the program as main builds it
        programa_ = std::make_unique<Programa>(AjustesArranque::cargar());
        // The row below is inserted through the concrete class. The cast also fails the test if
        // the settings led to a backend of another type.
        auto *sqlite = dynamic_cast<SqliteBackend *>(&programa_->backend());
        QVERIFY(sqlite);
        // A newer version is published.
        sqlite->insertar("app_version",
                         Json{{"version", "99.0.0"},
                              {"notas", "Mejoras de la caja"},
                              {"download_url_windows",
                               "https://descargas.quexal.example/Quexal_Setup_99.0.0.exe"}},
                         false);
        QCOMPARE(ventana().windowTitle(), QStringLiteral("Quexal"));
        QCOMPARE(ventana().minimumSize(), QSize(900, 600));
        // The app_version row is already stored at this point, so the update check finds it
        // however early it looks.
        app().iniciar();
        ventana().resize(1280, 800);
        ventana().show();
        ventana().activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&ventana()));

        // ---- sign-in
        LoginScreen *login = nullptr;
        // The assignment sits inside the macro so that each retry asks the router for the page
        // again. Waiting for the form view as well keeps the typing from starting on another view
        // of the same screen.
        QTRY_VERIFY((login = qobject_cast<LoginScreen *>(pagina())) &&
                    login->vista() == LoginScreen::Vista::Formulario);
        QTest::keyClicks(login->campoEmail(), email);
        QTest::keyClicks(login->campoPassword(), password);
        captura(QStringLiteral("01_acceso"));
        pulsar(login->botonEntrar());
        QTRY_COMPARE(ubicacion(), QString(qx::rutas::kSeleccionUsuario));

        // ---- the administrator, with the printed PIN
        QAbstractButton *tarjeta = nullptr;
        // Scans the page anew on each retry, since the cards may arrive after it. The cards share
        // one object name, so the accessible name tells them apart.
        auto buscarTarjeta = [&] {
            for (auto *t :
                 pagina()->findChildren<QAbstractButton *>(QStringLiteral("tarjetaUsuario")))
                if (t->accessibleName() == QStringLiteral("Administrador") && t->isVisible())
                    tarjeta = t;
            return tarjeta != nullptr;
        };
        QTRY_VERIFY(buscarTarjeta());
        captura(QStringLiteral("02_seleccion_usuario"));
        pulsar(tarjeta);
        QWidget *pad = nullptr;
        QTRY_VERIFY((pad = pagina()->findChild<QWidget *>(QStringLiteral("pinEntry"))) &&
                    pad->isVisible());
        captura(QStringLiteral("03_pin_administrador"));
        for (QChar c : pin) pulsar(pad->findChild<QAbstractButton *>(QStringLiteral("tecla_") + c));
        QTRY_COMPARE(ubicacion(), QString(qx::rutas::kInicio));
        // Started once the wait notices home; the minimum delay before the update dialog is
        // measured from here.
        QElapsedTimer desdeInicio;
        desdeInicio.start();
        const std::string empresa = app().sesion().empresaId.value();
        const std::string administrador = app().sesion().usuarioActivo.value()->id;

        // ---- home asks to register this installation
        DialogRegistroDispositivo *registro = nullptr;
        // The default-constructed name makes findChildren match on the type alone.
        QTRY_VERIFY((registro = dialogoVisible<DialogRegistroDispositivo>(QString())));
        QVERIFY(!app().sesion().dispositivoActual.value());
        QTest::keyClicks(registro->campoNombre(), QStringLiteral("PC de la barra"));
        captura(QStringLiteral("04_registro_equipo"));
        QTest::keyClick(registro->campoNombre(), Qt::Key_Return);
        // The session's device and the closing of the dialog are waited for separately, so the
        // test does not depend on which happens first.
        QTRY_VERIFY(app().sesion().dispositivoActual.value().has_value());
        QTRY_VERIFY(!dialogoVisible<DialogRegistroDispositivo>(QString()));
        const Json filas = qxtest::esperar(
            programa_->backend().select(Query("dispositivos").eq("empresa_id", empresa)));
        QCOMPARE(int(filas.size()), 1);
        QCOMPARE(filas[0]["nombre"].get<std::string>(), std::string("PC de la barra"));
        // The stored row must carry the same id the running program reports for itself, which ties
        // the registration to this installation and not just to the typed name.
        QCOMPARE(filas[0]["device_id"].get<std::string>(), app().dispositivos().getDeviceId());
        QCOMPARE(filas[0]["es_principal"].get<bool>(), false);

        // ---- the update check, 2 s after home took the lookup's result
        QDialog *actualizacion = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT(
            (actualizacion = dialogoVisible(QString::fromLatin1(UpdateService::kNombreDialogo))),
            60000);
        // The timer starts slightly after home really appeared, because the wait has to notice it,
        // so a true 2000 ms delay can measure a little less. The limit of 1900 leaves 100 ms for
        // that.
        QVERIFY2(desdeInicio.elapsed() >= 1900, qPrintable(QString::number(desdeInicio.elapsed())));
        bool nueva = false;
        for (auto *l : actualizacion->findChildren<QLabel *>())
            nueva = nueva || l->text().contains(QStringLiteral("99.0.0"));
        QVERIFY(nueva);
        captura(QStringLiteral("05_actualizacion"));
        pulsar(actualizacion->findChild<QPushButton *>(QStringLiteral("botonAhoraNo")));
        QTRY_VERIFY(!dialogoVisible(QString::fromLatin1(UpdateService::kNombreDialogo)));

        // This installation becomes the company's principal device, as the device
        // settings will make it (the program itself never marks one).
        Dispositivo equipo = *app().sesion().dispositivoActual.value();
        equipo.esPrincipal = true;
        qxtest::esperar(app().dispositivos().actualizar(equipo));
        // The stored row and the session's copy are both changed, so code that reads either one
        // sees a principal device.
        app().sesion().dispositivoActual = equipo;

        // ---- the point-of-sale card: the till is closed, open it
        captura(QStringLiteral("06_inicio"));
        // The card is told by its tpv flag, not its text. The pointer is used again once the till
        // is open, so home must stay the current page until then.
        NavCard *tpv = nullptr;
        for (auto *c : pagina()->findChildren<NavCard *>())
            if (c->tarjeta().tpv) tpv = c;
        QVERIFY(tpv);
        pulsar(tpv);
        QDialog *cerrada = nullptr;
        QTRY_VERIFY((cerrada = dialogoVisible(QStringLiteral("dialogoCajaRequerida"))));
        captura(QStringLiteral("07_caja_cerrada"));
        pulsar(cerrada->findChild<QPushButton *>(QStringLiteral("abrirCaja")));
        QTRY_COMPARE(pasoCaja(), 1);
        captura(QStringLiteral("08_abrir_caja_quien"));
        identificarseEnCaja(administrador, pin);
        QDialog *caja = dialogoVisible(QStringLiteral("dialogoCaja"));
        auto *efectivo = caja->findChild<QLineEdit *>(QStringLiteral("campoEfectivo"));
        QVERIFY(efectivo);
        // Typed with a decimal comma: "150,50" must reach the till row, the closing and the
        // journal as the number 150.5.
        QTest::keyClicks(efectivo, QStringLiteral("150,50"));
        captura(QStringLiteral("09_abrir_caja_efectivo"));
        pulsar(caja->findChild<QPushButton *>(QStringLiteral("botonAbrir")));
        QTRY_VERIFY(!dialogoVisible(QStringLiteral("dialogoCaja")));
        Json filaCaja =
            qxtest::esperar(programa_->backend().single(Query("cajas").eq("empresa_id", empresa)));
        QCOMPARE(filaCaja["abierta"].get<bool>(), true);
        QCOMPARE(filaCaja["efectivo_inicial"].get<double>(), 150.5);
        QCOMPARE(filaCaja["operador_uid"].get<std::string>(), administrador);
        // This shift id links the records: the closing's caja_id and the cajaId of both journal
        // lines must equal it.
        const std::string turno = filaCaja["caja_session_id"].get<std::string>();
        QTRY_VERIFY(app().sesion().cajaState.value().abierta);

        // With the till open the card leads to the point of sale; Escape comes back.
        MainGrid *rejilla = pagina()->findChild<MainGrid *>();
        QVERIFY(rejilla);
        // The grid keeps its own knowledge of the till, null until it has some. Clicking before it
        // knows the till is open could bring the closed-till dialog up again.
        QTRY_VERIFY(rejilla->cajaConocida() && rejilla->cajaConocida()->abierta);
        pulsar(tpv);
        QTRY_COMPARE(ubicacion(), QString(qx::rutas::kVentasTpv));
        QVERIFY(qobject_cast<TpvScreen *>(pagina()));
        captura(QStringLiteral("10_tpv"));
        // Sent to the window and not to a chosen widget, so Qt's own delivery decides who receives
        // it, as with a real key press.
        QTest::keyClick(ventana().windowHandle(), Qt::Key_Escape);
        QTRY_COMPARE(ubicacion(), QString(qx::rutas::kInicio));
        // A depth of 1 shows that going back removed the point of sale instead of stacking another
        // home page.
        QCOMPARE(app().router().profundidad(), 1);

        // ---- close the till from the status strip
        QAbstractButton *chip = nullptr;
        QTRY_VERIFY((chip = pagina()->findChild<QAbstractButton *>(QStringLiteral("chipCaja"))));
        pulsar(chip);
        identificarseEnCaja(administrador, pin);
        captura(QStringLiteral("11_resumen_caja"));
        // Looked up again, because the earlier pointer belongs to the dialog that opened the till.
        caja = dialogoVisible(QStringLiteral("dialogoCaja"));
        pulsar(caja->findChild<QPushButton *>(QStringLiteral("botonCerrarCaja")));
        QDialog *confirmar = nullptr;
        QTRY_VERIFY((confirmar = dialogoVisible(QStringLiteral("confirmarCierre"))));
        pulsar(confirmar->findChild<QPushButton *>(QStringLiteral("botonSi")));
        // The closing's Z is offered in the print dialog, under its local-time file name;
        // cancelling it still ends the closing.
        QPrintDialog *imprimir = nullptr;
        QTRY_VERIFY((imprimir = dialogoVisible<QPrintDialog>(QStringLiteral("dialogoImpresion"))));
        // Read before the dialog is rejected, while its printer is certain to exist, and compared
        // further down once the closing row can be fetched.
        const QString trabajoZ = imprimir->printer()->docName();
        captura(QStringLiteral("12a_imprimir_cierre"));
        imprimir->reject();
        QTRY_VERIFY(!dialogoVisible(QStringLiteral("dialogoCaja")));
        filaCaja =
            qxtest::esperar(programa_->backend().single(Query("cajas").eq("empresa_id", empresa)));
        QCOMPARE(filaCaja["abierta"].get<bool>(), false);
        const Json cierres = qxtest::esperar(
            programa_->backend().select(Query("cierres").eq("empresa_id", empresa)));
        QCOMPARE(int(cierres.size()), 1);
        QCOMPARE(cierres[0]["caja_id"].get<std::string>(), turno);
        QCOMPARE(cierres[0]["efectivo_inicial"].get<double>(), 150.5);
        QCOMPARE(cierres[0]["cierre_nombre"].get<std::string>(), std::string("Administrador"));
        // The expected name is computed from the stored closing, so the check needs no clock of
        // its own. The next line pins the beginning of the text without relying on that same
        // function.
        QCOMPARE(trabajoZ, CierrePrinter::nombreArchivo(CierreCaja::fromRow(cierres[0])));
        QVERIFY(trabajoZ.startsWith(QStringLiteral("cierre_20")));
        captura(QStringLiteral("12_inicio_caja_cerrada"));

        // ---- both journal lines, on this principal device
        QList<Json> diario;
        // Each retry rereads the file into diario, which therefore holds exactly the two lines
        // once the wait succeeds. They stand in the order written: opening first, closing second.
        QTRY_COMPARE((diario = diarioDeCaja()).size(), 2);
        QCOMPARE(diario[0]["tipo"].get<std::string>(), std::string("apertura"));
        QCOMPARE(diario[0]["cajaId"].get<std::string>(), turno);
        QCOMPARE(diario[0]["efectivoInicial"].get<double>(), 150.5);
        QCOMPARE(diario[0]["operadorNombre"].get<std::string>(), std::string("Administrador"));
        QCOMPARE(diario[1]["tipo"].get<std::string>(), std::string("cierre"));
        QCOMPARE(diario[1]["cajaId"].get<std::string>(), turno);
        QCOMPARE(diario[1]["cierreNombre"].get<std::string>(), std::string("Administrador"));

        // The demo company has no VeriFactu setup: the hourly retry stays off.
        QVERIFY(app().servicios().observando());
        QVERIFY(!app().servicios().temporizadorVerifactu());
    }
};

QTEST_MAIN(TestPrimeraHora)
#include "sesion/router/rutas.h"
#include "support/textos_que_caben.h"
#include "support/ventana_colocada.h"
#include "test_galeria_primera_hora.moc"
