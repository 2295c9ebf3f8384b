# The folders are layers: a file may include from its own folder and from
# the folders its layer lists, never from a layer above it. Run with
#   cmake -DSOURCE_DIR=<source root> [-DSTAMP=<file>] -P cmake/CheckLayers.cmake
# (the build runs it before compiling the libraries and again whenever a
# source changes; configuration runs it once). An upward include stops with
# the file, the line and what its folder may include.
#
# Quoted includes are resolved as the compiler does: beside the including
# file first, then from the source root. Includes that resolve to no file of
# the tree (system headers, generated files) are not judged here, except the
# SuiteSparse headers: only the kernel library calls SuiteSparse, and the
# presolve its sparse QR. The table is cmake/Layers.cmake.

cmake_policy(VERSION 3.18)

include(${CMAKE_CURRENT_LIST_DIR}/Layers.cmake)

if(NOT SOURCE_DIR)
  set(SOURCE_DIR ${PROJECT_SOURCE_DIR})
endif()

set(layer_files)
foreach(layer ${QOMATH_LAYERS})
  file(GLOB_RECURSE found ${SOURCE_DIR}/${layer}/*.h ${SOURCE_DIR}/${layer}/*.cpp)
  list(APPEND layer_files ${found})
endforeach()
if(EXISTS ${SOURCE_DIR}/QoMathNumerics.h)
  list(APPEND layer_files ${SOURCE_DIR}/QoMathNumerics.h)
endif()

set(violations "")
foreach(path ${layer_files})
  file(RELATIVE_PATH rel ${SOURCE_DIR} ${path})
  if(rel MATCHES "/")
    string(REGEX REPLACE "/.*" "" from "${rel}")
  else()
    set(from root)
  endif()
  get_filename_component(dir ${path} DIRECTORY)
  file(STRINGS ${path} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line ${lines})
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\"")
      set(name ${CMAKE_MATCH_1})
      set(target "")
      foreach(base ${dir} ${SOURCE_DIR})
        get_filename_component(candidate ${base}/${name} ABSOLUTE)
        if(EXISTS ${candidate} AND NOT target)
          set(target ${candidate})
        endif()
      endforeach()
      if(NOT target)
        continue()
      endif()
      file(RELATIVE_PATH included ${SOURCE_DIR} ${target})
      if(included MATCHES "^\\.\\./")
        continue()
      endif()
      if(included MATCHES "/")
        string(REGEX REPLACE "/.*" "" to "${included}")
      else()
        set(to root)
      endif()
      if(NOT to STREQUAL from AND NOT to IN_LIST QOMATH_LAYER_${from})
        string(REPLACE ";" ", " below "${QOMATH_LAYER_${from}}")
        if(NOT below)
          set(below "nothing outside ${from}/")
        endif()
        string(APPEND violations
          "  ${rel}: #include \"${name}\" reaches ${to}/, not a layer below ${from}/ "
          "(${from}/ may include: ${below})\n")
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<(suitesparse/)?(${QOMATH_SUITESPARSE_HEADERS})\\.(h|hpp)>")
      set(header ${CMAKE_MATCH_2})
      set(allowed "${QOMATH_SUITESPARSE_USERS_${from}}")
      if(NOT allowed OR NOT header MATCHES "^(${allowed})$")
        string(APPEND violations
          "  ${rel}: #include <${header}...>: SuiteSparse is called through the kernel library "
          "(controlutility/, declared in kernels/)\n")
      endif()
    endif()
  endforeach()
endforeach()

if(violations)
  message(FATAL_ERROR "Includes across the layers:\n${violations}"
          "Layers, lowest first: kernels, controlutility, containers, solvers | analysis, qp, mip, "
          "QoMathNumerics.h; io; model; tools, python (see ARCHITECTURE.md).")
endif()
if(STAMP)
  file(TOUCH ${STAMP})
endif()
