#pragma once
// The screens each area adds to the router, registered by the root app at start. Each
// area keeps its registration in its own file.

#include "sesion/contexto_app.h"
#include "sesion/router/app_router.h"
#include "shared/models/documento.h"

#include <QCoro/QCoroTask>

namespace qx {

void registrarPantallaLogin(AppRouter &router, ContextoApp &app);  // "/login"
void registrarPantallaSeleccionUsuario(AppRouter &router,
                                       ContextoApp &app);         // "/seleccion-usuario"
void registrarPantallaHome(AppRouter &router, ContextoApp &app);  // "/"
void registrarPantallasConsulta(AppRouter &router,
                                ContextoApp &app);  // search, products-and-clients menu
void registrarPantallasVerifactu(AppRouter &router,
                                 ContextoApp &app);  // "/opciones/declaracion-responsable"
void registrarPantallasOpciones(
    AppRouter &router,
    ContextoApp &app);  // "/opciones", "/opciones/negocio", "/opciones/modulos",
                        // "/opciones/series", "/opciones/diseno"
void registrarPantallasImpresoras(
    AppRouter &router,
    ContextoApp &app);  // "/opciones/impresora", "/opciones/dispositivos"
void registrarPantallasDocumentos(AppRouter &router,
                                  ContextoApp &app);             // document editor and "/nuevo"
void registrarPantallaTpv(AppRouter &router, ContextoApp &app);  // "/ventas/tpv"
void registrarPantallaComandero(AppRouter &router, ContextoApp &app);  // "/ventas/comandero"
void registrarPantallasInformes(AppRouter &router,
                                ContextoApp &app);  // "/informes", "/ventas", tickets, closings
void registrarPantallasListados(AppRouter &router,
                                ContextoApp &app);  // documents lists and "/informes/facturas"
void registrarPantallasClientes(AppRouter &router,
                                ContextoApp &app);  // "/clientes", its list and client file
void registrarPantallasPersonal(
    AppRouter &router,
    ContextoApp &app);  // "/opciones/usuarios", "/control-horario", "/control-horario/informes"
void registrarPantallasPresupuestos(AppRouter &router,
                                    ContextoApp &app);  // the budget list and editor
void registrarPantallasTaller(AppRouter &router,
                              ContextoApp &app);  // "/taller", the workshop lists and sheets
void registrarPantallasProductos(AppRouter &router,
                                 ContextoApp &app);  // catalogue, families, quick prices, stock

void registrarPantallaImportador(AppRouter &router,
                                 ContextoApp &app);  // "/opciones/importador"

// Prints or shares a stored document through the program's printing environment (the
// editor and the documents lists).
QCoro::Task<QString> imprimirDocumento(ContextoApp *app, Documento documento);

inline void registrarPantallasAreas(AppRouter &router, ContextoApp &app) {
    registrarPantallaLogin(router, app);
    registrarPantallaSeleccionUsuario(router, app);
    registrarPantallaHome(router, app);
    registrarPantallasConsulta(router, app);
    registrarPantallasVerifactu(router, app);
    registrarPantallasOpciones(router, app);
    registrarPantallasImpresoras(router, app);
    registrarPantallasDocumentos(router, app);
    registrarPantallaTpv(router, app);
    registrarPantallaComandero(router, app);
    registrarPantallasInformes(router, app);
    registrarPantallasListados(router, app);
    registrarPantallasClientes(router, app);
    registrarPantallasPersonal(router, app);
    registrarPantallasPresupuestos(router, app);
    registrarPantallasTaller(router, app);
    registrarPantallasProductos(router, app);
    registrarPantallaImportador(router, app);
}

}  // namespace qx
