// The gallery of the staff and time-clock screens: the staff list and its dialog, the
// clock wall and its dialog, the hours report locked and with rows, in both looks.

#include "core/platform/fuentes.h"
#include "core/util/fechas.h"
#include "features/control_horario/control_horario_screen.h"
#include "features/control_horario/entorno_horario.h"
#include "features/control_horario/informes_horario_screen.h"
#include "features/opciones/dialog_usuario.h"
#include "features/opciones/usuarios_screen.h"
#include "shared/widgets/pin_entry_widget.h"
#include "shared/widgets/qx_theme.h"
#include "support/contraste.h"
#include "support/dialogo_abierto.h"
#include "support/galeria.h"
#include "support/reloj_instalado.h"

#include <QDir>
#include <QTest>

#include <ctime>

using namespace qxtest;

namespace {

// The time clock's texts in its green and red, or faint.
const QStringList kLegiblesHorario = {
    QStringLiteral("estadoTarjeta"), QStringLiteral("fechaFila"),    QStringLiteral("nombreFila"),
    QStringLiteral("horasFila"),     QStringLiteral("duracionFila"), QStringLiteral("resumenHoras"),
    QStringLiteral("rangoPeriodo")};

// Returns the result where the caller can check it, so a QVERIFY in the test stops the row at
// once. The texts are checked on the very image that is saved, and the caller adds the look's
// suffix to the name.
bool guardarGaleriaControlHorario(QWidget *w, const QString &nombre) {
    const QImage img = qxtest::fotoLegible(w);
    qxtest::exigirLegibles(w, img, kLegiblesHorario);
    return qxtest::guardarEnGaleria(img, nombre);
}

// Stores one shift and waits until it is written. A null salida is stored as a JSON null, which is
// a shift still open.
void periodo(EntornoHorario &e, const char *nombre, const char *entrada, const char *salida) {
    qx::Json f = {
        {"empresa_id", e.empresa.empresaId}, {"empleado_nombre", nombre}, {"entrada", entrada}};
    f["salida"] = salida ? qx::Json(salida) : qx::Json();
    esperar(e.backend->insert("fichajes", f));
}

}  // namespace

class TestGaleriaControlHorario : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() {
        // Resources linked in from a static library are registered only by this call, and it must
        // come before the fonts are read from them. The macro can't be used inside a namespace.
        Q_INIT_RESOURCE(quexal_fonts);
        qx::registrarFuentes();
    }

    void galeria_data() { qxtest::filasTemas(); }

    void galeria() {
        QFETCH(bool, oscuro);
        const QString s = oscuro ? QStringLiteral("_oscuro") : QStringLiteral("_claro");
        // The clock is fixed before the environment is built. It reads 14:20 in Madrid, so Eva's
        // open shift, begun at 06:30 UTC, has run for 5 h 50 min in each picture.
        RelojInstalado reloj(*qx::leerFechaIso("2025-06-12T12:20:00Z"));
        EntornoHorario e;
        // The session's setting and the theme in force are set together, so that the app and its
        // widgets agree on the look.
        e.app->sesion().themeMode = oscuro;
        qx::QXTheme::segun(oscuro).aplicar();
        // The clock-in time here must be the same as the entrada of Eva's open shift below, since
        // the employee's row and the shift's row describe one and the same state.
        esperar(e.backend->update(qx::Query("empleados").eq("id", kEva),
                                  qx::Json{{"fichado", true},
                                           {"fichado_desde", "2025-06-12T06:30:00Z"},
                                           {"avatar_id", "tecnica"},
                                           {"rol", "encargado"}}));
        esperar(e.backend->update(qx::Query("empleados").eq("id", kSara),
                                  qx::Json{{"activo", false}, {"rol", "fichaje"}}));
        periodo(e, "Eva", "2025-06-12T06:30:00Z", nullptr);
        // The closed shifts differ in kind: 7 h 5 min within a day, a short one of 45 minutes, and
        // a night of 8 hours that runs from 22:00 on 10 June to 06:00 on the 11th, local time, and
        // so crosses midnight.
        periodo(e, "Luis Pérez", "2025-06-11T07:00:00Z", "2025-06-11T14:05:00Z");
        periodo(e, "Eva", "2025-06-11T06:00:00Z", "2025-06-11T06:45:00Z");
        periodo(e, "Luis Pérez", "2025-06-10T20:00:00Z", "2025-06-11T04:00:00Z");

        // The flag is set by hand before the route is opened; the hours report further down is
        // unlocked through its own PIN pad instead.
        e.app->sesion().opcionesDesbloqueadas = true;
        e.app->router().go(QString(qx::rutas::kOpcionesUsuarios));
        // pantalla gives null until the page of that type is the current one, so the wait has to
        // come before the call that reads its cards.
        QTRY_VERIFY(e.pantalla<qx::UsuariosScreen>());
        QTRY_COMPARE(e.pantalla<qx::UsuariosScreen>()->tarjetas().size(), 4);
        QTest::qWait(50);
        QVERIFY(guardarGaleriaControlHorario(&e.app->ventana(),
                                             QStringLiteral("horario_usuarios") + s));
        auto ana = qx::QXUser::fromRow(e.empleado(kLuis));
        e.pantalla<qx::UsuariosScreen>()->mostrarDialogo(ana);
        // mostrarDialogo returns while the dialog stays open, so the test has to look it up, and
        // must reject it before moving on.
        QTRY_VERIFY(qxtest::dialogoAbierto<qx::DialogUsuario>());
        QTest::qWait(50);
        QVERIFY(guardarGaleriaControlHorario(qxtest::dialogoAbierto<qx::DialogUsuario>(),
                                             QStringLiteral("horario_dialogo_usuario") + s));
        qxtest::dialogoAbierto<qx::DialogUsuario>()->reject();

        e.app->router().go(QString(qx::rutas::kControlHorario));
        QTRY_VERIFY(e.pantalla<qx::ControlHorarioScreen>());
        // The wall has two cards where the staff list had four, so it shows only part of the
        // staff.
        QTRY_COMPARE(e.pantalla<qx::ControlHorarioScreen>()->tarjetas().size(), 2);
        QTest::qWait(50);
        QVERIFY(
            guardarGaleriaControlHorario(&e.app->ventana(), QStringLiteral("horario_reloj") + s));
        e.pantalla<qx::ControlHorarioScreen>()->abrirDialogo(qx::QXUser::fromRow(e.empleado(kEva)));
        QTRY_VERIFY(qxtest::dialogoAbierto<qx::DialogFichaje>());
        auto *d = qxtest::dialogoAbierto<qx::DialogFichaje>();
        // Two keys are sent as the pad would send them, so the picture shows the entry begun and
        // the dialog still open.
        for (QChar c : QStringLiteral("12")) d->tecla(QString(c));
        QTest::qWait(50);
        QVERIFY(guardarGaleriaControlHorario(d, QStringLiteral("horario_dialogo_fichaje") + s));
        d->reject();

        e.app->router().push(QString(qx::rutas::kControlHorarioInformes));
        QTRY_VERIFY(e.pantalla<qx::InformesHorarioScreen>());
        QTest::qWait(50);
        // The locked picture must be taken before the PIN goes in, because access stays granted
        // for the rest of the row.
        QVERIFY(guardarGaleriaControlHorario(&e.app->ventana(),
                                             QStringLiteral("horario_informes_bloqueado") + s));
        auto *inf = e.pantalla<qx::InformesHorarioScreen>();
        for (QChar c : QString::fromLatin1(kPinAdmin)) inf->pad()->tecla(QString(c));
        // The period is chosen only after access has been granted, and the rows are counted after
        // that.
        QTRY_VERIFY(inf->acceso());
        inf->elegirPeriodo(qx::PeriodoHorario::personalizado);
        // Eva's shift without a clock-out is listed too, «en curso».
        QTRY_COMPARE(inf->filas().size(), std::size_t(5));
        QTest::qWait(50);
        QVERIFY(guardarGaleriaControlHorario(&e.app->ventana(),
                                             QStringLiteral("horario_informes") + s));
    }
};

// Written out in place of QTEST_MAIN so that the zone is set before QApplication is created, and
// with it before any local time is computed. The application must exist before the test object
// runs, as its screens are widgets.
int main(int argc, char **argv) {
    qputenv("TZ", "Europe/Madrid");
    tzset();
    QApplication app(argc, argv);
    TestGaleriaControlHorario t;
    return QTest::qExec(&t, argc, argv);
}

#include "sesion/router/rutas.h"
#include "support/textos_que_caben.h"
#include "test_galeria_control_horario.moc"
