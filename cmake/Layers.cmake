# The layers of the source tree, for cmake/CheckLayers.cmake and the build.
# QOMATH_LAYERS lists the folders whose includes are checked;
# QOMATH_LAYER_<folder> the folders below it that it may include (besides
# itself; `root` is QoMathNumerics.h); QOMATH_SUITESPARSE_USERS_<folder> a
# pattern of the SuiteSparse headers it may include.

# folder -> the folders below it that it may include
set(QOMATH_LAYER_kernels "")
set(QOMATH_LAYER_controlutility kernels)
set(QOMATH_LAYER_containers kernels)
set(QOMATH_LAYER_solvers containers kernels)
set(QOMATH_LAYER_analysis containers kernels)
set(QOMATH_LAYER_qp solvers containers kernels)
set(QOMATH_LAYER_mip qp solvers containers kernels)
set(QOMATH_LAYER_root mip qp analysis solvers containers kernels)   # QoMathNumerics.h
set(QOMATH_LAYER_io "")
set(QOMATH_LAYER_model io root mip qp analysis solvers containers kernels)
set(QOMATH_LAYER_tools model io root mip qp analysis solvers containers kernels)
set(QOMATH_LAYER_python io root mip qp analysis solvers containers kernels)  # the shared library's ABI
set(QOMATH_LAYERS kernels controlutility containers solvers analysis qp mip io model tools python)

# folder -> the SuiteSparse headers it may include
set(QOMATH_SUITESPARSE_USERS_controlutility "[A-Za-z_]+")
# qp/: the presolve's rank-revealing QR, and the pivoting LUs that the Newton
# solver falls back on (qp/newton_pivoting.cpp)
set(QOMATH_SUITESPARSE_USERS_qp "SuiteSparseQR|klu|umfpack")
set(QOMATH_SUITESPARSE_HEADERS
    "amd|camd|colamd|ccolamd|cholmod[a-z_]*|umfpack[a-z_]*|klu|btf|spqr|SuiteSparse[A-Za-z_]*|cs")
