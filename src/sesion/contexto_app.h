#pragma once
// What a screen of the signed-in program reaches: the device's preferences (with the keys
// of its data folder) and start-up settings, the session holders and their streams, the account,
// device and till services, the repositories, the router, the background services and where to
// print (printers, print dialog, sharing, logos). Never the backend itself: screens reach data
// through repositories and services. One object, owned by the root app, handed by
// reference to every screen it builds.

#include "core/platform/ajustes_arranque.h"
#include "core/platform/claves_carpeta_datos.h"
#include "core/platform/preferencias.h"
#include "sesion/entorno_impresion.h"
#include "sesion/flujos_sesion.h"
#include "sesion/router/app_router.h"
#include "sesion/servicios_fondo.h"
#include "sesion/sesion.h"
#include "shared/repositories/repositorios.h"
#include "shared/services/auth_service.h"
#include "shared/services/caja_service.h"
#include "shared/services/dispositivo_service.h"

namespace qx {

struct ContextoApp {
    Preferencias &preferencias;
    const AjustesArranque &ajustes;
    Sesion &sesion;
    FlujosSesion &flujos;
    AuthService &auth;
    DispositivoService &dispositivos;
    AppRouter &router;
    ServiciosFondo &servicios;
    Repositorios &repositorios;
    CajaService &caja;
    EntornoImpresion &impresion;
    // The keys of the data folder the preferences live in (the saved accounts' device
    // key); none: they live in the preferences.
    ClavesCarpetaDatos *claves = nullptr;
};

}  // namespace qx
