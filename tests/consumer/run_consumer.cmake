# The install check. Installs the built project into a scratch prefix, then:
#  1. lists the installed headers and fails on an internal one, on a header
#     that includes something not installed beside it, and on one that does
#     not compile by itself;
#  2. fails when libQoMathNumerics.so exports internals (the qp, mip,
#     cholesky and analysis helpers) or the kernel library exports anything
#     but its routines (no Fortran-named symbol such as xerbla_ that would
#     replace another library's);
#  3. builds consumer.cpp and every C++ example of README.md's "Using the
#     library", taken from the README text now, against the package with
#     find_package, with a caller's folder of same-named headers first on the
#     include path, and runs them;
#  4. builds and runs consumer.cpp with the pkg-config flags.
cmake_policy(VERSION 3.18)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
set(include_root ${prefix}/include)
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "install failed: ${rc}")
endif()

# --- 1. installed headers --------------------------------------------------
file(GLOB_RECURSE everything RELATIVE ${include_root} ${include_root}/*)
set(headers)
foreach(f ${everything})
  if(NOT f MATCHES "^QoMathNumerics/")
    message(FATAL_ERROR "installed outside include/QoMathNumerics/: ${f}")
  endif()
  string(REGEX REPLACE "^QoMathNumerics/" "" h ${f})
  list(APPEND headers ${h})
endforeach()
list(SORT headers)
string(REPLACE ";" "\n  " shown "${headers}")
message("Installed headers:\n  ${shown}")
if(NOT "QoMathNumerics.h" IN_LIST headers)
  message(FATAL_ERROR "the umbrella header QoMathNumerics.h is not installed")
endif()
# Internal headers: the kernel declarations, the kernel library, the readers
# and the tool; every lower-case header of the library's folders (internal
# helpers are named so; xmsg.h is the exception type's own name); and the
# branch and bound's helpers.
set(internal_named mip/NodeLog.h mip/NodeStack.h)
set(bad)
foreach(h ${headers})
  get_filename_component(base ${h} NAME)
  if(h MATCHES "^(kernels|controlutility|io|tools|tests|bench|fuzz)/"
     OR (base MATCHES "^[a-z]" AND NOT base STREQUAL "xmsg.h")
     OR h IN_LIST internal_named)
    list(APPEND bad ${h})
  endif()
endforeach()
if(bad)
  message(FATAL_ERROR "internal headers installed: ${bad}")
endif()
set(decoy ${WORK_DIR}/decoy)
foreach(h ${headers})
  set(path ${include_root}/QoMathNumerics/${h})
  get_filename_component(dir ${path} DIRECTORY)
  file(STRINGS ${path} quoted REGEX "^ *# *include *\"")
  foreach(line ${quoted})
    string(REGEX REPLACE "^ *# *include *\"([^\"]+)\".*" "\\1" name "${line}")
    if(NOT EXISTS ${dir}/${name})
      message(FATAL_ERROR "${h} includes \"${name}\", which is not installed beside it")
    endif()
  endforeach()
  file(STRINGS ${path} angled REGEX "^ *# *include *<(containers|solvers|qp|mip|analysis|kernels|io)/")
  if(angled)
    message(FATAL_ERROR "${h} includes a library header through the include path: ${angled}")
  endif()
  # a caller's own header of the same path and of the same name
  get_filename_component(base ${h} NAME)
  foreach(d ${h} ${base})
    file(WRITE ${decoy}/${d} "#error \"a caller's ${d} was read in place of the library's\"\n")
  endforeach()
endforeach()
foreach(h ${headers})
  file(WRITE ${WORK_DIR}/one_header.cpp "#include <QoMathNumerics/${h}>\n")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -std=c++17 -fsyntax-only -Wall -Wextra -Werror
                          -I${decoy} -I${include_root} ${WORK_DIR}/one_header.cpp
                  RESULT_VARIABLE rc ERROR_VARIABLE err)
  if(rc)
    message(FATAL_ERROR "${h} does not compile on its own:\n${err}")
  endif()
endforeach()

# --- 2. exported symbols -----------------------------------------------------
find_program(NM nm REQUIRED)
file(GLOB numerics_so ${prefix}/lib*/libQoMathNumerics.so ${prefix}/lib/*/libQoMathNumerics.so)
file(GLOB kernel_so ${prefix}/lib*/libQoMathControlUtility.so ${prefix}/lib/*/libQoMathControlUtility.so)
if(NOT numerics_so OR NOT kernel_so)
  message(FATAL_ERROR "the shared libraries are not installed")
endif()
execute_process(COMMAND ${NM} -D --defined-only -C ${numerics_so} OUTPUT_VARIABLE exported RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "nm failed on ${numerics_so}")
endif()
string(REGEX MATCHALL "[^\n]*[^A-Za-z_](qp|mip|cholesky|analysis_detail|qo_[a-z_]+)::[^\n]*" leaked "${exported}")
string(REGEX MATCHALL "[^\n]*(anonymous namespace|NodeLog|NodeStack)[^\n]*" leaked_too "${exported}")
if(leaked OR leaked_too)
  string(REPLACE ";" "\n" leaked "${leaked};${leaked_too}")
  message(FATAL_ERROR "libQoMathNumerics.so exports internals:\n${leaked}")
endif()
string(REGEX MATCHALL "\n" lines "${exported}")
list(LENGTH lines count)
message("libQoMathNumerics.so exports ${count} symbols, none internal")
execute_process(COMMAND ${NM} -D --defined-only ${kernel_so} OUTPUT_VARIABLE kernel RESULT_VARIABLE rc)
string(REGEX MATCHALL "[^\n]* [a-z][a-z0-9_]*_\n" fortran "${kernel}\n")
string(REGEX MATCHALL "[^\n]* _ZN?[0-9]*qo_[^\n]*" kernel_internal "${kernel}")
if(fortran OR kernel_internal)
  message(FATAL_ERROR "libQoMathControlUtility.so exports more than its routines:\n${fortran}${kernel_internal}")
endif()

# --- 3. the consumer and the README's examples -------------------------------
file(READ ${SOURCE_DIR}/README.md readme)
string(FIND "${readme}" "\n## Using the library\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "README.md has no section \"Using the library\"")
endif()
string(SUBSTRING "${readme}" ${start} -1 section)
string(SUBSTRING "${section}" 1 -1 rest)
string(FIND "${rest}" "\n## " stop)
if(NOT stop EQUAL -1)
  string(SUBSTRING "${rest}" 0 ${stop} section)
endif()
set(example_dir ${WORK_DIR}/examples)
set(examples)
set(n 0)
while(TRUE)
  string(FIND "${section}" "```cpp\n" open)
  if(open EQUAL -1)
    break()
  endif()
  math(EXPR body "${open} + 7")
  string(SUBSTRING "${section}" ${body} -1 section)
  string(FIND "${section}" "\n```" close)
  if(close EQUAL -1)
    message(FATAL_ERROR "README.md: an example block is not closed")
  endif()
  string(SUBSTRING "${section}" 0 ${close} code)
  string(SUBSTRING "${section}" ${close} -1 section)
  math(EXPR n "${n} + 1")
  file(WRITE ${example_dir}/readme_example_${n}.cpp "${code}\n")
  list(APPEND examples readme_example_${n})
endwhile()
if(n LESS 4)
  message(FATAL_ERROR "README.md's \"Using the library\" shows ${n} C++ examples; expected the four of doqp, IntegerProgram, QoSVDAnalysis and a sparse solve")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/consumer -B ${WORK_DIR}/build
                        -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_BUILD_TYPE=Release
                        -DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}
                        -DEXAMPLE_DIR=${example_dir} -DDECOY_DIR=${decoy}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "consumer configure failed: ${rc}")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WORK_DIR}/build RESULT_VARIABLE rc OUTPUT_VARIABLE out
                ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "consumer build failed: ${rc}\n${out}")
endif()
set(run_dir ${WORK_DIR}/run)  # the MIQP example writes its node log where it runs
file(MAKE_DIRECTORY ${run_dir})
foreach(program consumer ${examples})
  execute_process(COMMAND ${WORK_DIR}/build/${program} WORKING_DIRECTORY ${run_dir}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message("== ${program}\n${out}")
  if(rc)
    message(FATAL_ERROR "${program} failed: ${rc}")
  endif()
endforeach()

# --- 4. pkg-config -----------------------------------------------------------
find_program(PKG_CONFIG pkg-config)
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/lib/pkgconfig:${prefix}/lib/${CMAKE_LIBRARY_ARCHITECTURE}/pkgconfig)
  execute_process(COMMAND ${PKG_CONFIG} --cflags --libs QoMathNumerics
                  RESULT_VARIABLE rc OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc)
    message(FATAL_ERROR "pkg-config does not know QoMathNumerics")
  endif()
  separate_arguments(flags UNIX_COMMAND "${flags}")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -std=c++17 -I${decoy} ${SOURCE_DIR}/tests/consumer/consumer.cpp ${flags}
                          -o ${WORK_DIR}/consumer-pc RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "pkg-config build failed")
  endif()
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib
                          ${WORK_DIR}/consumer-pc RESULT_VARIABLE rc OUTPUT_QUIET)
  if(rc)
    message(FATAL_ERROR "pkg-config consumer run failed")
  endif()
endif()

# --- 5. the Python package ----------------------------------------------------
# Installed below the prefix when it was built: imported from there (not from
# the build tree) and used once, through the installed shared libraries.
if(PYTHON_EXECUTABLE AND PYTHON_PACKAGE_DIR)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env PYTHONPATH=${prefix}/${PYTHON_PACKAGE_DIR}
            ${PYTHON_EXECUTABLE} -c
            "import qomath, numpy as np; assert qomath.__file__.startswith('${prefix}'), qomath.__file__; r = qomath.solve_qp(np.eye(2), [-1.0, -1.0], [[1.0, 1.0]], [-np.inf], [1.0]); assert r.status == qomath.QpStatus.OPTIMAL, r.status; print('installed qomath:', r.x)"
    WORKING_DIRECTORY ${WORK_DIR} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  message("== Python package\n${out}")
  if(rc)
    message(FATAL_ERROR "the installed Python package does not import and solve: ${rc}")
  endif()
endif()
