// The native part of the `qomath` package; the package's __init__.py gives
// it its Python face (argument conversion, result objects, docstrings).
#include "native_support.h"

PYBIND11_MODULE(_native, m)
{
    m.doc() = "Native bindings of the QoMathNumerics library (use the qomath package).";
    qomath_py::registerExceptions(m);
    qomath_py::bindLinearSolvers(m);
    qomath_py::bindAnalysis(m);
    qomath_py::bindReaders(m);
    qomath_py::bindQp(m);
    qomath_py::bindMiqp(m);
}
