#include "sesion/verificacion_pin.h"

#include "core/platform/clock.h"
#include "sesion/pin_admin.h"

#include <memory>
#include <stdexcept>

namespace qx {

namespace {

using Comprobar = std::function<QCoro::Task<bool>(QString)>;

// Runs `comprobar` under the attempt limit of `clave` (none when empty), leaving in
// `*mensaje` the text of a refusal. A failed check (an exception) is no wrong PIN: it is
// not counted.
VerificacionPinPad bajoLimite(ContextoApp &app, std::string clave, Comprobar comprobar) {
    auto mensaje = std::make_shared<QString>();
    ContextoApp *ctx = &app;
    VerificacionPinPad v;
    v.mensajeError = [mensaje] { return *mensaje; };
    v.verificar = [ctx, clave, comprobar, mensaje](QString tecleado) -> QCoro::Task<bool> {
        // Copies in the frame: the pad holding this function may go while the check waits.
        const std::string k = clave;
        const Comprobar c = comprobar;
        const std::shared_ptr<QString> m = mensaje;
        LimiteIntentosPin &intentos = ctx->sesion.intentosPin;
        const int espera = k.empty() ? 0 : intentos.esperaRestante(k, Clock::actual().now());
        if (espera > 0) {
            *m = LimiteIntentosPin::textoEspera(espera);
            co_return false;
        }
        bool correcto = false;
        try {
            correcto = co_await c(std::move(tecleado));
        } catch (const std::exception &) {
            *m = textoPinSinComprobar();
            co_return false;
        }
        if (correcto) {
            if (!k.empty()) intentos.registrarAcierto(k);
            co_return true;
        }
        const int impuesta = k.empty() ? 0 : intentos.registrarFallo(k, Clock::actual().now());
        *m = impuesta > 0 ? LimiteIntentosPin::textoEspera(impuesta)
                          : QStringLiteral("PIN incorrecto");
        co_return false;
    };
    return v;
}

}  // namespace

QString textoPinSinComprobar() {
    return QStringLiteral("No se pudo comprobar el PIN. Revisa la conexión e inténtalo de nuevo.");
}

VerificacionPinPad verificacionPinEmpleado(ContextoApp &app, QXUser empleado) {
    const std::string clave = "empleado:" + empleado.id;
    EmpleadoRepository repo = app.repositorios.empleados(app.sesion.empresaId.value());
    return bajoLimite(app, clave, [repo, empleado](QString tecleado) -> QCoro::Task<bool> {
        EmpleadoRepository r = repo;  // a copy per check: the pad may outlive the caller
        co_return co_await r.comprobarPin(empleado, std::move(tecleado));
    });
}

VerificacionPinPad verificacionPinDeAlguno(ContextoApp &app, std::vector<QXUser> empleados,
                                           bool admitirAdmin) {
    ContextoApp *ctx = &app;
    EmpleadoRepository repo = app.repositorios.empleados(app.sesion.empresaId.value());
    // No attempt limit here: the pad also checks the shorter lengths on the way.
    return bajoLimite(app, {},
                      [ctx, repo, empleados, admitirAdmin](QString tecleado) -> QCoro::Task<bool> {
                          EmpleadoRepository r = repo;
                          const std::vector<QXUser> lista = empleados;
                          const bool admin = admitirAdmin;
                          for (const QXUser &u : lista) {
                              const bool correcto = co_await r.comprobarPin(u, tecleado);
                              if (correcto) co_return true;
                          }
                          if (!admin) co_return false;
                          co_return co_await verificarPinAdmin(*ctx, std::move(tecleado));
                      });
}

}  // namespace qx
