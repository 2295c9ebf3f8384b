// read_qps: a QPS/MPS file as arrays (the Python layer makes the SciPy
// matrices): entries as 0-based triplets, bounds with +-inf for none.
#include "native_support.h"

#include <pybind11/stl.h>

#include "io/qps_reader.h"

namespace qomath_py {
namespace {

// Reads a QPS or MPS file into a QpModel and returns its fields as a dict. readQps parses with the
// GIL released and takes it back before building Python objects; copyOf then gives each array its
// own storage, because the model is destroyed on return.
template <class T>
py::array_t<T> copyOf(const std::vector<T>& v)
{
    py::array_t<T> out(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), out.mutable_data());
    return out;
}

// Chosen over the template for vectors of unsigned char; the array is uint8, not bool.
py::array_t<unsigned char> copyOf(const std::vector<unsigned char>& v)
{
    py::array_t<unsigned char> out(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), out.mutable_data());
    return out;
}

py::dict readQps(const std::string& path)
{
    qoio::QpModel model;
    {
        py::gil_scoped_release release;
        model = qoio::readQpsFile(path);
    }
    py::dict d;
    d["name"] = model.name;
    d["objective_name"] = model.objectiveName;
    d["maximize"] = model.maximize;
    d["row_names"] = model.rowNames;
    d["col_names"] = model.colNames;
    // One character for each entry, so position i belongs to row i.
    d["row_types"] = std::string(model.rowTypes.begin(), model.rowTypes.end());
    d["l"] = copyOf(model.rowLower);
    d["u"] = copyOf(model.rowUpper);
    d["q"] = copyOf(model.c);
    d["c0"] = model.c0;
    d["lb"] = copyOf(model.colLower);
    d["ub"] = copyOf(model.colUpper);
    d["is_integer"] = copyOf(model.isInteger);
    d["is_semicontinuous"] = copyOf(model.isSemiContinuous);
    // Three parallel arrays (row, column, value): entry k is read at index k of each.
    d["A"] = py::make_tuple(copyOf(model.A.row), copyOf(model.A.col), copyOf(model.A.value));
    d["P"] = py::make_tuple(copyOf(model.Q.row), copyOf(model.Q.col), copyOf(model.Q.value));
    return d;
}

} // namespace

void bindReaders(py::module_& m) { m.def("_read_qps", &readQps, py::arg("path")); }

} // namespace qomath_py
