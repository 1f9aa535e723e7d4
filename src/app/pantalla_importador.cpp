#include "app/registro_pantallas.h"

#include "sesion/router/nombres_pantallas.h"

#include "features/importador/importador_screen.h"
#include "shared/procesos/proceso_importacion.h"

namespace qx {

namespace {

// The wizard's import and synchronisation run the import process over the program's
// repositories. The process is made per call and owns nothing the screen does, so an
// import goes on when the user leaves the wizard.
AccionesImportador accionesImportador(ContextoApp &app) {
    AccionesImportador a;
    Repositorios *repos = &app.repositorios;
    a.importar = [repos](ResultadoParseado filas, std::string empresaId,
                         AvanceImportacion avance) -> QCoro::Task<QString> {
        ProcesoImportacion proceso(*repos, std::move(empresaId));
        co_return co_await proceso.importar(std::move(filas), std::move(avance));
    };
    a.recontar = [repos](ResultadoParseado filas,
                         std::string empresaId) -> QCoro::Task<RecuentoImportacion> {
        ProcesoImportacion proceso(*repos, std::move(empresaId));
        co_return co_await proceso.recontar(std::move(filas));
    };
    a.sincronizar = [repos](std::string empresaId) -> QCoro::Task<QString> {
        ProcesoImportacion proceso(*repos, std::move(empresaId));
        co_return co_await proceso.sincronizarContadores();
    };
    return a;
}

}  // namespace

void registrarPantallaImportador(AppRouter &router, ContextoApp &app) {
    router.registrar(pantallas::kImportador, [&app](const PaginaRuta &) -> QWidget * {
        return new ImportadorScreen(app, accionesImportador(app));
    });
}

}  // namespace qx
