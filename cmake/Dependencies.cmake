# System BLAS/LAPACK and SuiteSparse, as imported targets qomath::lapack and
# qomath::suitesparse. Only the kernel library links them.

if(QOMATH_BLAS STREQUAL "OpenBLAS-serial")
  # Debian's serial OpenBLAS: the kernel library then creates no threads.
  find_library(QOMATH_OPENBLAS_LIBRARY NAMES openblas
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/openblas-serial
          /usr/lib/openblas-serial
    NO_DEFAULT_PATH)
  if(NOT QOMATH_OPENBLAS_LIBRARY)
    message(FATAL_ERROR "Serial OpenBLAS not found (Debian: libopenblas-serial-dev); "
                        "set QOMATH_BLAS to another BLA_VENDOR to use a different BLAS.")
  endif()
  add_library(qomath::lapack INTERFACE IMPORTED)
  set_target_properties(qomath::lapack PROPERTIES
    INTERFACE_LINK_LIBRARIES "${QOMATH_OPENBLAS_LIBRARY}")
else()
  set(BLA_VENDOR ${QOMATH_BLAS})
  find_package(LAPACK REQUIRED)
  add_library(qomath::lapack INTERFACE IMPORTED)
  set_target_properties(qomath::lapack PROPERTIES
    INTERFACE_LINK_LIBRARIES "${LAPACK_LIBRARIES};${BLAS_LIBRARIES}")
endif()

find_path(QOMATH_SUITESPARSE_INCLUDE_DIR amd.h PATH_SUFFIXES suitesparse REQUIRED)
set(QOMATH_SUITESPARSE_LIBS)
foreach(lib umfpack klu btf cholmod amd colamd camd ccolamd suitesparseconfig)
  find_library(QOMATH_SS_${lib} NAMES ${lib} REQUIRED)
  list(APPEND QOMATH_SUITESPARSE_LIBS ${QOMATH_SS_${lib}})
endforeach()
add_library(qomath::suitesparse INTERFACE IMPORTED)
set_target_properties(qomath::suitesparse PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${QOMATH_SUITESPARSE_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${QOMATH_SUITESPARSE_LIBS}")

# CXSparse: a peer of the sparse operations, used only by the benchmarks.
find_library(QOMATH_SS_cxsparse NAMES cxsparse)

# nlohmann-json: the tool's --json output (and the tests that read it back).
if(QOMATH_BUILD_TOOLS)
  find_package(nlohmann_json 3 REQUIRED)
endif()
