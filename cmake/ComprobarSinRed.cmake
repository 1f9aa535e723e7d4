# Fails when the program PROGRAMA, or a library it loads at start, needs Qt's network
# stack (Qt Network, Qt WebSockets, QCoro's network parts): those come with the network
# module, loaded the first time a request is sent.
execute_process(COMMAND ldd ${PROGRAMA} OUTPUT_VARIABLE bibliotecas RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAMA} falló (${rc})")
endif()
foreach(nombre libQt6Network libQt6WebSockets libQCoro6Network libQCoro6WebSockets)
  if(bibliotecas MATCHES "${nombre}")
    message(FATAL_ERROR "${PROGRAMA} carga ${nombre} al arrancar:\n${bibliotecas}")
  endif()
endforeach()
if(NOT bibliotecas MATCHES "libQt6Widgets")
  message(FATAL_ERROR "ldd no lista las bibliotecas de ${PROGRAMA}:\n${bibliotecas}")
endif()
message(STATUS "${PROGRAMA} arranca sin la pila de red")
