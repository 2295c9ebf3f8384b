#pragma once
// Conversions between NumPy arrays and the library's containers, and the
// translation of the library's exceptions into Python's, for the native part
// of the `qomath` package. Arrays arrive already checked and converted by
// the Python layer (contiguous int32 / float64); what is checked here is
// what the library itself would not check.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <string>

#include "QoMathNumerics.h"

namespace qomath_py {

namespace py = pybind11;

using IntArray = py::array_t<int, py::array::c_style | py::array::forcecast>;
using RealArray = py::array_t<double, py::array::c_style | py::array::forcecast>;
using RealFortranArray = py::array_t<double, py::array::f_style | py::array::forcecast>;

// A ValueError naming the argument.
[[noreturn]] void badArgument(const std::string& argument, const std::string& what);

// Length of a one-dimensional array, or a ValueError naming it.
py::ssize_t vectorLength(const py::array& a, const std::string& argument);

// A rows x cols sparse matrix from 0-based compressed rows; the pattern is
// checked first (starts nondecreasing from 0, indices inside the matrix).
QoMathLA::SparseMatrix<double> sparseFromCsr(int rows, int cols, const IntArray& indptr,
                                             const IntArray& indices, const RealArray& data,
                                             const std::string& argument);

// A fresh NumPy copy of a library vector.
py::array_t<double> toNumpy(const QoMathLA::Vector<double>& v);

// Registers the exception classes and the translator of the library's
// exceptions (xmsg, the integer throws, the readers' ParseError).
void registerExceptions(py::module_& m);

void bindLinearSolvers(py::module_& m);
void bindAnalysis(py::module_& m);
void bindReaders(py::module_& m);
void bindQp(py::module_& m);
void bindMiqp(py::module_& m);

} // namespace qomath_py
