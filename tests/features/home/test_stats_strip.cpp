// The home screen's status strip on the embedded backend: which chip and texts it
// shows for the company's mode, the employee and the till row; what a tap on the chip
// opens; the options gate (straight in, administrator PIN, or refused when the route
// rules keep the employee out); the employee button; the last closing, read once; and
// the monthly period prompt.

#include "core/backend/sqlite/sqlite_backend.h"
#include "core/platform/clock.h"
#include "core/util/fechas.h"
#include "core/util/pin_almacenado.h"
#include "features/home/stats_strip.h"
#include "sesion/contexto_app.h"
#include "shared/services/alta_empresa.h"
#include "shared/widgets/monigote_widget.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_snack.h"
#include "support/entorno_app.h"
#include "support/soporte.h"
#include "test_stats_strip_entorno.h"

#include <QDialog>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <ctime>
#include <memory>
#include <optional>

using namespace qx;
using qx::strip::CajaChip;
using qx::strip::PeriodoChip;

using namespace qxtest;

// Runs the strip through Qt Test, where each _data method feeds rows to the test of the same name.
// A test generally builds its own Entorno, seeds rows, enters a company with entrar(), picks an
// employee with elegir(), and then calls strip() to get the widget. Taps are real mouse clicks,
// and their effects are read from e.registro (the recorded callbacks), the router's stack, the
// session values or the backend's rows. Where dates or durations matter, a FakeClock is installed
// before the Entorno, so it outlives it. Changes that arrive through the event loop are awaited
// with the QTRY macros, while "nothing happens" checks wait a fixed time first.
class TestStatsStrip : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        // Times are shown and compared in Spanish local time.
        qputenv("TZ", "Europe/Madrid");
        // The C runtime may have cached the old zone, so it has to read TZ again before a
        // conversion is made. The check below proves it worked: Madrid is one hour ahead of UTC on
        // 1 March, so 12:00 becomes 13:00.
        tzset();
        QCOMPARE(utc(2026, 3, 1, 12, 0).toLocalTime().time(), QTime(13, 0));
    }

    // ---------------------------------------------------------------- what it shows

    void chipYTextos_data() {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<int>("rol");
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<bool>("stripEstadoCaja");
        QTest::addColumn<bool>("abierta");
        QTest::addColumn<int>("minutos");   // since opening; -1: opening time unknown
        QTest::addColumn<QString>("chip");  // "caja", "periodo" or ""
        QTest::addColumn<QString>("linea1");
        QTest::addColumn<QString>("transcurrido");
        QTest::addColumn<QString>("linea2");
        QTest::addColumn<QString>("usuario");
        QTest::addColumn<QString>("rolTexto");

        const int admin = int(UserRole::admin), encargado = int(UserRole::encargado),
                  camarero = int(UserRole::camarero);
        // "Now" is 12:00 UTC on 10 March 2026, 13:00 in Madrid.
        QTest::newRow("caja cerrada") << "qxtpv" << admin << "Ana" << true << false << -1 << "caja"
                                      << "Cerrada"
                                      << ""
                                      << "Caja"
                                      << "Ana"
                                      << "admin";
        // 45 minutes before 13:00 in Madrid is 12:15. Under one hour the elapsed text has minutes
        // alone.
        QTest::newRow("abierta hace 45 min")
            << "qxtpv" << encargado << "Luis" << true << true << 45 << "caja"
            << "Abierta"
            << "45m"
            << "Caja · desde 12:15"
            << "Luis"
            << "encargado";
        // 125 minutes is 2 h 5 min, and the minutes are padded to two digits once hours are shown.
        // 13:00 less 125 minutes gives 10:55.
        QTest::newRow("abierta hace 2 h 5 min")
            << "qxtpv" << camarero << "Eva" << true << true << 125 << "caja"
            << "Abierta"
            << "2h 05m"
            << "Caja · desde 10:55"
            << "Eva"
            << "camarero";
        // The last value before the format changes to hours: 59 stays "59m", while
        // chipSigueALaCaja covers 61 as "1h 01m".
        QTest::newRow("abierta hace 59 min")
            << "qxtpv" << admin << "Ana" << true << true << 59 << "caja"
            << "Abierta"
            << "59m"
            << "Caja · desde 12:01"
            << "Ana"
            << "admin";
        // An open till without an opening time still reads "Abierta", but both parts that depend
        // on the time, the elapsed text and "desde", are left out.
        QTest::newRow("abierta sin hora")
            << "qxtpv" << admin << "Ana" << true << true << -1 << "caja"
            << "Abierta"
            << ""
            << "Caja"
            << "Ana"
            << "admin";
        // The button shows the first word of the name, so "María José" becomes "María".
        QTest::newRow("nombre de dos palabras")
            << "qxtpv" << admin << "María José" << true << false << -1 << "caja"
            << "Cerrada"
            << ""
            << "Caja"
            << "María"
            << "admin";
        // Role -1 goes through rolDe() as nobody picked. The button then falls back to "Usuario"
        // with an empty second line.
        QTest::newRow("nadie elegido") << "qxtpv" << -1 << "" << true << false << -1 << "caja"
                                       << "Cerrada"
                                       << ""
                                       << "Caja"
                                       << "Usuario"
                                       << "";
        // The till is open for 45 minutes here, so the chip's absence can come from the
        // configuration switch and not from the till's state.
        QTest::newRow("sin chip") << "qxtpv" << admin << "Ana" << false << true << 45 << ""
                                  << ""
                                  << ""
                                  << ""
                                  << "Ana"
                                  << "admin";
        // An invoicing office has no till to show, whatever its switch says.
        QTest::newRow("oficina sin caja")
            << "qxfacturacion" << camarero << "Eva" << true << true << 125 << ""
            << ""
            << ""
            << ""
            << "Eva"
            << "camarero";
        // In workshop mode the chip shows the closing period even though the till is open. The
        // same stripEstadoCaja switch governs it, as the next row shows.
        QTest::newRow("taller sin cierres")
            << "qxtaller" << admin << "Ana" << true << true << 45 << "periodo"
            << "Sin cierres"
            << ""
            << "Toca para ver resumen"
            << "Ana"
            << "admin";
        QTest::newRow("taller sin chip")
            << "qxtaller" << admin << "Ana" << false << false << -1 << ""
            << ""
            << ""
            << ""
            << "Ana"
            << "admin";
    }
    // Compares one row's texts with a strip built after the configuration, employee and till are
    // set. The button texts are compared without waiting, and the chip is checked according to its
    // kind.
    void chipYTextos() {
        QFETCH(QString, modo);
        QFETCH(int, rol);
        QFETCH(QString, nombre);
        QFETCH(bool, stripEstadoCaja);
        QFETCH(bool, abierta);
        QFETCH(int, minutos);
        QFETCH(QString, chip);
        QFETCH(QString, linea1);
        QFETCH(QString, transcurrido);
        QFETCH(QString, linea2);
        QFETCH(QString, usuario);
        QFETCH(QString, rolTexto);

        // Locals are destroyed in reverse order, so the Entorno and its strip are gone before the
        // clock is uninstalled.
        FakeClock reloj(utc(2026, 3, 10, 12, 0));
        Clock::Instalado instalado(&reloj);
        Entorno e;
        e.entrar(modo.toStdString());
        e.cambiarConfig([&](TenantConfig &c) { c.stripEstadoCaja = stripEstadoCaja; });
        e.elegir(rolDe(rol), nombre.toStdString());
        std::optional<QDateTime> desde;
        // A value of -1 leaves desde empty, which is how the unknown opening time reaches the till
        // row. For 45 the offset is -2700 seconds, giving 11:15 UTC.
        if (minutos >= 0) desde = reloj.now().addSecs(-60 * minutos);
        e.caja(abierta, desde);
        StatsStrip *s = e.strip();

        QCOMPARE(s->botonUsuario()->etiqueta(), usuario);
        QCOMPARE(s->botonUsuario()->subetiqueta(), rolTexto);
        QCOMPARE(s->botonOpciones()->etiqueta(), QStringLiteral("Opciones"));
        QCOMPARE(s->botonActualizaciones()->etiqueta(), QStringLiteral("Actualizaciones"));
        // The two accessors return null for a chip that is not in use, so these lines also prove
        // that the two chips never appear together in a row.
        QCOMPARE(s->chipCaja() != nullptr, chip == "caja");
        QCOMPARE(s->chipPeriodo() != nullptr, chip == "periodo");
        // The holder named "cajaChip" must exist in each row, even with no chip, because it is
        // dereferenced here. It is hidden and not removed, and it holds either kind of chip.
        QCOMPARE(s->findChild<QWidget *>("cajaChip")->isVisible(), !chip.isEmpty());
        if (chip == "caja") {
            CajaChip *c = s->chipCaja();
            // The till row reaches the chip through the event loop, so the first text is awaited.
            // Once it matches, the remaining values can be compared directly.
            QTRY_COMPARE(c->lineaPrincipal(), linea1);
            QCOMPARE(c->transcurrido(), transcurrido);
            QCOMPARE(c->lineaSecundaria(), linea2);
            // The refresh timer exists for the elapsed time, so it runs while the till is open and
            // stops when it is closed. It also runs for an open till whose opening time is
            // unknown.
            QCOMPARE(c->refresco()->isActive(), abierta);
            QCOMPARE(c->refresco()->interval(), 30000);
        } else if (chip == "periodo") {
            // Waiting for the load flag, and not for the text, makes sure the texts are compared
            // after the query has ended.
            QTRY_VERIFY(s->ultimoCierreCargado());
            QCOMPARE(s->chipPeriodo()->lineaPrincipal(), linea1);
            QCOMPARE(s->chipPeriodo()->lineaSecundaria(), linea2);
        }
    }

    // The chip follows the till row as it changes, and the stream's failure shows the
    // closed till; the elapsed time moves with the clock.
    void chipSigueALaCaja() {
        FakeClock reloj(utc(2026, 3, 10, 12, 0));
        Clock::Instalado instalado(&reloj);
        Entorno e;
        e.entrar();
        e.elegir(UserRole::admin);
        StatsStrip *s = e.strip();
        CajaChip *c = s->chipCaja();
        QVERIFY(c);
        QCOMPARE(c->lineaPrincipal(), QStringLiteral("Cerrada"));
        QVERIFY(!c->refresco()->isActive());

        // Opening at the clock's current time makes the starting elapsed text exactly "0m".
        e.caja(true, reloj.now());
        QTRY_COMPARE(c->lineaPrincipal(), QStringLiteral("Abierta"));
        QVERIFY(c->refresco()->isActive());
        QCOMPARE(c->transcurrido(), QStringLiteral("0m"));
        // The value is read right after the fake clock moves, with no wait for the 30-second
        // refresh. transcurrido() therefore has to work from the clock when called and not from a
        // text kept since the last redraw.
        reloj.avanzar(std::chrono::minutes(61));
        QCOMPARE(c->transcurrido(), QStringLiteral("1h 01m"));
        QCOMPARE(s->chipCaja(), c);  // the same chip, redrawn

        e.caja(false);
        QTRY_COMPARE(c->lineaPrincipal(), QStringLiteral("Cerrada"));
        QVERIFY(!c->refresco()->isActive());
        QCOMPARE(c->transcurrido(), QString());

        // The till is opened again first, so that the failure below has an open state to replace.
        // From an already closed chip the check would prove nothing.
        e.caja(true, reloj.now());
        QTRY_VERIFY(c->refresco()->isActive());
        // The state carries an error and no CajaState. The chip is compared on the next line
        // without waiting, so it must react to the assignment itself.
        e.flujos->caja.estado =
            EstadoFlujo<CajaState>{false, std::nullopt, std::string("Sin conexión")};
        QCOMPARE(c->lineaPrincipal(), QStringLiteral("Cerrada"));
        QVERIFY(!c->refresco()->isActive());
    }

    // The tap opens or closes according to the till the chip shows at that moment.
    void tocarChipCaja_data() {
        QTest::addColumn<bool>("abierta");
        QTest::addColumn<QString>("llamada");
        QTest::newRow("cerrada: abrir") << false << "abrir caja";
        QTest::newRow("abierta: cerrar") << true << "cerrar caja";
    }
    // Clicks the chip once for a till in the given state and checks which callback ran. For an
    // open till it also checks that the callback received that very till session.
    void tocarChipCaja() {
        QFETCH(bool, abierta);
        QFETCH(QString, llamada);
        Entorno e;
        e.entrar();
        e.elegir(UserRole::encargado);
        const std::string turno = "7d1f6a52-3b7e-4a59-9c1e-0f2a3b4c5d6e";
        e.caja(abierta, QDateTime::currentDateTimeUtc().addSecs(-600), turno);
        StatsStrip *s = e.strip();
        // The tap acts on the till held by the chip, so the click has to wait until the chip has
        // the seeded row. An earlier click on an open till could still take the "abrir caja" path.
        QTRY_COMPARE(s->chipCaja()->caja().abierta, abierta);
        QTRY_VERIFY(s->chipCaja()->isVisible());
        QTest::mouseClick(s->chipCaja(), Qt::LeftButton);
        QCOMPARE(e.registro.llamadas, QStringList{llamada});
        if (abierta) {
            // QVERIFY leaves the test when no till was recorded, which keeps the next line from
            // dereferencing an empty value.
            QVERIFY(e.registro.caja);
            QCOMPARE(e.registro.caja->cajaSessionId, std::optional<std::string>(turno));
        }
    }

    // ---------------------------------------------------------------- options gate

    // An administrator goes straight in (the unlock is given with it); a manager or a
    // waiter is asked for the administrator PIN; a clock-in employee or nobody picked
    // would be sent away by the route rules whatever the PIN, so the strip says so.
    void opcionesSegunRol_data() {
        QTest::addColumn<int>("rol");
        QTest::addColumn<int>("resultado");  // 0 goes in, 1 PIN pad, 2 notice
        QTest::newRow("admin") << int(UserRole::admin) << 0;
        QTest::newRow("encargado") << int(UserRole::encargado) << 1;
        QTest::newRow("camarero") << int(UserRole::camarero) << 1;
        QTest::newRow("fichaje") << int(UserRole::fichaje) << 2;
        QTest::newRow("nadie elegido") << -1 << 2;
    }
    // Taps the options button for one role and checks three things together: the PIN dialog, the
    // router's stack and the notice. This way a role cannot get two outcomes at once.
    void opcionesSegunRol() {
        QFETCH(int, rol);
        QFETCH(int, resultado);
        Entorno e;
        e.entrar();
        e.elegir(rolDe(rol));
        e.cambiarConfig([](TenantConfig &c) { c.pinAdmin = qxtest::pinGuardado("2468"); });
        e.router->go(QString(qx::rutas::kInicio));
        // The stack is read back instead of written as a literal, so the comparison does not
        // assume where go() leaves each role.
        const QStringList antes = e.router->pilaUbicaciones();
        StatsStrip *s = e.strip();
        QTest::mouseClick(s->botonOpciones(), Qt::LeftButton);
        // Several of the checks below expect that nothing happened. The wait gives an unwanted
        // dialog or page change time to appear.
        QTest::qWait(20);
        QCOMPARE(bool(e.dialogoPin()), resultado == 1);
        if (resultado == 0) {
            QCOMPARE(e.router->pilaUbicaciones(), antes + QStringList{"/opciones"});
            QVERIFY(e.sesion->opcionesDesbloqueadas.value());
            QCOMPARE(e.aviso(), QString());
        } else {
            // This covers the PIN pad as well as the refusal: showing the pad neither changes the
            // page nor unlocks the options.
            QCOMPARE(e.router->pilaUbicaciones(), antes);
            QVERIFY(!e.sesion->opcionesDesbloqueadas.value());
            QCOMPARE(e.aviso(),
                     resultado == 2 ? StatsStrip::textoOpcionesNoPermitidas() : QString());
        }
        // Dismisses the pad without a PIN, so the case does not end with a dialog open.
        if (QDialog *d = e.dialogoPin()) d->reject();
    }

    // While the rules let a manager through (the device lookup has not ended), the
    // manager gets the PIN pad sized by the stored PIN; a right PIN opens the options
    // on top of the page and a PIN still in plain digits is stored hashed from then on.
    void pinAdministrador_data() {
        QTest::addColumn<QString>("pinConfig");  // "" : none, the default applies
        QTest::addColumn<bool>("cifrado");
        QTest::addColumn<int>("longitud");
        QTest::addColumn<QString>("tecleado");
        QTest::addColumn<bool>("correcto");
        QTest::newRow("en claro, correcto") << "1234" << false << 4 << "1234" << true;
        QTest::newRow("en claro, incorrecto") << "1234" << false << 4 << "4321" << false;
        // A hash has no visible digits to count, yet the pad must show 5 dots, so the length has
        // to be recoverable from the stored form.
        QTest::newRow("cifrado de 5") << "54321" << true << 5 << "54321" << true;
        QTest::newRow("cifrado, incorrecto") << "54321" << true << 5 << "54320" << false;
        // The pad stops at 6 digits. A stored plain PIN of 8 can therefore never be typed in full,
        // and its first six digits must not be accepted as a match.
        QTest::newRow("8 cifras: 6 puntos") << "12345678" << false << 6 << "123456" << false;
        // The pad never goes below 4 digits, so a stored "123" cannot be matched: "1230" has one
        // digit too many and must be refused.
        QTest::newRow("3 cifras: 4 puntos") << "123" << false << 4 << "1230" << false;
    }
    // Opens the pad as a manager, types the row's digits and follows both outcomes down to the
    // stored row. The typed PIN has as many digits as the pad in each row, so no key is sent after
    // the one that completes it.
    void pinAdministrador() {
        QFETCH(QString, pinConfig);
        QFETCH(bool, cifrado);
        QFETCH(int, longitud);
        QFETCH(QString, tecleado);
        QFETCH(bool, correcto);

        Entorno e;
        e.entrar("qxtpv", false);
        e.elegir(UserRole::encargado);
        const std::string almacenado =
            cifrado ? qxtest::pinGuardado(pinConfig.toStdString()) : pinConfig.toStdString();
        // The PIN is written both to the company's config row and to the session. The pad works
        // with the session's value, and the row gives the later checks a known starting point. An
        // empty PIN is written as null.
        Json columna = Json::object();
        columna["pin_admin"] = almacenado.empty() ? Json(nullptr) : Json(almacenado);
        e.backend->actualizar(Query("config").eq("empresa_id", e.empresa.empresaId), columna,
                              false);
        e.cambiarConfig([&](TenantConfig &c) { c.pinAdmin = almacenado; });
        e.router->go(QString(qx::rutas::kInicio));
        StatsStrip *s = e.strip();

        QTest::mouseClick(s->botonOpciones(), Qt::LeftButton);
        QDialog *dialogo = e.dialogoPin();
        QVERIFY(dialogo);
        QTRY_VERIFY(dialogo->isVisible());
        auto *pad = dialogo->findChild<PinEntryWidget *>();
        QCOMPARE(pad->longitud(), longitud);
        QStringList textos;
        for (auto *l : dialogo->findChildren<QLabel *>()) textos << l->text();
        QVERIFY(textos.contains("Acceso administrador"));
        QVERIFY(textos.contains("Introduce el PIN de administrador"));
        auto *figura = dialogo->findChild<MonigoteWidget *>();
        QVERIFY(figura);
        QCOMPARE(figura->size(), QSize(64, 64));

        // The Qt key codes for digits are consecutive, so Key_0 plus the digit gives the key: '5'
        // becomes Key_5. The events go to the dialog's window and not to the pad, so the pad has
        // to receive them without being clicked first.
        for (QChar d : tecleado)
            QTest::keyClick(dialogo->windowHandle(), Qt::Key(Qt::Key_0 + d.digitValue()));
        if (correcto) {
            // The dialog closes itself once the PIN is accepted, so it is looked up again through
            // e.dialogoPin(). The dialogo pointer must not be used from here on.
            QTRY_VERIFY(!e.dialogoPin());
            QCOMPARE(e.router->pilaUbicaciones(), (QStringList{"/", "/opciones"}));
            const Json fila =
                e.backend->seleccionar(Query("config").eq("empresa_id", e.empresa.empresaId)).at(0);
            const std::string guardado = fila["pin_admin"].get<std::string>();
            QVERIFY(!esPinEnClaro(guardado));
            // The hash is checked with verificarPin() against the typed digits instead of being
            // compared with an expected string.
            QVERIFY(verificarPin(guardado, tecleado.toStdString()).correcto);
            if (cifrado) QCOMPARE(guardado, almacenado);  // already hashed: not written again
            // Session and row must end up equal. Otherwise the next entry would check the PIN
            // against a different value from the stored one.
            QCOMPARE(e.sesion->tenantConfig.value().pinAdmin, guardado);
        } else {
            if (tecleado.size() == longitud) QTRY_VERIFY(pad->hayError());
            // Waiting 50 ms beyond the pad's own verification delay lets a late acceptance show up
            // before the checks that the dialog and the page are unchanged.
            QTest::qWait(PinEntryWidget::esperaVerificacionMs + 50);
            QVERIFY(dialogo->isVisible());
            QCOMPARE(e.router->pilaUbicaciones(), QStringList{"/"});
            const Json fila =
                e.backend->seleccionar(Query("config").eq("empresa_id", e.empresa.empresaId)).at(0);
            // A wrong PIN must leave the row exactly as it was, so a plain PIN is not converted to
            // a hash by a failed attempt.
            QVERIFY(fila["pin_admin"] == columna["pin_admin"]);
            dialogo->reject();
        }
    }

    // A plain PIN that matched but could not be stored hashed still lets the
    // administrator in; the session keeps the plain PIN so the next entry tries again.
    void pinEnClaroSinGuardar() {
        Entorno e;
        e.entrar("qxtpv", false);
        e.elegir(UserRole::camarero);
        e.cambiarConfig([](TenantConfig &c) { c.pinAdmin = "1357"; });
        e.router->go(QString(qx::rutas::kInicio));
        StatsStrip *s = e.strip();
        // Only one failure is armed, and it is spent by the next call on "config". It is set after
        // the setup and just before the tap, so that it hits the attempt to store the hash.
        e.backend->fallos().fallarSiguientes("config", 1);
        QTest::mouseClick(s->botonOpciones(), Qt::LeftButton);
        QDialog *dialogo = e.dialogoPin();
        QVERIFY(dialogo);
        QTRY_VERIFY(dialogo->isVisible());
        for (Qt::Key k : {Qt::Key_1, Qt::Key_3, Qt::Key_5, Qt::Key_7})
            QTest::keyClick(dialogo->windowHandle(), k);
        QTRY_VERIFY(!e.dialogoPin());
        QCOMPARE(e.router->ubicacion(), QString(qx::rutas::kOpciones));
        QCOMPARE(e.sesion->tenantConfig.value().pinAdmin, std::string("1357"));
    }

    // ---------------------------------------------------------------- other buttons

    // "Usuario" lets the employee go and replaces the pages with the employee list,
    // also while the rules would not send it there by themselves.
    void usuarioVuelveALaSeleccion() {
        Entorno e;
        e.entrar("qxtpv", false);
        e.elegir(UserRole::admin);
        e.router->go(QString(qx::rutas::kInicio));
        // With a second page on the stack, the single entry expected at the end proves that both
        // pages were replaced and not merely covered.
        e.router->push(QString(qx::rutas::kInformes));
        StatsStrip *s = e.strip();
        QTest::mouseClick(s->botonUsuario(), Qt::LeftButton);
        QVERIFY(!e.sesion->usuarioActivo.value());
        QCOMPARE(e.router->pilaUbicaciones(), QStringList{"/seleccion-usuario"});
    }

    // The tap goes to the updates callback exactly once. A waiter is used, so the button needs
    // neither an administrator nor a PIN.
    void actualizacionesForzadas() {
        Entorno e;
        e.entrar();
        e.elegir(UserRole::camarero);
        StatsStrip *s = e.strip();
        QTest::mouseClick(s->botonActualizaciones(), Qt::LeftButton);
        QCOMPARE(e.registro.llamadas, QStringList{"actualizaciones"});
    }

    // ---------------------------------------------------------------- workshop

    // The newest closing of the company, of any kind; rows without a closing time and
    // other companies' closings do not count; a failed query counts as none, silently.
    // It is read once however often the strip is redrawn, and a tap on the chip opens
    // the summary from it.
    void ultimoCierre_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<QString>("linea1");
        QTest::addColumn<QString>("linea2");
        QTest::newRow("sin cierres") << "ninguno"
                                     << "Sin cierres"
                                     << "Toca para ver resumen";
        QTest::newRow("el más reciente") << "varios"
                                         << "Último cierre: 05/03/26"
                                         << "Periodo · desde 05/03/26";
        QTest::newRow("sin hora no tapa") << "nulo"
                                          << "Último cierre: 02/03/26"
                                          << "Periodo · desde 02/03/26";
        QTest::newRow("solo sin hora") << "solo nulo"
                                       << "Sin cierres"
                                       << "Toca para ver resumen";
        QTest::newRow("fallo") << "fallo"
                               << "Sin cierres"
                               << "Toca para ver resumen";
    }
    // Seeds the closings for one case, builds the strip and checks its texts, the number of
    // queries and what the tap passes on. The clock stands on the 10th, so the monthly notice does
    // not add a call to the recorded list.
    void ultimoCierre() {
        QFETCH(QString, caso);
        QFETCH(QString, linea1);
        QFETCH(QString, linea2);
        FakeClock reloj(utc(2026, 3, 10, 12, 0));
        Clock::Instalado instalado(&reloj);
        Entorno e;
        const std::string otra =
            crearEmpresa(*e.backend, "otro@taller.es", "secreto123", "Otro").empresaId;
        const std::string mia = e.empresa.empresaId;
        // The newest own closing is neither the first nor the last inserted, so insertion order
        // cannot give the right answer by chance. The other company's closing on 9 March is later
        // still and would show as 09/03/26 if the query did not filter by company.
        if (caso == "varios") {
            e.cierre(mia, utc(2026, 2, 27, 18, 0), "periodo_taller");
            e.cierre(mia, utc(2026, 3, 5, 22, 30));  // 23:30 in Madrid, still the 5th
            e.cierre(mia, utc(2026, 3, 1, 9, 0));
            e.cierre(otra, utc(2026, 3, 9, 9, 0));
        } else if (caso == "nulo") {
            // The row without a time is inserted next to a dated one. If it were sorted as the
            // newest it would hide 2 March and the chip would say "Sin cierres".
            e.cierre(mia, utc(2026, 3, 2, 9, 0));
            e.cierre(mia, std::nullopt);
        } else if (caso == "solo nulo") {
            e.cierre(mia, std::nullopt);
        } else if (caso == "fallo") {
            // A valid closing is stored before the failure is armed, so "Sin cierres" can only
            // come from the failed query and not from an empty table.
            e.cierre(mia, utc(2026, 3, 2, 9, 0));
            e.backend->fallos().fallarSiguientes("cierres", 1);
        }
        e.entrar("qxtaller");
        e.elegir(UserRole::encargado);
        // Seeding has already touched "cierres", so the count starts here and the later check
        // measures the difference.
        const int antes = e.backend->fallos().llamadas("cierres");
        StatsStrip *s = e.strip();
        QTRY_VERIFY(s->ultimoCierreCargado());
        QCOMPARE(s->chipPeriodo()->lineaPrincipal(), linea1);
        QCOMPARE(s->chipPeriodo()->lineaSecundaria(), linea2);
        QCOMPARE(e.aviso(), QString());

        // Employee, configuration and till all change, each a reason to redraw. The query count
        // must still be 1 afterwards, and in the "fallo" case this means that a failed read is not
        // retried either.
        e.elegir(UserRole::admin);
        e.cambiarConfig([](TenantConfig &c) { c.nombreEmpresa = "Taller Ana SL"; });
        e.caja(true, reloj.now());
        QTest::qWait(20);
        QCOMPARE(e.backend->fallos().llamadas("cierres") - antes, 1);

        QTest::mouseClick(s->chipPeriodo(), Qt::LeftButton);
        QCOMPARE(e.registro.llamadas, QStringList{"resumen"});
        QCOMPARE(e.registro.empresa, mia);
        // The summary starts from the strip's own value, whether that is a date or no closing at
        // all.
        QCOMPARE(e.registro.inicio, s->ultimoCierre());
    }

    // A period recorded from the summary is the strip's last closing at once: the next
    // summary starts there, so the same tickets cannot be closed twice.
    void periodoCerradoEsElUltimoCierre() {
        FakeClock reloj(utc(2026, 3, 10, 12, 0));
        Clock::Instalado instalado(&reloj);
        Entorno e;
        e.cierre(e.empresa.empresaId, utc(2026, 3, 2, 9, 0));
        e.entrar("qxtaller");
        e.elegir(UserRole::admin);
        StatsStrip *s = e.strip();
        QTRY_VERIFY(s->ultimoCierreCargado());

        QTest::mouseClick(s->chipPeriodo(), Qt::LeftButton);
        QCOMPARE(e.registro.inicio, std::optional<QDateTime>(utc(2026, 3, 2, 9, 0).toLocalTime()));
        // The strip hands the summary a callback for reporting a recorded period. It is checked
        // before the call because calling an empty std::function would throw.
        QVERIFY(e.registro.alCerrar);
        // Calling it directly plays the part of the summary. No closing row is added to the
        // backend, so the new date on the chip comes from the callback and not from a second read.
        e.registro.alCerrar(utc(2026, 3, 10, 11, 59));
        QCOMPARE(s->chipPeriodo()->lineaPrincipal(), QStringLiteral("Último cierre: 10/03/26"));

        QTest::mouseClick(s->chipPeriodo(), Qt::LeftButton);
        QCOMPARE(e.registro.llamadas, (QStringList{"resumen", "resumen"}));
        QCOMPARE(e.registro.inicio,
                 std::optional<QDateTime>(utc(2026, 3, 10, 11, 59).toLocalTime()));
    }

    // On the 1st of the month (local date) a manager or administrator whose company
    // has no closing yet this month gets the summary once, as the monthly notice.
    void avisoMensual_data() {
        QTest::addColumn<QDateTime>("ahora");
        QTest::addColumn<QString>("modo");
        QTest::addColumn<int>("rol");
        QTest::addColumn<QDateTime>("cierre");  // invalid: no closing
        QTest::addColumn<bool>("aviso");
        QTest::addColumn<int>("despues");  // notices once a manager is picked and the strip redrawn
        const int admin = int(UserRole::admin), encargado = int(UserRole::encargado),
                  camarero = int(UserRole::camarero);
        // 10:00 UTC is 11:00 in Madrid, so this is the 1st in both zones. The rows that test the
        // local date use 23:30 UTC instead.
        const QDateTime dia1 = utc(2026, 3, 1, 10, 0);
        const QDateTime febrero = utc(2026, 2, 20, 10, 0);
        QTest::newRow("admin, cierre del mes pasado")
            << dia1 << "qxtaller" << admin << febrero << true << 1;
        QTest::newRow("encargado") << dia1 << "qxtaller" << encargado << febrero << true << 1;
        QTest::newRow("nadie elegido cuenta como admin")
            << dia1 << "qxtaller" << -1 << febrero << true << 1;
        QTest::newRow("sin cierres") << dia1 << "qxtaller" << admin << QDateTime() << true << 1;
        // The decision runs again on later redraws: a manager picked afterwards gets it.
        QTest::newRow("camarero") << dia1 << "qxtaller" << camarero << febrero << false << 1;
        QTest::newRow("fichaje") << dia1 << "qxtaller" << int(UserRole::fichaje) << QDateTime()
                                 << false << 1;
        QTest::newRow("día 2") << utc(2026, 3, 2, 10, 0) << "qxtaller" << admin << febrero << false
                               << 0;
        QTest::newRow("ya cerrado este mes")
            << utc(2026, 3, 1, 18, 0) << "qxtaller" << admin << utc(2026, 3, 1, 8, 0) << false << 0;
        // 23:30 UTC on 28 February is 00:30 on 1 March in Madrid. The closing belongs to March and
        // suppresses the notice.
        QTest::newRow("cierre de este mes solo en hora local")
            << dia1 << "qxtaller" << admin << utc(2026, 2, 28, 23, 30) << false << 0;
        // The same shift applied to "now": it is still February in UTC but already the 1st in
        // Madrid, so the notice is due.
        QTest::newRow("día 1 solo en hora local")
            << utc(2026, 2, 28, 23, 30) << "qxtaller" << admin << febrero << true << 1;
        // Comparing the month number alone would take March 2025 for the current month and drop
        // the notice, so the year has to be compared too.
        QTest::newRow("mismo mes de otro año")
            << dia1 << "qxtaller" << admin << utc(2025, 3, 15, 10, 0) << true << 1;
        QTest::newRow("fuera del modo taller") << dia1 << "qxtpv" << admin << febrero << false << 0;
    }
    // Checks the notice twice: after the strip is first built, and again after two more employee
    // changes and a configuration change. A camarero row goes from 0 to 1, an admin row stays at
    // 1, and "día 2" stays at 0.
    void avisoMensual() {
        QFETCH(QDateTime, ahora);
        QFETCH(QString, modo);
        QFETCH(int, rol);
        QFETCH(QDateTime, cierre);
        QFETCH(bool, aviso);
        QFETCH(int, despues);
        FakeClock reloj(ahora);
        Clock::Instalado instalado(&reloj);
        Entorno e;
        if (cierre.isValid()) e.cierre(e.empresa.empresaId, cierre);
        e.entrar(modo.toStdString());
        e.elegir(rolDe(rol));
        StatsStrip *s = e.strip();
        QVERIFY(!e.registro.llamadas.contains(
            "aviso mensual"));  // after the frame, not during the build
        if (modo == "qxtaller") QTRY_VERIFY(s->ultimoCierreCargado());
        // Runs after the last closing has loaded, since the decision depends on it. The fixed wait
        // leaves time for the deferred notice, or for an unwanted one, to be recorded.
        QTest::qWait(30);
        QCOMPARE(e.registro.llamadas, aviso ? QStringList{"aviso mensual"} : QStringList{});
        if (aviso) {
            QCOMPARE(e.registro.empresa, e.empresa.empresaId);
            // A company without closings gets the notice with no start date, so the value is
            // dereferenced only when a closing was seeded.
            QCOMPARE(e.registro.inicio.has_value(), cierre.isValid());
            if (cierre.isValid()) QCOMPARE(*e.registro.inicio, cierre);
        }
        // Later redraws never give a second notice.
        e.elegir(UserRole::encargado);
        e.cambiarConfig([](TenantConfig &c) { c.nombreEmpresa = "Otro nombre"; });
        e.elegir(UserRole::admin, "Ana");
        QTest::qWait(30);
        QCOMPARE(e.registro.llamadas.count("aviso mensual"), despues);
    }
};

// Supplies main() with the application object that widgets need. Because the Q_OBJECT class lives
// in a .cpp, moc's output has to be included at the end of this same file, under the file's own
// base name.
QTEST_MAIN(TestStatsStrip)
#include "sesion/router/rutas.h"
#include "test_stats_strip.moc"
