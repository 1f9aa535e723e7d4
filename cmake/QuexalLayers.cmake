# quexal_layer(<target> <dirs> <deps...>)
# Builds every .cpp under the given folders into one static library; a folder written
# "!path" leaves out what lies under it (it belongs to another layer). A layer with no
# sources yet is an INTERFACE library that only forwards its dependencies. A layer reuses the
# precompiled header of its kind (cmake/QuexalPch.cmake): the base one below the screens
# (QUEXAL_CAPAS_SIN_WIDGETS), the one with the widget headers above.
# With QUEXAL_UNITY (on by default) a layer compiles its files in batches of
# QUEXAL_UNITY_LOTE files of one folder, one translation unit each: headers are read and
# templates instantiated once per batch instead of once per file, which divides the time of a
# clean build several times. File-local names must therefore differ between the files of
# one folder (of one layer, in the layers that batch across folders: see below).
option(QUEXAL_UNITY "Compile each layer's files in batches (unity build)" ON)
set(QUEXAL_UNITY_LOTE 20 CACHE STRING "Files per batch of a unity build")
if(QUEXAL_UNITY)
  # In a batch every file but the first is an included file, and GCC then warns about each
  # type that uses a file-local one, which is what file-local types are for.
  add_compile_options(-Wno-subobject-linkage)
endif()
set(QUEXAL_LAYERS "" CACHE INTERNAL "")

# Layers whose batches run across folders: their folders hold a few files each, and cutting
# at every folder made many small batches, each paying again for loading the precompiled
# header and instantiating the same templates. Their file-local names must therefore differ
# across the whole layer. (The services' two folders fill two batches either way.)
set(QUEXAL_LOTES_SIN_CARPETA quexal_features quexal_sesion quexal_backend)
# quexal_lotes_por_carpeta(<target> <sources>): the unity batches of a target, each made of
# at most QUEXAL_UNITY_LOTE .cpp files (in name order) of one folder, or of any folder in the
# layers of QUEXAL_LOTES_SIN_CARPETA.
function(quexal_lotes_por_carpeta target sources)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  set(carpeta_anterior "")
  set(en_lote 0)
  set(lote 0)
  foreach(s IN LISTS sources)
    if(NOT s MATCHES "\\.cpp$")
      continue()
    endif()
    get_filename_component(carpeta ${s} DIRECTORY)
    if(target IN_LIST QUEXAL_LOTES_SIN_CARPETA)
      set(carpeta "${target}")
    endif()
    if(NOT carpeta STREQUAL carpeta_anterior OR en_lote EQUAL QUEXAL_UNITY_LOTE)
      math(EXPR lote "${lote} + 1")
      set(en_lote 0)
      set(carpeta_anterior ${carpeta})
    endif()
    math(EXPR en_lote "${en_lote} + 1")
    set_source_files_properties(${s} PROPERTIES UNITY_GROUP ${target}_${lote})
  endforeach()
endfunction()
# quexal_moc_sin_pch_si_vacio(<target> <sources>): in a layer whose headers declare no class
# for moc, the file AUTOMOC compiles is empty; it is compiled without the precompiled header,
# as loading the header costs several seconds of processor time. (A header that gains
# Q_OBJECT before the next configure still builds: its moc then parses the headers itself.)
function(quexal_moc_sin_pch_si_vacio target sources)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.h$")
      file(STRINGS ${s} marcas REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE" LIMIT_COUNT 1)
      if(marcas)
        return()
      endif()
    endif()
  endforeach()
  set_source_files_properties(${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/mocs_compilation.cpp
                              PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
endfunction()
function(quexal_layer target dirs)
  set(sources "")
  set(excluded "")
  foreach(dir IN LISTS dirs)
    if(dir MATCHES "^!")
      string(SUBSTRING "${dir}" 1 -1 dir)
      list(APPEND excluded ${dir})
      continue()
    endif()
    file(GLOB_RECURSE found CONFIGURE_DEPENDS
         ${CMAKE_SOURCE_DIR}/${dir}/*.cpp ${CMAKE_SOURCE_DIR}/${dir}/*.h)
    list(APPEND sources ${found})
  endforeach()
  list(FILTER sources EXCLUDE REGEX ".*/src/main\\.cpp$")
  foreach(dir IN LISTS excluded)
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_SOURCE_DIR}/${dir}/")
  endforeach()
  set(has_cpp FALSE)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARGN})
    if(QUEXAL_UNITY)
      quexal_lotes_por_carpeta(${target} "${sources}")
    endif()
    list(GET dirs 0 primera)
    string(REGEX REPLACE "^src/" "" primera "${primera}")
    if(primera IN_LIST QUEXAL_CAPAS_SIN_WIDGETS)
      target_precompile_headers(${target} REUSE_FROM quexal_pch_base)
    else()
      target_precompile_headers(${target} REUSE_FROM quexal_pch_widgets)
    endif()
    quexal_moc_sin_pch_si_vacio(${target} "${sources}")
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARGN})
  endif()
  set(QUEXAL_LAYERS ${QUEXAL_LAYERS} ${target} CACHE INTERNAL "")
endfunction()
