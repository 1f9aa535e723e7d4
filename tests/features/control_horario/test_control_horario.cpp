// The time clock through the real composition: two employees clock in and out and their
// periods land in the report with their hours; wrong PINs are told, logged and slowed
// down; an employee without a PIN needs the administrator's; the report asks for the
// administrator PIN and exports its rows.

#include "core/platform/impresoras.h"
#include "core/util/fechas.h"
#include "features/control_horario/control_horario_screen.h"
#include "features/control_horario/entorno_horario.h"
#include "features/control_horario/informes_horario_screen.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_snack.h"
#include "support/avisos.h"
#include "support/dialogo_abierto.h"
#include "support/reloj_instalado.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>

#include <ctime>

using namespace qxtest;
using qx::ControlHorarioScreen;
using qx::DialogFichaje;
using qx::InformesHorarioScreen;
using qx::Json;

namespace {

// Dereferences the parsed value directly, so it is meant for literals known to be valid ISO dates.
QDateTime utc(const char *iso) { return *qx::leerFechaIso(iso); }

// Taps `empleado`'s card, types `pin` and presses the main button.
DialogFichaje *fichar(EntornoHorario &e, const std::string &empleado, const QString &pin) {
    // Returns null when the time clock is not the current page or no dialog turns up. Otherwise it
    // returns straight after confirming, without waiting for the outcome: the caller polls for the
    // dialog to close or for its error text.
    auto *s = e.pantalla<ControlHorarioScreen>();
    if (!s) return nullptr;
    for (auto *t : s->tarjetas())
        if (t->empleado().id == empleado) QTest::mouseClick(t, Qt::LeftButton);
    DialogFichaje *d = nullptr;
    // Polls up to 100 times with 10 ms between tries, about a second in all. The search goes by
    // dialog type alone, so callers let an earlier dialog close before they clock someone else.
    for (int i = 0; i < 100 && !(d = qxtest::dialogoAbierto<qx::DialogFichaje>()); ++i)
        QTest::qWait(10);
    if (!d) return nullptr;
    for (QChar c : pin) d->tecla(QString(c));
    d->confirmar();
    return d;
}

// An employee without a card gives an empty string, which fails the comparison with any expected
// state. The time clock must be the current page.
QString estadoTarjeta(EntornoHorario &e, const std::string &empleado) {
    for (auto *t : e.pantalla<ControlHorarioScreen>()->tarjetas())
        if (t->empleado().id == empleado) return t->estado();
    return {};
}

}  // namespace

// Qt Test runs `init` before and `cleanup` after each test slot, so every test gets its own
// environment and a clock set back to the same instant.
class TestControlHorario : public QObject {
    Q_OBJECT

    std::unique_ptr<EntornoHorario> e_;
    std::unique_ptr<RelojInstalado> reloj_;

    // Waiting for three cards, one for each employee of the environment, matters because `fichar`
    // looks through the cards just once and does not retry.
    void abrir() {
        e_->app->router().go(QString(qx::rutas::kControlHorario));
        QTRY_VERIFY(e_->pantalla<ControlHorarioScreen>());
        QTRY_COMPARE(e_->pantalla<ControlHorarioScreen>()->tarjetas().size(), 3);
    }

private Q_SLOTS:
    void init() {
        // The clock is installed before the environment is built, so whatever reads the time
        // during set-up already sees this instant. 07:00 UTC in June is 09:00 in Madrid.
        reloj_ = std::make_unique<RelojInstalado>(utc("2025-06-10T07:00:00Z"));
        e_ = std::make_unique<EntornoHorario>();
    }
    void cleanup() {
        // The environment goes before the clock it was built under. Left to member destruction the
        // order would be the reverse, because `reloj_` is declared last.
        e_.reset();
        reloj_.reset();
    }

    void dosEmpleadosEntranYSalen() {
        abrir();
        QCOMPARE(estadoTarjeta(*e_, kLuis), QStringLiteral("Fuera"));
        auto *d = fichar(*e_, kLuis, QStringLiteral("1357"));
        QVERIFY(d);
        // Asked before waiting for the dialog to close, as the pointer is not used once it has
        // gone. The same button clocks in or out depending on the employee's current state.
        QVERIFY(!d->esSalida());
        QTRY_VERIFY(!qxtest::dialogoAbierto<qx::DialogFichaje>());
        QTRY_COMPARE(estadoTarjeta(*e_, kLuis), QStringLiteral("Trabajando"));
        reloj_->avanzar(std::chrono::minutes(30));
        QVERIFY(fichar(*e_, kEva, QStringLiteral("975310")));
        QTRY_VERIFY(!qxtest::dialogoAbierto<qx::DialogFichaje>());
        QTRY_COMPARE(estadoTarjeta(*e_, kEva), QStringLiteral("Trabajando"));
        // Eva enters 30 minutes after Luis, at 07:30 UTC. While she is at work the start of her
        // shift is kept in her own employee row.
        QVERIFY(e_->empleado(kEva).at("fichado_desde") == Json("2025-06-10T07:30:00.000Z"));

        reloj_->avanzar(std::chrono::minutes(7 * 60 + 5));  // 14:35 UTC
        d = fichar(*e_, kLuis, QStringLiteral("1357"));
        QVERIFY(d && d->esSalida());
        QTRY_VERIFY(!qxtest::dialogoAbierto<qx::DialogFichaje>());
        reloj_->avanzar(std::chrono::minutes(10));  // 14:45 UTC
        QVERIFY(fichar(*e_, kEva, QStringLiteral("975310")));
        QTRY_VERIFY(!qxtest::dialogoAbierto<qx::DialogFichaje>());
        QTRY_COMPARE(estadoTarjeta(*e_, kEva), QStringLiteral("Fuera"));
        QCOMPARE(estadoTarjeta(*e_, kLuis), QStringLiteral("Fuera"));

        // Sorted by entry time, so Luis (07:00) is row 0 and Eva (07:30) is row 1 in the checks
        // below.
        const Json filas = e_->backend->seleccionar(qx::Query("fichajes").orderBy("entrada"));
        QCOMPARE(filas.size(), std::size_t(2));
        QVERIFY(filas.at(0).at("empleado_nombre") == Json("Luis Pérez"));
        QVERIFY(filas.at(0).at("entrada") == Json("2025-06-10T07:00:00.000Z"));
        QVERIFY(filas.at(0).at("salida") == Json("2025-06-10T14:35:00.000Z"));
        QVERIFY(filas.at(1).at("empleado_nombre") == Json("Eva"));
        QVERIFY(filas.at(1).at("salida") == Json("2025-06-10T14:45:00.000Z"));
        // Clocking out also resets the employee row: the flag drops and the start time goes back
        // to null.
        for (const std::string &id : {kLuis, kEva}) {
            QVERIFY(e_->empleado(id).at("fichado") == Json(false));
            QVERIFY(e_->empleado(id).at("fichado_desde").is_null());
        }

        // The report, behind the administrator PIN: both periods with their hours.
        QTest::mouseClick(e_->pagina()->findChild<QPushButton *>(QStringLiteral("botonInformes")),
                          Qt::LeftButton);
        QTRY_VERIFY(e_->pantalla<InformesHorarioScreen>());
        auto *inf = e_->pantalla<InformesHorarioScreen>();
        QVERIFY(!inf->acceso());
        // No confirm call here, unlike in the clocking dialog: this pad judges the PIN once its
        // digits are in. The error is awaited before the right PIN is typed, so the two entries do
        // not mix.
        for (QChar c : QStringLiteral("1111")) inf->pad()->tecla(QString(c));
        QTRY_VERIFY(inf->pad()->hayError());
        QVERIFY(!inf->acceso());
        for (QChar c : QString::fromLatin1(kPinAdmin)) inf->pad()->tecla(QString(c));
        QTRY_VERIFY(inf->acceso());
        QTRY_COMPARE(inf->filas().size(), std::size_t(2));
        QTRY_VERIFY(!inf->cargando());
        // Luis, 07:00 to 14:35, makes 7h 35m; Eva, 07:30 to 14:45, makes 7h 15m; together 14h 50m.
        QCOMPARE(inf->textoResumen(), QStringLiteral("Eva: 7h 15m  ·  Luis Pérez: 7h 35m"));
        QCOMPARE(inf->textoTotal(), QStringLiteral("Total: 14h 50m"));
        // The later entry comes first, so this is Eva's row. Times are shown in Madrid time, two
        // hours ahead of UTC in June: 07:30 becomes 09:30 and 14:45 becomes 16:45.
        QCOMPARE(inf->textosFilas().first(), QStringLiteral("mar 10 jun|Eva|09:30 → 16:45|7h 15m"));
        // Sara has a chip although she has no periods, and the chips carry first names alone,
        // where the summary has the full name.
        QCOMPARE(inf->chipsEmpleados(), (QStringList{"Todos", "Luis", "Eva", "Sara"}));

        inf->elegirEmpleado(kLuis);
        QTRY_COMPARE(inf->filas().size(), std::size_t(1));
        // No value removes the employee filter, so both periods must be back in the week view.
        inf->elegirEmpleado(std::nullopt);
        inf->elegirPeriodo(qx::PeriodoHorario::semana);
        QTRY_VERIFY(!inf->cargando());
        QCOMPARE(inf->filas().size(), std::size_t(2));
        // 10 June 2025 is a Tuesday, so its week runs from Monday 9 to Sunday 15.
        QCOMPARE(inf->textoRango(), QStringLiteral("9 jun – 15 jun"));

        // By default the user's documents folder (the test's own, see lanzador_pruebas.h).
        QVERIFY2(inf->carpetaExportacion().startsWith(
                     QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)),
                 qPrintable(inf->carpetaExportacion()));
        const QString carpeta = carpetaTemporal();
        inf->setCarpetaExportacion(carpeta);
        QStringList abiertas;
        bool hayPrograma = true;
        // Stands in for the system's folder opener: it records the path asked for and answers
        // whether a program was found. `hayPrograma` is captured by reference, so changing it
        // later changes the answer. The previous opener is kept to be put back at the end.
        const qx::AbridorCarpetas antes = qx::instalarAbridorCarpetas([&](const QString &c) {
            abiertas << c;
            return hayPrograma;
        });
        QVERIFY(inf->botonExcel()->isVisible());
        QTest::mouseClick(inf->botonExcel(), Qt::LeftButton);
        // Read right after the click with no polling, so the export has to be finished by the time
        // the click returns.
        const QString escrito = inf->ultimoExportado();
        QVERIFY(QFileInfo(escrito).size() > 0);
        QCOMPARE(QFileInfo(escrito).absolutePath(), QFileInfo(carpeta).absoluteFilePath());
        // The workbook is announced with its path and a way to its folder; nothing is opened
        // until the user asks, and a folder nothing can open is said so, in Spanish.
        const QStringList avisos = qxtest::textosAvisos(inf->window(), true);
        QCOMPARE(avisos, (QStringList{QStringLiteral("Libro de horas guardado en ") +
                                          QDir::toNativeSeparators(escrito),
                                      QStringLiteral("Abrir carpeta")}));
        QVERIFY(abiertas.isEmpty());
        // From here the opener reports failure, so pressing the action must both ask for the
        // folder and lead to the fallback notice.
        hayPrograma = false;
        auto *accion =
            inf->window()->findChild<QPushButton *>(QLatin1String(qx::snack::nombreAccion));
        QVERIFY(accion);
        QTest::mouseClick(accion, Qt::LeftButton);
        QCOMPARE(abiertas, QStringList{QFileInfo(escrito).absolutePath()});
        // The failure notice is now the one text on show, and it names the folder, not the
        // workbook.
        QTRY_COMPARE(qxtest::textosAvisos(inf->window()),
                     QStringList{QStringLiteral("No hay ningún programa para abrir carpetas en "
                                                "este equipo. Está en ") +
                                 QDir::toNativeSeparators(QFileInfo(escrito).absolutePath())});
        qx::instalarAbridorCarpetas(antes);
    }

    // An employee at work, not yet clocked out: "Este mes" and the last ten show the period
    // as open, counted up to now, before any exit wrote its row.
    void turnoAbiertoEnElInforme() {
        abrir();
        QVERIFY(fichar(*e_, kLuis, QStringLiteral("1357")));
        QTRY_VERIFY(!qxtest::dialogoAbierto<qx::DialogFichaje>());
        QTRY_COMPARE(estadoTarjeta(*e_, kLuis), QStringLiteral("Trabajando"));
        // From 07:00 to 09:05, which is the 2h 05m expected as the total below.
        reloj_->avanzar(std::chrono::minutes(2 * 60 + 5));
        QTest::mouseClick(e_->pagina()->findChild<QPushButton *>(QStringLiteral("botonInformes")),
                          Qt::LeftButton);
        QTRY_VERIFY(e_->pantalla<InformesHorarioScreen>());
        auto *inf = e_->pantalla<InformesHorarioScreen>();
        for (QChar c : QString::fromLatin1(kPinAdmin)) inf->pad()->tecla(QString(c));
        QTRY_VERIFY(inf->acceso());
        // Both choices have to include the open shift, each loaded anew before its row and total
        // are checked.
        for (qx::PeriodoHorario p : {qx::PeriodoHorario::ultimos10, qx::PeriodoHorario::mes}) {
            inf->elegirPeriodo(p);
            QTRY_VERIFY(!inf->cargando());
            QCOMPARE(inf->filas().size(), std::size_t(1));
            QVERIFY2(inf->textosFilas().first().contains(QStringLiteral("en curso")),
                     qPrintable(inf->textosFilas().first()));
            QCOMPARE(inf->textoTotal(), QStringLiteral("Total: 2h 05m"));
        }
        // The table is still empty, so the line marked "en curso" cannot have come from it; a row
        // appears there on clocking out.
        QVERIFY(e_->backend->seleccionar(qx::Query("fichajes")).empty());
    }

    // An employee taken off the clock while at work keeps a card, still «Trabajando», until
    // the shift is closed from it; then the card goes.
    void sinFichajeConTurnoAbiertoSePuedeCerrar() {
        abrir();
        QVERIFY(fichar(*e_, kLuis, QStringLiteral("1357")));
        QTRY_VERIFY(!qxtest::dialogoAbierto<qx::DialogFichaje>());
        QTRY_COMPARE(estadoTarjeta(*e_, kLuis), QStringLiteral("Trabajando"));
        // Written straight to the backend with the time clock open, so the screen has to pick up
        // the change by itself.
        esperar(e_->backend->update(qx::Query("empleados").eq("id", kLuis),
                                    Json{{"tiene_fichaje", false}}));
        // Looks the card up afresh on each call instead of keeping a pointer, since the set of
        // cards changes during the test. Null means Luis has no card.
        const auto tarjetaDeLuis = [this]() -> qx::FichajeCard * {
            for (auto *t : e_->pantalla<ControlHorarioScreen>()->tarjetas())
                if (t->empleado().id == kLuis) return t;
            return nullptr;
        };
        // Waits for the flag to reach the card. Without this the state check below could pass on
        // the card as it was before the update.
        QTRY_VERIFY(tarjetaDeLuis() && !tarjetaDeLuis()->empleado().tieneFichaje);
        QCOMPARE(tarjetaDeLuis()->estado(), QStringLiteral("Trabajando"));
        reloj_->avanzar(std::chrono::minutes(60));
        auto *d = fichar(*e_, kLuis, QStringLiteral("1357"));
        QVERIFY(d && d->esSalida());
        QTRY_COMPARE(e_->pantalla<ControlHorarioScreen>()->tarjetas().size(), 2);
        QVERIFY(!tarjetaDeLuis());
        const Json filas = e_->backend->seleccionar(qx::Query("fichajes"));
        QCOMPARE(filas.size(), std::size_t(1));
        // Entry at 07:00 plus the 60 minutes advanced gives an exit at 08:00 UTC.
        QVERIFY(filas.at(0).at("salida") == Json("2025-06-10T08:00:00.000Z"));
    }

    // Wrong PINs: "Contraseña incorrecta", nothing written, a warning in the log; from the
    // third one on the dialog makes the employee wait, even for the right PIN.
    void pinIncorrectoRetrasaYSeAnota() {
        abrir();
        // The first three digits of the right PIN: a correct but incomplete entry counts as a
        // wrong attempt.
        auto *d = fichar(*e_, kLuis, QStringLiteral("135"));
        QVERIFY(d);
        QTRY_COMPARE(d->error(), QStringLiteral("Contraseña incorrecta"));
        // The digits are cleared some time after confirming, so each new entry waits for an empty
        // pad; otherwise its digits would join the old ones.
        QTRY_VERIFY(d->digitos().isEmpty());
        for (QChar c : QStringLiteral("0000")) d->tecla(QString(c));
        d->confirmar();
        QTRY_VERIFY(d->digitos().isEmpty());
        for (QChar c : QStringLiteral("0001")) d->tecla(QString(c));
        d->confirmar();
        // The third failure, after 135 and 0000, is the one that starts the 30 second wait.
        QTRY_COMPARE(d->error(), QStringLiteral("Demasiados intentos. Espera 30 s."));
        QTRY_VERIFY(d->digitos().isEmpty());
        for (QChar c : QStringLiteral("1357")) d->tecla(QString(c));
        d->confirmar();
        // The right PIN is refused during the wait. Just the start of the message is compared,
        // which leaves the seconds out of the check.
        QTRY_VERIFY(d->error().startsWith(QStringLiteral("Demasiados intentos")));
        QVERIFY(e_->empleado(kLuis).at("fichado") == Json(false));
        // Three rows for the three wrong PINs; the right PIN refused during the wait is not among
        // them.
        QTRY_COMPARE(e_->backend
                         ->seleccionar(qx::Query("logs_errores")
                                           .eq("operacion", "fichaje_pin_incorrecto")
                                           .eq("registro_id", kLuis))
                         .size(),
                     std::size_t(3));
        // After the wait the right PIN clocks in.
        reloj_->avanzar(std::chrono::seconds(31));
        QTRY_VERIFY(d->digitos().isEmpty());
        for (QChar c : QStringLiteral("1357")) d->tecla(QString(c));
        d->confirmar();
        QTRY_VERIFY(!qxtest::dialogoAbierto<qx::DialogFichaje>());
        QVERIFY(e_->empleado(kLuis).at("fichado") == Json(true));
    }

    // An employee without a PIN: no digits of theirs clock them; the administrator's do.
    void sinPinPideElDelAdministrador() {
        abrir();
        auto *d = fichar(*e_, kSara, QStringLiteral("1"));
        QVERIFY(d);
        QVERIFY(d->pideAdmin());
        // Four is the length of the administrator's PIN, 2468, the one this dialog is asking for.
        QCOMPARE(d->limite(), 4);
        QTRY_COMPARE(d->error(), QStringLiteral("Contraseña incorrecta"));
        QVERIFY(e_->empleado(kSara).at("fichado") == Json(false));
        QTRY_VERIFY(d->digitos().isEmpty());
        for (QChar c : QString::fromLatin1(kPinAdmin)) d->tecla(QString(c));
        d->confirmar();
        QTRY_VERIFY(!qxtest::dialogoAbierto<qx::DialogFichaje>());
        QVERIFY(e_->empleado(kSara).at("fichado") == Json(true));
    }

    // The pad takes as many digits as the PIN has, no more.
    void limiteDeCifras() {
        abrir();
        // With an empty PIN `fichar` still presses the main button, and the dialog has to stay
        // open for the digits that follow.
        auto *d = fichar(*e_, kEva, QString());
        QVERIFY(d);
        for (QChar c : QStringLiteral("12345678")) d->tecla(QString(c));
        // Eva's PIN, 975310, has six digits, so of the eight typed the first six stay and the 7
        // and 8 are dropped.
        QCOMPARE(d->digitos(), QStringLiteral("123456"));
        // Closes the dialog without clocking, so it is not still open when `cleanup` destroys the
        // environment.
        d->reject();
    }
};

int main(int argc, char **argv) {
    // The report's expected times are Madrid local time, so the zone is fixed before the
    // application or any test converts a date, whatever the machine is set to. `tzset` makes the C
    // library take up the new value.
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QApplication app(argc, argv);
    TestControlHorario t;
    // The result is the number of failed tests, so the process exits with zero when all pass.
    return QTest::qExec(&t, argc, argv);
}

#include "sesion/router/rutas.h"
#include "test_control_horario.moc"
