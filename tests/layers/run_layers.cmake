# The layering check on small trees: an upward include and a SuiteSparse
# header outside the kernel library each stop it, naming the file; includes
# downward, beside the file and of system headers pass.
#   cmake -DSOURCE_DIR=<source root> -DWORK_DIR=<scratch> -P run_layers.cmake
set(check ${SOURCE_DIR}/cmake/CheckLayers.cmake)

function(plant tree path text)
  file(WRITE ${tree}/${path} "${text}\n")
endfunction()

function(run_check tree result output)
  execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${tree} -P ${check}
                  RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${result} ${rc} PARENT_SCOPE)
  set(${output} "${out}${err}" PARENT_SCOPE)
endfunction()

function(expect_refused name text path)
  set(tree ${WORK_DIR}/${name})
  file(REMOVE_RECURSE ${tree})
  plant(${tree} qp/QpSolver.h "#pragma once")
  plant(${tree} containers/Vector.h "#pragma once")
  plant(${tree} model/m.h "#pragma once")
  plant(${tree} ${path} "${text}")
  run_check(${tree} rc out)
  if(rc EQUAL 0)
    message(FATAL_ERROR "${name}: the check passed ${path} holding\n${text}\nbut must refuse it")
  endif()
  if(NOT out MATCHES "${path}")
    message(FATAL_ERROR "${name}: the check failed without naming ${path}:\n${out}")
  endif()
endfunction()

# Upward: a solver and a container reaching the QP, a reader
# reaching the library, the library reaching the model above it.
expect_refused(solver_to_qp "#include \"qp/QpSolver.h\"" solvers/s.cpp)
expect_refused(container_to_qp "#include \"../qp/QpSolver.h\"" containers/c.h)
expect_refused(reader_to_library "#include \"containers/Vector.h\"" io/r.cpp)
expect_refused(library_to_model "#include \"model/m.h\"" qp/q.cpp)
# SuiteSparse outside the kernel library, and a SuiteSparse header the
# presolve is not allowed.
expect_refused(amd_in_solvers "#include <amd.h>" solvers/order.cpp)
expect_refused(cholmod_in_qp "#include <suitesparse/cholmod.h>" qp/lu.cpp)

# What is allowed passes.
set(tree ${WORK_DIR}/allowed)
file(REMOVE_RECURSE ${tree})
plant(${tree} QoMathNumerics.h "#include \"containers/Vector.h\"\n#include \"qp/QpSolver.h\"")
plant(${tree} qp/QpSolver.h "#include \"../containers/Vector.h\"\n#include \"qp_internal.h\"")
plant(${tree} qp/qp_internal.h "#include <vector>")
plant(${tree} qp/presolve/rank.cpp "#include <SuiteSparseQR.hpp>\n#include \"qp/QpSolver.h\"")
plant(${tree} containers/Vector.h "#include \"kernels/k.h\"\n#include <cmath>")
plant(${tree} kernels/k.h "#pragma once")
plant(${tree} controlutility/order.cpp "#include <amd.h>\n#include \"kernels/k.h\"")
plant(${tree} io/reader.cpp "#include \"io/reader.h\"\n#include \"generated.h\"")
plant(${tree} io/reader.h "#pragma once")
plant(${tree} model/form.cpp "#include \"io/reader.h\"\n#include \"QoMathNumerics.h\"")
plant(${tree} tools/command.cpp "#include \"model/form.h\"\n#include \"commands.h\"")
run_check(${tree} rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "a tree of downward includes was refused:\n${out}")
endif()

# And the project itself keeps its layers.
run_check(${SOURCE_DIR} rc out)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the source tree includes across its layers:\n${out}")
endif()
