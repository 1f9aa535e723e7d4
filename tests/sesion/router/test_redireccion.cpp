// The redirect as a table: (session state, location) → where the user is sent.

#include "sesion/router/redireccion.h"

#include <QTest>

using namespace qx;

// Checks redirigir against a table of session states and locations, comparing the place it returns
// with the expected one. Small builders compose the states, so a row reads as state, location,
// destination. tabla_data fills the table, and QTest then runs tabla once for each row, fetching
// the columns by name. Many rows differ from another row in just one flag or one path segment,
// which pins down which rule wins. The state type must be declared as a metatype here before it
// can serve as a column.
Q_DECLARE_METATYPE(qx::EstadoRedireccion)

namespace {

// A default-constructed state is the signed-out case, so these rows depend on the default member
// values of EstadoRedireccion.
EstadoRedireccion fuera() { return {}; }
// dentro(false) is a session whose device lookup has not ended; dentro() is one with the lookup
// done and no employee picked.
EstadoRedireccion dentro(bool cargado = true) {
    EstadoRedireccion e;
    e.loggedIn = true;
    e.dispositivoCargado = cargado;
    return e;
}
// Starts from dentro(false), so the group 4 rows also show that the missing company is decided
// before the pending device: at "/" this state goes to "/registro-empresa", while plain
// dentro(false) stays.
EstadoRedireccion sinEmpresa() {
    EstadoRedireccion e = dentro(false);
    e.sinEmpresa = true;
    return e;
}
EstadoRedireccion empleado(UserRole rol) {
    EstadoRedireccion e = dentro();
    e.rolEmpleado = rol;
    return e;
}
// Differs from empleado(rol) only in the unlock flag, so two rows with the same role and path
// isolate what the unlock changes.
EstadoRedireccion desbloqueado(UserRole rol) {
    EstadoRedireccion e = empleado(rol);
    e.opcionesDesbloqueadas = true;
    return e;
}
// Takes the state by value, so it can wrap the result of any other builder without altering
// anything the caller holds.
EstadoRedireccion suprimida(EstadoRedireccion e) {
    e.suprimida = true;
    return e;
}

}  // namespace

class TestRedireccion : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // QTest pairs this slot with tabla through the _data suffix. Column names and types must match
    // the QFETCH calls there, and each row must stream its values in column order. QTest stores a
    // streamed literal as QString, which is what the last two columns expect.
    void tabla_data() {
        QTest::addColumn<EstadoRedireccion>("estado");
        QTest::addColumn<QString>("ubicacion");
        QTest::addColumn<QString>("destino");  // "" = stays
        // 1: held while a sign-in runs
        QTest::newRow("suprimida fuera") << suprimida(fuera()) << "/"
                                         << "";
        // Without the hold this same state and path go to "/seleccion-usuario" (row "login con
        // sesión"), so the row proves that the hold comes first.
        QTest::newRow("suprimida en login") << suprimida(dentro()) << "/login"
                                            << "";
        // 2: the public tracking page
        QTest::newRow("seguimiento sin sesión") << fuera() << "/r/abc-123"
                                                << "";
        // A waiter is sent to "/" from paths outside the permitted ones; staying here shows that
        // the tracking page is decided before the role.
        QTest::newRow("seguimiento camarero") << empleado(UserRole::camarero) << "/r/x"
                                              << "";
        // 3: not signed in
        QTest::newRow("fuera en /") << fuera() << "/"
                                    << "/login";
        QTest::newRow("fuera en selección") << fuera() << "/seleccion-usuario"
                                            << "/login";
        // "/login" is itself the destination for signed-out users, so it has to stay put or the
        // redirect would point at itself.
        QTest::newRow("fuera en login") << fuera() << "/login"
                                        << "";
        QTest::newRow("fuera en registro") << fuera() << "/registro-empresa"
                                           << "";
        // The bare "/r" carries no id and does not count as the public page, so the signed-out
        // rule applies to it.
        QTest::newRow("fuera en /r sin id") << fuera() << "/r"
                                            << "/login";
        // 4: account without company
        QTest::newRow("sin empresa en /") << sinEmpresa() << "/"
                                          << "/registro-empresa";
        // Signed-out users may stay on the login page, but an account without company is moved on
        // from it.
        QTest::newRow("sin empresa en login") << sinEmpresa() << "/login"
                                              << "/registro-empresa";
        QTest::newRow("sin empresa en registro") << sinEmpresa() << "/registro-empresa"
                                                 << "";
        // 5: device lookup not ended (the support account without company lands here too)
        QTest::newRow("sin dispositivo en login") << dentro(false) << "/login"
                                                  << "";
        // With the lookup ended, the same session at "/" would go to "/seleccion-usuario". While
        // it is pending, nothing is decided and the user stays.
        QTest::newRow("sin dispositivo en /") << dentro(false) << "/"
                                              << "";
        // 6, 7: no employee picked
        QTest::newRow("login con sesión") << dentro() << "/login"
                                          << "/seleccion-usuario";
        QTest::newRow("sin empleado en /") << dentro() << "/"
                                           << "/seleccion-usuario";
        // The registration page is open to signed-out users and to accounts without company. Once
        // a company exists and no employee is picked, it leads to the selection like "/" does.
        QTest::newRow("sin empleado en registro") << dentro() << "/registro-empresa"
                                                  << "/seleccion-usuario";
        QTest::newRow("sin empleado en selección") << dentro() << "/seleccion-usuario"
                                                   << "";
        // A picked employee does not turn "/login" into a way home: the destination is still the
        // selection, not "/".
        QTest::newRow("empleado en login") << empleado(UserRole::admin) << "/login"
                                           << "/seleccion-usuario";
        // 8: fichaje
        QTest::newRow("fichaje en /") << empleado(UserRole::fichaje) << "/"
                                      << "/control-horario";
        QTest::newRow("fichaje en informes horario")
            << empleado(UserRole::fichaje) << "/control-horario/informes"
            << "";
        // For this role the permitted area is matched as a plain text prefix, so
        // "/control-horariox" stays. Compare "/tallerx" for the waiter, which is refused.
        QTest::newRow("fichaje prefijo sin barra")
            << empleado(UserRole::fichaje) << "/control-horariox"
            << "";
        // The selection must stay reachable for this role, otherwise another employee could not be
        // picked after a fichaje one.
        QTest::newRow("fichaje en selección") << empleado(UserRole::fichaje) << "/seleccion-usuario"
                                              << "";
        QTest::newRow("fichaje en opciones") << empleado(UserRole::fichaje) << "/opciones"
                                             << "/control-horario";
        // 9: encargado
        QTest::newRow("encargado en usuarios")
            << empleado(UserRole::encargado) << "/opciones/usuarios"
            << "/";
        QTest::newRow("encargado en opciones") << empleado(UserRole::encargado) << "/opciones"
                                               << "/";
        // The options block needs the exact path or a following slash: "/opciones" and
        // "/opciones/usuarios" are turned away, "/opcionesx" is not part of them.
        QTest::newRow("encargado prefijo sin barra")
            << empleado(UserRole::encargado) << "/opcionesx"
            << "";
        // The administrator PIN typed at the options gate lets a manager in.
        QTest::newRow("encargado desbloqueado en usuarios")
            << desbloqueado(UserRole::encargado) << "/opciones/usuarios"
            << "";
        QTest::newRow("encargado en informes") << empleado(UserRole::encargado) << "/informes"
                                               << "";
        QTest::newRow("encargado en tpv") << empleado(UserRole::encargado) << "/ventas/tpv"
                                          << "";
        // 10: camarero
        QTest::newRow("camarero en ventas") << empleado(UserRole::camarero) << "/ventas"
                                            << "/";
        // Permission for a child does not extend to its parent: "/ventas/tpv" stays, while
        // "/ventas" in the row above goes to "/".
        QTest::newRow("camarero en tpv") << empleado(UserRole::camarero) << "/ventas/tpv"
                                         << "";
        QTest::newRow("camarero en comandero")
            << empleado(UserRole::camarero) << "/ventas/comandero"
            << "";
        QTest::newRow("camarero en taller") << empleado(UserRole::camarero) << "/taller"
                                            << "";
        // Everything below "/taller/" is covered, at more than one level of depth.
        QTest::newRow("camarero bajo taller") << empleado(UserRole::camarero) << "/taller/algo/mas"
                                              << "";
        // The name must end or be followed by a slash, so "/tallerx" is not taken for the workshop
        // and goes to "/".
        QTest::newRow("camarero tallerx") << empleado(UserRole::camarero) << "/tallerx"
                                          << "/";
        QTest::newRow("camarero en reparaciones")
            << empleado(UserRole::camarero) << "/gestion/reparaciones"
            << "";
        QTest::newRow("camarero en pedidos")
            << empleado(UserRole::camarero) << "/gestion/pedidos-citas"
            << "";
        // Two pages below "/gestion" are permitted to the waiter, yet the section page itself is
        // refused.
        QTest::newRow("camarero en gestión") << empleado(UserRole::camarero) << "/gestion"
                                             << "/";
        QTest::newRow("camarero en control")
            << empleado(UserRole::camarero) << "/control-horario/informes"
            << "";
        QTest::newRow("camarero en selección")
            << empleado(UserRole::camarero) << "/seleccion-usuario"
            << "";
        // Refused paths send the waiter to "/", so "/" must answer with no redirect or the user
        // would go round in a loop.
        QTest::newRow("camarero en /") << empleado(UserRole::camarero) << "/"
                                       << "";
        QTest::newRow("camarero en opciones") << empleado(UserRole::camarero) << "/opciones"
                                              << "/";
        QTest::newRow("camarero desbloqueado en negocio")
            << desbloqueado(UserRole::camarero) << "/opciones/negocio"
            << "";
        // The unlock opens the options only. The same state that may stay on "/opciones/negocio"
        // is still turned away from "/informes".
        QTest::newRow("camarero desbloqueado sigue fuera de informes")
            << desbloqueado(UserRole::camarero) << "/informes"
            << "/";
        // Same destination as the locked row "fichaje en opciones": for this role the unlock
        // changes nothing.
        QTest::newRow("fichaje desbloqueado sigue en control")
            << desbloqueado(UserRole::fichaje) << "/opciones"
            << "/control-horario";
        QTest::newRow("camarero en informes") << empleado(UserRole::camarero) << "/informes"
                                              << "/";
        // 11: admin goes anywhere, the options only behind the unlock
        QTest::newRow("admin sin desbloqueo en usuarios")
            << empleado(UserRole::admin) << "/opciones/usuarios"
            << "/";
        QTest::newRow("admin sin desbloqueo en opciones")
            << empleado(UserRole::admin) << "/opciones"
            << "/";
        // Only the unlock flag separates this from "admin sin desbloqueo en usuarios", which ends
        // at "/".
        QTest::newRow("admin desbloqueado en usuarios")
            << desbloqueado(UserRole::admin) << "/opciones/usuarios"
            << "";
        QTest::newRow("admin en ventas") << empleado(UserRole::admin) << "/ventas"
                                         << "";
        // With an administrator picked the page stays open, whereas the same session without an
        // employee is sent to the selection.
        QTest::newRow("admin en registro") << empleado(UserRole::admin) << "/registro-empresa"
                                           << "";
    }
    // redirigir gives no value when the user stays; value_or turns that into an empty string so it
    // can be compared with the "" rows. For example, fuera() at "/r" yields "/login", and fuera()
    // at "/login" yields nothing and compares as "".
    void tabla() {
        QFETCH(EstadoRedireccion, estado);
        QFETCH(QString, ubicacion);
        QFETCH(QString, destino);
        QCOMPARE(redirigir(estado, ubicacion).value_or(QString()), destino);
    }
};

// The guiless main creates a QCoreApplication, so the test needs no display. The moc include after
// it is required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestRedireccion)
#include "test_redireccion.moc"
