// solve_miqp: IntegerProgram's entry with settings. The Python layer hands
// the problem in the program's dense form (equality rows first, then rows
// a'x <= b) with the variable kinds; the search runs without the GIL.
#include <pybind11/stl.h>

#include "native_support.h"

#include "mip/IntegerProgram.h"

namespace qomath_py {
namespace {

using namespace QoMathLA;

// Copies NumPy arrays into the library's dense containers, runs an IntegerProgram on them and
// returns its MiqpResult as a dict. solveMiqp takes n from the length of c and m from that of b,
// then dense, vector and the check on kinds measure the other arrays against these two before the
// program is built. A mismatch leaves through badArgument as a ValueError naming the argument.
Matrix<double> dense(const RealFortranArray& a, int rows, int cols, const char* name)
{
    if (a.ndim() != 2 || a.shape(0) != rows || a.shape(1) != cols)
        badArgument(name, "expected a " + std::to_string(rows) + " x " + std::to_string(cols) + " matrix");
    Matrix<double> m(rows, cols);
    const double* p = a.data();
    // The array is column-major, so entry (i, j) sits at i + j * rows: with 3 rows, entry (1, 2)
    // is p[7]. The cast widens the product beyond int.
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i) m(i, j) = p[i + static_cast<py::ssize_t>(j) * rows];
    return m;
}

Vector<double> vector(const RealArray& a, int n, const char* name)
{
    if (vectorLength(a, name) != n) badArgument(name, "expected " + std::to_string(n) + " entries");
    return Vector<double>(n, a.data());
}

py::dict solveMiqp(const RealFortranArray& Q, const RealArray& c, const RealFortranArray& A,
                   const RealArray& b, int equalityRows, const RealArray& lb, const RealArray& ub,
                   const IntArray& kinds, double c0, const py::dict& options)
{
    const int n = static_cast<int>(vectorLength(c, "q"));
    const int m = static_cast<int>(vectorLength(b, "b"));
    Matrix<double> Qm = dense(Q, n, n, "P"), Am = dense(A, m, n, "A");
    Vector<double> cv = vector(c, n, "q"), bv = vector(b, m, "b"), lo = vector(lb, n, "lb"),
                   up = vector(ub, n, "ub");
    if (vectorLength(kinds, "kinds") != n) badArgument("kinds", "expected " + std::to_string(n) + " entries");
    Vector<int> kv(n, kinds.data());
    for (int i = 0; i < n; ++i)
        if (kv[i] < 0 || kv[i] > 2) badArgument("kinds", "codes are 0 continuous, 1 integer, 2 semi-continuous");

    MiqpSettings s;
    s.equalityRows = equalityRows;
    s.objectiveConstant = c0;
    s.log = NodeLogTarget::none;
    for (auto item : options) {
        const std::string key = py::str(item.first);
        const py::handle v = item.second;
        // None counts as not given, so the setting keeps the value it had before the loop.
        if (v.is_none()) continue;
        // log_file and log_folder write the same two fields, so the later one in the dict wins.
        if (key == "node_limit") s.nodeLimit = v.cast<int>();
        else if (key == "time_limit") s.timeLimit = v.cast<double>();
        else if (key == "relative_gap") s.relativeGap = v.cast<double>();
        else if (key == "absolute_gap") s.absoluteGap = v.cast<double>();
        else if (key == "incumbent") s.incumbent = v.cast<std::vector<double>>();
        else if (key == "log_file") s.log = NodeLogTarget::file, s.logPath = v.cast<std::string>();
        else if (key == "log_folder") s.log = NodeLogTarget::folder, s.logPath = v.cast<std::string>();
        else badArgument(key, "is not a setting of solve_miqp");
    }
    // An empty incumbent skips the length check; a non-empty one needs a value for each variable.
    if (!s.incumbent.empty() && static_cast<int>(s.incumbent.size()) != n)
        badArgument("incumbent", "expected " + std::to_string(n) + " entries");

    // The upper bounds go in before the lower ones, the reverse of this function's own parameters.
    IntegerProgram program(Qm, cv, up, lo, Am, bv, kv);
    MiqpResult r;
    {
        // The inner scope takes the GIL back before the dict is made, also when solve throws; r is
        // declared outside so that it outlives the scope.
        py::gil_scoped_release release;
        r = program.solve(s);
    }
    py::dict d;
    d["status"] = miqpStatusName(r.status);
    d["found"] = r.found;
    py::array_t<double> x(static_cast<py::ssize_t>(r.x.size()));
    std::copy(r.x.begin(), r.x.end(), x.mutable_data());
    d["x"] = x;
    d["objective"] = r.objective;
    d["best_bound"] = r.bestBound;
    d["gap"] = r.gap;
    d["nodes"] = r.nodes;
    d["failed_relaxations"] = r.failedRelaxations;
    d["pruned_by_activity"] = r.prunedByActivity;
    d["root_relaxation_solved"] = r.rootRelaxationSolved;
    d["log_file"] = r.logFile;
    d["seconds"] = r.seconds;
    return d;
}

} // namespace

void bindMiqp(py::module_& m)
{
    m.def("_solve_miqp", &solveMiqp);
}

} // namespace qomath_py
