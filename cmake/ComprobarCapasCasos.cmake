# Checks that cmake/ComprobarCapas.cmake finds the faults it is there for: each case writes a
# small tree under TRABAJO, runs the check on it and compares the outcome.
#
#   cmake -DTRABAJO=<scratch folder> -DCABECERAS_WIDGETS=<Qt's QtWidgets include folder>
#         -P cmake/ComprobarCapasCasos.cmake
cmake_minimum_required(VERSION 3.25)
set(comprobar ${CMAKE_CURRENT_LIST_DIR}/ComprobarCapas.cmake)
set(fallidos 0)

# caso(<name> <"ok" | regex the report must show> <file> <line> [<file> <line>...])
# Every file of the tree is written with its one line.
function(caso nombre esperado)
  set(raiz "${TRABAJO}/${nombre}")
  file(REMOVE_RECURSE "${raiz}")
  file(MAKE_DIRECTORY "${raiz}/src" "${raiz}/tests")
  set(args ${ARGN})
  list(LENGTH args n)
  math(EXPR ultimo "${n} - 1")
  foreach(i RANGE 0 ${ultimo} 2)
    math(EXPR j "${i} + 1")
    list(GET args ${i} ruta)
    list(GET args ${j} linea)
    file(WRITE "${raiz}/${ruta}" "${linea}\n")
  endforeach()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -DRAIZ=${raiz} -DCABECERAS_WIDGETS=${CABECERAS_WIDGETS} -P ${comprobar}
    RESULT_VARIABLE rc OUTPUT_VARIABLE salida ERROR_VARIABLE salida)
  set(bien FALSE)
  if(esperado STREQUAL "ok")
    if(rc EQUAL 0)
      set(bien TRUE)
    endif()
  elseif(NOT rc EQUAL 0 AND salida MATCHES "${esperado}")
    set(bien TRUE)
  endif()
  if(bien)
    message("bien: ${nombre}")
  else()
    message("MAL: ${nombre}: se esperaba '${esperado}', salió (código ${rc}):\n${salida}")
    math(EXPR f "${fallidos} + 1")
    set(fallidos ${f} PARENT_SCOPE)
  endif()
endfunction()

set(vacio "// vacío")

# A tree whose includes all point down, with the helpers the table names: passes.
caso(todo_hacia_abajo "ok"
  src/core/util/u.h                        "#include <QString>"
  src/core/backend/b.h                     "#include \"core/util/u.h\""
  src/shared/models/m.h                    "#include \"core/backend/b.h\""
  src/shared/services/s.h                  "#include \"shared/models/m.h\""
  src/shared/repositories/r.cpp            "#include \"shared/services/s.h\""
  src/shared/widgets/w.cpp                 "#include <QWidget>"
  src/sesion/sesion.h                      "#include \"sesion/router/router.h\""
  src/sesion/router/router.h               "#include \"sesion/sesion.h\""
  src/features/home/h.cpp                  "#include \"features/caja/c.h\""
  src/features/caja/c.h                    "#include \"sesion/sesion.h\""
  src/features/caja/c.cpp                  "#include \"c.moc\""
  src/app/quexal_app.h                     "#include \"features/home/h.h\""
  src/features/home/h.h                    "#include \"shared/widgets/w.h\""
  src/shared/widgets/w.h                   "#include \"shared/repositories/r.h\""
  src/shared/repositories/r.h              "${vacio}"
  tests/support/soporte.h                  "#include <QString>"
  tests/support/backend_memoria.h          "#include \"core/backend/b.h\""
  tests/support/entorno_app.h              "#include \"app/quexal_app.h\""
  tests/core/backend/pg/base.h             "#include \"support/soporte.h\""
  tests/shared/models/test_m.cpp           "#include \"core/backend/pg/base.h\""
  tests/shared/models/test_n.cpp           "#include \"support/backend_memoria.h\""
  tests/features/home/test_h.cpp           "#include \"support/entorno_app.h\""
  tests/galeria/test_g.cpp                 "#include \"features/home/h.h\"")

# A record that reaches up to a repository.
caso(modelo_incluye_repositorio
  "src/shared/models/m.h: incluye src/shared/repositories/r.h \\(shared/repositories\\), fuera de lo que shared/models puede incluir"
  src/shared/models/m.h                    "#include \"shared/repositories/r.h\""
  src/shared/repositories/r.h              "${vacio}")

# The same, written relative to the including file.
caso(ruta_relativa_hacia_arriba
  "src/core/util/u.cpp: incluye src/shared/models/m.h"
  src/core/util/u.cpp                      "#include \"../../shared/models/m.h\""
  src/shared/models/m.h                    "${vacio}")

# The session holders are above the repositories, not beside them.
caso(repositorio_incluye_sesion
  "src/shared/repositories/r.cpp: incluye src/sesion/sesion.h"
  src/shared/repositories/r.cpp            "#include \"sesion/sesion.h\""
  src/sesion/sesion.h                      "${vacio}")

# Folders below that a layer skips: the session reaches no process, a screen no backend
# header, printing no backend (a screen's test, through the application, still may).
caso(sesion_incluye_proceso
  "src/sesion/servicios.cpp: incluye src/shared/procesos/p.h \\(shared/procesos\\)"
  src/sesion/servicios.cpp                 "#include \"shared/procesos/p.h\""
  src/shared/procesos/p.h                  "${vacio}")
caso(pantalla_incluye_backend
  "src/features/caja/c.cpp: incluye src/core/backend/b.h \\(core/backend\\)"
  src/features/caja/c.cpp                  "#include \"core/backend/b.h\""
  src/core/backend/b.h                     "${vacio}")
caso(impresion_incluye_backend
  "src/shared/printing/i.cpp: incluye src/core/backend/sqlite/s.h \\(core/backend\\)"
  src/shared/printing/i.cpp                "#include \"core/backend/sqlite/s.h\""
  src/core/backend/sqlite/s.h              "${vacio}")
caso(prueba_de_pantalla_incluye_backend "ok"
  tests/features/caja/test_c.cpp           "#include \"core/backend/b.h\""
  src/core/backend/b.h                     "${vacio}")

# A service with a widget header, by class name and by module path.
caso(servicio_con_widget "src/shared/services/s.cpp: incluye <QDialog> de Qt Widgets"
  src/shared/services/s.cpp                "#include <QDialog>")
caso(repositorio_con_qtwidgets "src/shared/repositories/r.h: incluye <QtWidgets/QWidget> de Qt Widgets"
  src/shared/repositories/r.h              "#include <QtWidgets/QWidget>")

# A model test with a widget header, one including the application, one using an app-level
# helper, one a helper of a higher test folder.
caso(prueba_de_modelo_con_widget "tests/shared/models/test_m.cpp: incluye <QLabel>"
  tests/shared/models/test_m.cpp           "#include <QLabel>")
caso(prueba_de_modelo_incluye_app "tests/shared/models/test_m.cpp: incluye src/app/quexal_app.h \\(app\\)"
  tests/shared/models/test_m.cpp           "#include \"app/quexal_app.h\""
  src/app/quexal_app.h                     "${vacio}")
caso(prueba_de_servicio_con_ayuda_de_app
  "tests/shared/services/test_s.cpp: incluye tests/support/entorno_app.h \\(app\\)"
  tests/shared/services/test_s.cpp         "#include \"support/entorno_app.h\""
  tests/support/entorno_app.h              "${vacio}")
caso(prueba_de_backend_con_ayuda_de_repositorios
  "tests/core/backend/test_b.cpp: incluye tests/shared/repositories/banco.h"
  tests/core/backend/test_b.cpp            "#include \"shared/repositories/banco.h\""
  tests/shared/repositories/banco.h        "${vacio}")

# A screen header that also declares its card and its dialog; a screen beside a helper
# widget, and a shared widget beside its dialog, pass.
caso(cabecera_con_dos_pantallas
  "src/features/caja/caja_screen.h: declara varias pantallas, diálogos u hojas \\(CajaScreen, TarjetaCaja, DialogCaja\\)"
  src/features/caja/caja_screen.h
  "class CajaScreen : public QWidget {}\nclass TarjetaCaja final : public QFrame {}\nclass DialogCaja : public DialogRedondeado {}")
caso(pantallas_en_cabeceras_propias "ok"
  src/features/caja/caja_screen.h          "class CajaScreen : public QWidget {}\nclass BotonCaja : public QAbstractButton {}"
  src/features/caja/cobro_sheet.h          "class CobroSheet : public DialogRedondeado {}"
  src/shared/widgets/filtro.h              "class FiltroWidget : public QWidget {}\nclass DialogFiltro : public DialogRedondeado {}"
  src/features/caja/c.cpp                  "class CajaScreen : public QWidget {}\nclass TarjetaCaja : public QFrame {}")

# A new helper in tests/support must say its layer.
caso(ayuda_sin_capa "tests/support/nueva.h: ayuda de pruebas sin capa"
  tests/support/nueva.h                    "#include <QString>")

if(fallidos GREATER 0)
  message(FATAL_ERROR "${fallidos} casos de la comprobación de capas fallan")
endif()
