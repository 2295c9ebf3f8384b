# System BLAS/LAPACK and SuiteSparse, as imported targets qomath::lapack and
# qomath::suitesparse, which only the kernel library links; and
# qomath::spqr, SuiteSparse's sparse QR with the CHOLMOD matrices it takes,
# which QoMathNumerics links for the presolve's rank test of the equality
# rows (qp/presolve/dependent_rows.cpp), and KLU and UMFPACK, the pivoting LUs
# the QP's Newton solver falls back on (qp/newton_pivoting.cpp). cmake/CheckLayers.cmake
# keeps every other SuiteSparse header out of QoMathNumerics.

set(QOMATH_KERNEL_LINK_OPTIONS)
set(QOMATH_KERNEL_DEFINITIONS)
set(QOMATH_KERNEL_RPATH)
if(QOMATH_BLAS STREQUAL "BLIS-serial")
  # Debian's serial BLIS under the reference LAPACK, both linked in from their
  # position-independent archives, whatever the libblas.so.3 / liblapack.so.3
  # alternatives point to. BLIS is re-entrant and starts no thread, so the
  # kernel library needs no lock around it; but BLIS 0.9 runs its generic
  # kernels on processors it does not know (AMD family 1Ah among them), and
  # the reference LAPACK is slow on small orders.
  find_library(QOMATH_BLIS_ARCHIVE NAMES libblis.a
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/blis-serial /usr/lib/blis-serial
    NO_DEFAULT_PATH)
  find_library(QOMATH_LAPACK_ARCHIVE NAMES liblapack_pic.a
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib
    NO_DEFAULT_PATH)
  find_library(QOMATH_GFORTRAN_LIBRARY NAMES gfortran libgfortran.so.5
    PATHS /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE} /usr/lib/gcc/${CMAKE_LIBRARY_ARCHITECTURE}/12)
  if(NOT QOMATH_BLIS_ARCHIVE OR NOT QOMATH_LAPACK_ARCHIVE OR NOT QOMATH_GFORTRAN_LIBRARY)
    message(FATAL_ERROR "Serial BLIS or the reference LAPACK archive not found (Debian: "
                        "libblis-serial-dev liblapack-dev libgfortran5); run scripts/install-deps.sh "
                        "or set QOMATH_BLAS to a BLA_VENDOR to use a different BLAS.")
  endif()
  find_package(Threads REQUIRED)
  add_library(qomath::lapack INTERFACE IMPORTED)
  set_target_properties(qomath::lapack PROPERTIES
    INTERFACE_LINK_LIBRARIES
      "${QOMATH_LAPACK_ARCHIVE};${QOMATH_BLIS_ARCHIVE};${QOMATH_GFORTRAN_LIBRARY};Threads::Threads;m")
  # The kernel library keeps its own calls on the copies it carries, exports
  # the BLAS names so that the SuiteSparse LU it calls finds the same serial
  # BLAS first, and keeps the LAPACK names to itself.
  set(QOMATH_KERNEL_LINK_OPTIONS "LINKER:-Bsymbolic" "LINKER:--exclude-libs,liblapack_pic.a")
  set(QOMATH_KERNEL_DEFINITIONS QOMATH_REENTRANT_BLAS)
elseif(QOMATH_BLAS STREQUAL "OpenBLAS-serial")
  # Debian's serial OpenBLAS: it starts no thread, but it is not re-entrant
  # (concurrent calls may be handed one work buffer), so the kernel library
  # serializes its calls into it (controlutility/kernel_lock.h).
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
  # The installed kernel library looks for libopenblas.so.0 in the serial
  # build's folder first, not where the system's alternative points.
  get_filename_component(QOMATH_KERNEL_RPATH "${QOMATH_OPENBLAS_LIBRARY}" DIRECTORY)
else()
  set(BLA_VENDOR ${QOMATH_BLAS})
  find_package(LAPACK REQUIRED)
  add_library(qomath::lapack INTERFACE IMPORTED)
  set_target_properties(qomath::lapack PROPERTIES
    INTERFACE_LINK_LIBRARIES "${LAPACK_LIBRARIES};${BLAS_LIBRARIES}")
endif()

find_path(QOMATH_SUITESPARSE_INCLUDE_DIR amd.h PATH_SUFFIXES suitesparse REQUIRED)
set(QOMATH_SUITESPARSE_LIBS)
foreach(lib spqr umfpack klu btf cholmod amd colamd camd ccolamd suitesparseconfig)
  find_library(QOMATH_SS_${lib} NAMES ${lib} REQUIRED)
  list(APPEND QOMATH_SUITESPARSE_LIBS ${QOMATH_SS_${lib}})
endforeach()
add_library(qomath::suitesparse INTERFACE IMPORTED)
set_target_properties(qomath::suitesparse PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${QOMATH_SUITESPARSE_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${QOMATH_SUITESPARSE_LIBS}")
add_library(qomath::spqr INTERFACE IMPORTED)
set_target_properties(qomath::spqr PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${QOMATH_SUITESPARSE_INCLUDE_DIR}"
  INTERFACE_LINK_LIBRARIES "${QOMATH_SS_spqr};${QOMATH_SS_cholmod};${QOMATH_SS_klu};${QOMATH_SS_umfpack};${QOMATH_SS_suitesparseconfig}")

# CXSparse: a peer of the sparse operations, used only by the benchmarks.
find_library(QOMATH_SS_cxsparse NAMES cxsparse)

# nlohmann-json: the tool's --json output (and the tests that read it back).
if(QOMATH_BUILD_TOOLS)
  find_package(nlohmann_json 3 REQUIRED)
endif()
