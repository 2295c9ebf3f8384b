// Array conversions and exception translation shared by the bindings.
#include "native_support.h"

#include <cmath>

#include "io/parse_error.h"

namespace qomath_py {

// Refuses malformed arguments with ValueErrors that name them, copies data between NumPy and the
// library, and turns C++ exceptions into Python ones. sparseFromCsr relies on vectorLength for its
// sizes, and both report through badArgument. The translator set up by registerExceptions serves
// calls made after module import.
void badArgument(const std::string& argument, const std::string& what)
{
    throw py::value_error(argument + ": " + what);
}

py::ssize_t vectorLength(const py::array& a, const std::string& argument)
{
    if (a.ndim() != 1) badArgument(argument, "expected a one-dimensional array");
    return a.shape(0);
}

QoMathLA::SparseMatrix<double> sparseFromCsr(int rows, int cols, const IntArray& indptr,
                                             const IntArray& indices, const RealArray& data,
                                             const std::string& argument)
{
    if (rows < 0 || cols < 0) badArgument(argument, "negative dimension");
    if (vectorLength(indptr, argument + " indptr") != rows + 1)
        badArgument(argument, "indptr must have rows + 1 entries");
    const int* p = indptr.data();
    const py::ssize_t nnz = vectorLength(indices, argument + " indices");
    if (vectorLength(data, argument + " data") != nnz)
        badArgument(argument, "indices and data differ in length");
    // Ends first, then order: for 2 rows and 3 entries, starts 0, 1, 3 pass, while 0, 4, 3 pass
    // here and are refused by the loop below. With no rows the single start must be 0.
    if (p[0] != 0 || p[rows] != nnz) badArgument(argument, "indptr does not span the entries");
    for (int i = 0; i < rows; ++i)
        if (p[i + 1] < p[i]) badArgument(argument, "indptr decreases");
    const int* ci = indices.data();
    const double* v = data.data();
    for (py::ssize_t k = 0; k < nnz; ++k) {
        if (ci[k] < 0 || ci[k] >= cols) badArgument(argument, "column index outside the matrix");
        if (!std::isfinite(v[k])) badArgument(argument, "entries must be finite");
    }
    return QoMathLA::SparseMatrix<double>::fromCompressedRows(rows, cols, p, ci, v);
}

py::array_t<double> toNumpy(const QoMathLA::Vector<double>& v)
{
    const int n = v.getSize();
    py::array_t<double> out(n);
    double* o = out.mutable_data();
    for (int i = 0; i < n; ++i) o[i] = v[i];
    return out;
}

void registerExceptions(py::module_& m)
{
    // ParseError is a ValueError that carries the file and the line.
    static py::exception<qoio::ParseError> parseError(m, "ParseError", PyExc_ValueError);
    // Static because the translator is a lambda without captures, yet needs both exception types
    // for as long as the module lives.
    static py::exception<QoMathLA::xmsg> solverError(m, "SolverError", PyExc_RuntimeError);
    py::register_exception_translator([](std::exception_ptr p) {
        try {
            // An exception that no clause below catches leaves the translator, and pybind11 passes
            // it on to the next one.
            if (p) std::rethrow_exception(p);
        } catch (const qoio::ParseError& e) {
            if (e.line() == 0) {
                // the file itself could not be read
                PyErr_SetString(PyExc_OSError, e.what());
                return;
            }
            // Builds the instance by hand, since PyErr_SetString could not attach the file, line
            // and reason.
            py::object err = py::reinterpret_borrow<py::object>(parseError.ptr())(e.what());
            err.attr("file") = e.file();
            err.attr("line") = e.line();
            err.attr("reason") = e.reason();
            PyErr_SetObject(parseError.ptr(), err.ptr());
        } catch (const QoMathLA::xmsg& e) {
            // dimension mismatch, transposed operand, division by zero:
            // the caller's values; factorization failures: the solver's
            const bool badInput = e.code == 5 || e.code == 9 || e.code == 10 || e.code == 12;
            const std::string text = e.message + " (code " + std::to_string(e.code) + ")";
            // Code 5 thus raises ValueError, while code 4 raises SolverError.
            PyErr_SetString(badInput ? PyExc_ValueError : solverError.ptr(), text.c_str());
        } catch (int code) {
            // Thrown integers carry no text, so the number goes into the message: doqp's -1 reads
            // "library code -1".
            const std::string text = "the solver failed (library code " + std::to_string(code) + ")";
            PyErr_SetString(solverError.ptr(), text.c_str());
        }
    });
}

} // namespace qomath_py
