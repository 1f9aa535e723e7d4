# Compiles the fonts fetched by scripts/install-deps.sh (and their licences) into a Qt
# resource library. Without the fonts the build stops and says how to get them.
file(GLOB QUEXAL_FONT_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/fonts/*/*.ttf
                                              ${CMAKE_SOURCE_DIR}/resources/fonts/*/OFL.txt)
if(NOT QUEXAL_FONT_FILES)
  message(FATAL_ERROR "Faltan las fuentes en resources/fonts: ejecuta scripts/install-deps.sh")
endif()
set(qrc "${CMAKE_BINARY_DIR}/quexal_fonts.qrc")
set(body "<RCC>\n  <qresource prefix=\"/\">\n")
# The fonts are stored uncompressed: the program registers them in place, without copying
# or unpacking 4 MB at every start.
foreach(f IN LISTS QUEXAL_FONT_FILES)
  file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR}/resources ${f})
  string(APPEND body "    <file alias=\"${rel}\" compression-algorithm=\"none\">${f}</file>\n")
endforeach()
# The schema the embedded backend creates its tables from.
file(GLOB QUEXAL_SCHEMA CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/backend/schema.sql)
foreach(f IN LISTS QUEXAL_SCHEMA)
  string(APPEND body "    <file alias=\"backend/schema.sql\">${f}</file>\n")
endforeach()
string(APPEND body "  </qresource>\n</RCC>\n")
file(CONFIGURE OUTPUT ${qrc} CONTENT "${body}")
file(GLOB QUEXAL_QRC CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/resources/*.qrc)
# An OBJECT library, so the resource initialisers are always linked in.
add_library(quexal_resources OBJECT ${qrc} ${QUEXAL_QRC})
target_link_libraries(quexal_resources PUBLIC Qt6::Core)
