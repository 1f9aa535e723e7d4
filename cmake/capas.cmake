# The layers as data: read by the top-level CMakeLists.txt (which library a test links)
# and by cmake/ComprobarCapas.cmake (the CTest that keeps includes pointing down).
#
# QUEXAL_CAPAS, one row per folder: "folder | library | folders its files may include".
# The folder is relative to src/ and names the same folder under tests/; a file belongs to
# the longest folder that holds it. A folder it may include is given whole ("core" allows
# core/util, core/platform and core/backend); its own folder is always allowed. Some rows
# skip a folder below them on purpose: printing reaches no backend (the composition hands
# it the logo source), the session reaches no process (the composition hands it the
# background work as functions) and the screens reach no backend header (they read data
# through repositories, services and processes).
set(QUEXAL_CAPAS
  "core/util           | quexal_util         | "
  "core/platform       | quexal_platform     | core/util"
  "core/backend        | quexal_backend      | core/platform core/util"
  "shared/models       | quexal_models       | core"
  "shared/services     | quexal_services     | shared/models core"
  "shared/bc3          | quexal_bc3          | shared/models core"
  "shared/importacion  | quexal_importacion  | shared/models core"
  "shared/repositories | quexal_repositories | shared/services shared/models core"
  "shared/printing     | quexal_printing     | shared/services shared/models core/platform core/util"
  "shared/procesos     | quexal_procesos     | shared/importacion shared/bc3 shared/printing shared/repositories shared/services shared/models core"
  "shared/widgets      | quexal_widgets      | shared core"
  "sesion              | quexal_sesion       | shared/widgets shared/printing shared/repositories shared/services shared/bc3 shared/importacion shared/models core"
  "features            | quexal_features     | sesion shared core/platform core/util"
  "app                 | quexal_app          | app features sesion shared core"
  "modulos             | quexal_visor_pdf    | "
  "modulos/red         | quexal_red          | core/platform core/util"
)

# Rows that only tests/ has, or where the tests of a folder differ from its sources.
# Screen tests drive the screens through the real composition (QuexalApp), so they link
# the application and may include it; the gallery draws whole screens.
set(QUEXAL_CAPAS_PRUEBAS
  "features            | quexal_app          | app features sesion shared core"
  "galeria             | quexal_app          | app features sesion shared core"
)

# The shared test helpers under tests/support and the folder each one belongs to: a test
# may include a helper of its own folder or of one it may include.
set(QUEXAL_SOPORTE_PRUEBAS
  "support/soporte.h          | core/util"
  "support/soporte.cpp        | core/util"
  "support/lanzador_pruebas.h   | core/util"
  "support/lanzador_pruebas.cpp | core/util"
  "support/reloj_instalado.h  | core/platform"
  "support/comparar_json.h   | core/util"
  "support/puerto_cerrado.h   | core/platform"
  "support/certificados_prueba.h | core/platform"
  "support/raton_x11.h        | shared/widgets"
  "support/textos_que_caben.h | shared/widgets"
  "support/barra_unica.h      | shared/widgets"
  "support/formas_de_dinero.h | shared/widgets"
  "support/numeros_mal_escritos.h | core/util"
  "support/sumas_a_la_vista.h | shared/widgets"
  "support/fuentes_cubiertas.h | core/platform"
  "support/backend_memoria.h  | core/backend"
  "support/backend_que_cae.h  | core/backend"
  "support/rpc_tras_una_vuelta.h | core/backend"
  "support/backend_lecturas_fallidas.h | core/backend"
  "support/dos_empresas.h     | core/backend"
  "support/historial_masivo.h | shared/services"
  "support/cierres_grabados.h | shared/printing"
  "support/dialogo_abierto.h  | shared/widgets"
  "support/avisos.h           | shared/widgets"
  "support/entorno_app.h      | app"
  "support/entorno_pantalla.h | app"
  "support/contraste.h        | shared/widgets"
  "support/disposicion_asentada.h | shared/widgets"
  "support/ventana_colocada.h | shared/widgets"
  "support/rueda_quieta.h     | shared/widgets"
  "support/jornada_programa.h | app"
  "support/galeria.h          | shared/widgets"
  "support/hojas_galeria.h    | shared/widgets"
  "support/campos_editables.h | shared/widgets"
  "support/abrir_hoja.h       | app"
  "support/pdf_galeria.h      | core/platform"
  "support/libro_crudo.h      | shared/importacion"
)

# Folders below the screens: their sources and tests include no Qt Widgets header.
set(QUEXAL_CAPAS_SIN_WIDGETS
  core/util core/platform core/backend
  shared/models shared/services shared/repositories shared/printing shared/procesos
  shared/bc3 shared/importacion
)
