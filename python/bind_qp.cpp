// QpSolver from Python: the problem arrives as canonical compressed columns
// (P's upper triangle) from the Python layer; results go back as NumPy
// arrays. The GIL is released while the solver works; the log and observer
// callbacks, when given, take it back for the Python call. Calls on one
// object are serialised by the Python layer's lock.
#include <pybind11/functional.h>
#include <pybind11/stl.h>

#include <chrono>


#include "native_support.h"

#include "qp/QpSolver.h"

namespace qomath_py {
namespace {

using namespace QoMathLA;

// Wraps one QpSolver in a Python class that translates arrays and option dicts on the way in and
// the QpResult on the way out. Arguments are first copied into C++ vectors under the GIL, so that
// setup, update and solve can release it around the solver's work. Option dicts pass through
// applyOptions, which also stores the Python callables that the static callbacks reach by pointer.
// The solver holds the problem, settings and last result between calls, and update relies on its
// current problem both to fill in missing sides and to undo a partial change.
std::vector<double> toStd(const RealArray& a, const std::string& name)
{
    vectorLength(a, name);
    return std::vector<double>(a.data(), a.data() + a.shape(0));
}

// Copies, so the array stays as it is when a later solve overwrites the solver's result.
py::array_t<double> toArray(const std::vector<double>& v)
{
    py::array_t<double> out(static_cast<py::ssize_t>(v.size()));
    std::copy(v.begin(), v.end(), out.mutable_data());
    return out;
}

// Checks what bare pointers cannot tell: cols + 1 column starts (4 for 3 columns) and as many
// indices as values. The order and range of the indices and NaN values are left to
// cscFromCompressedColumns, which throws std::invalid_argument with this name.
CscMatrix csc(int rows, int cols, const IntArray& colStart, const IntArray& rowIndex,
              const RealArray& values, const char* name)
{
    if (vectorLength(colStart, std::string(name) + " indptr") != cols + 1)
        badArgument(name, "indptr must have cols + 1 entries");
    if (vectorLength(rowIndex, std::string(name) + " indices") !=
        vectorLength(values, std::string(name) + " data"))
        badArgument(name, "indices and data differ in length");
    return cscFromCompressedColumns(rows, cols, colStart.data(), rowIndex.data(), values.data(),
                                    name);
}

class PyQpSolver {
public:
    void setup(int n, int m, const IntArray& Pp, const IntArray& Pi, const RealArray& Px,
               const RealArray& q, double c0, const IntArray& Ap, const IntArray& Ai,
               const RealArray& Ax, const RealArray& l, const RealArray& u, const RealArray& lb,
               const RealArray& ub, const py::dict& options)
    {
        QpProblem p;
        p.P = csc(n, n, Pp, Pi, Px, "P");
        p.A = csc(m, n, Ap, Ai, Ax, "A");
        p.q = toStd(q, "q");
        p.c0 = c0;
        p.l = toStd(l, "l");
        p.u = toStd(u, "u");
        p.lb = toStd(lb, "lb");
        p.ub = toStd(ub, "ub");
        // Starts from the defaults, so a second setup drops earlier options that are not given
        // again; updateSettings starts from the current ones instead.
        QpSettings s;
        applyOptions(s, options);
        // From here on only p and s are read, both C++ copies, so no Python array is touched
        // without the GIL.
        py::gil_scoped_release release;
        solver.setup(p, s);
    }

    // Every part of one call is applied or none: a refused part puts the
    // parts applied before it back to their former values (which were
    // accepted once, so putting them back cannot be refused).
    void update(const py::dict& values)
    {
        // A reference into the solver: its numbers change as soon as an update is applied, so
        // whatever the undo needs is copied before the try block.
        const QpProblem& now = solver.problem();
        std::vector<double> q, l, u, lb, ub, Px, Ax;
        double c0 = now.c0;
        // One flag for each solver call. q travels with c0, l with u and lb with ub because those
        // calls take both together; c0 alone therefore still sets cost and resends the current q.
        bool cost = false, rows = false, bounds = false, hessian = false, constraints = false;
        for (auto item : values) {
            const std::string key = py::str(item.first);
            if (item.second.is_none()) continue;
            if (key == "c0") {
                c0 = item.second.cast<double>();
                cost = true;
                continue;
            }
            const std::vector<double> v = toStd(item.second.cast<RealArray>(), key);
            if (key == "q") q = v, cost = true;
            else if (key == "l") l = v, rows = true;
            else if (key == "u") u = v, rows = true;
            else if (key == "lb") lb = v, bounds = true;
            else if (key == "ub") ub = v, bounds = true;
            else if (key == "Px") Px = v, hessian = true;
            else if (key == "Ax") Ax = v, constraints = true;
            else badArgument(key, "is not something update changes");
        }
        // a side not given keeps its values
        if (cost && q.empty() && now.q.size()) q = now.q;
        // An empty vector marks a side that was not given. With only u in the dict, l is refilled
        // here, since updateRowBounds needs both.
        if (rows && l.empty()) l = now.l;
        if (rows && u.empty()) u = now.u;
        if (bounds && lb.empty()) lb = now.lb;
        if (bounds && ub.empty()) ub = now.ub;
        // the former values, for the parts that a later refusal would undo
        const int parts = cost + rows + bounds + hessian + constraints;
        QpProblem old;
        // A single part needs no copy: the solver checks its arguments before it changes anything,
        // so a refusal leaves nothing to undo.
        if (parts > 1) {
            old.c0 = now.c0;
            if (cost) old.q = now.q;
            if (rows) old.l = now.l, old.u = now.u;
            if (bounds) old.lb = now.lb, old.ub = now.ub;
            // P needs restoring only when the step after it, the constraint values, is refused.
            // Those come last, so A is never saved.
            if (hessian && constraints) old.P = now.P;
        }
        py::gil_scoped_release release;
        const auto start = std::chrono::steady_clock::now();
        // Being declared after the release, this is destroyed before it, so waiting for the GIL is
        // not counted. As a destructor it also records the time when an update throws, the undo
        // included.
        struct Clocked {
            std::chrono::steady_clock::time_point start;
            double& seconds;
            ~Clocked() { seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); }
        } clocked{start, updateSeconds};
        // Number of the last step that succeeded. Steps that were not requested leave gaps, which
        // is why the undo tests the flags too: with cost, hessian and constraints given and Ax
        // refused, applied is 4, yet only P and the cost are put back.
        int applied = 0;
        try {
            if (cost) solver.updateLinearCost(q, c0), applied = 1;
            if (rows) solver.updateRowBounds(l, u), applied = 2;
            if (bounds) solver.updateVariableBounds(lb, ub), applied = 3;
            if (hessian) solver.updateHessianValues(Px), applied = 4;
            if (constraints) solver.updateConstraintValues(Ax);
        } catch (...) {
            // Undoes in reverse order. The saved P is a whole matrix with setup's pattern, so it
            // goes back through updateHessian rather than the call that takes values alone.
            if (applied >= 4 && hessian) solver.updateHessian(old.P);
            if (applied >= 3 && bounds) solver.updateVariableBounds(old.lb, old.ub);
            if (applied >= 2 && rows) solver.updateRowBounds(old.l, old.u);
            if (applied >= 1 && cost) solver.updateLinearCost(old.q, old.c0);
            throw;
        }
    }

    void updateSettings(const py::dict& options)
    {
        // Works on a copy, so options not named keep their values and a refused key throws before
        // the solver's settings are replaced.
        QpSettings s = solver.settings();
        applyOptions(s, options);
        solver.updateSettings(s);
    }

    // warmStart may be None (keep the setting), a bool (switch it for this solve) or a tuple (x,
    // y, z) to start from.
    py::dict solve(py::object warmStart)
    {
        QpSettings s = solver.settings();
        const bool before = s.warmStart;
        if (!warmStart.is_none()) {
            if (py::isinstance<py::bool_>(warmStart)) {
                s.warmStart = warmStart.cast<bool>();
            } else {
                auto t = warmStart.cast<py::tuple>();
                if (t.size() != 3) badArgument("warm_start", "expected (x, y, z) or a bool");
                // The point alone is not enough: the solver uses it only with the warmStart
                // setting on, hence the flag set below.
                solver.setWarmStart(toStd(t[0].cast<RealArray>(), "warm_start x"),
                                    toStd(t[1].cast<RealArray>(), "warm_start y"),
                                    toStd(t[2].cast<RealArray>(), "warm_start z"));
                s.warmStart = true;
            }
            solver.updateSettings(s);
        }
        {
            py::gil_scoped_release release;
            const auto start = std::chrono::steady_clock::now();
            solver.solve();
            // Read inside the scope, before the GIL is taken back, so that waiting for other
            // Python threads does not count as solve time.
            solveSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        // The argument holds for one call: passing True with the setting off turns it on above and
        // off again here. With None nothing differs and no second update is made.
        if (s.warmStart != before) {
            s.warmStart = before;
            solver.updateSettings(s);
        }
        return resultDict(solver.result());
    }

    // Wall-clock seconds of the last update's and the last solve's C++
    // calls (the benchmark of the Python face's overhead reads them).
    py::tuple nativeSeconds() const { return py::make_tuple(updateSeconds, solveSeconds); }

private:
    // Both read 0 until the first update or solve has run.
    double updateSeconds = 0.0, solveSeconds = 0.0;

    // Static because the solver takes a plain function pointer; context is the address of the log
    // member, as set in applyOptions.
    static void logToPython(const char* text, void* context)
    {
        // The solver runs with the GIL released, so it must be held before any Python object is
        // touched.
        py::gil_scoped_acquire acquire;
        try {
            (*static_cast<py::function*>(context))(text);
        } catch (py::error_already_set& e) {
            // A Python error must not unwind through the solver's iteration. It is reported as
            // unraisable and the solve goes on.
            e.discard_as_unraisable("qomath log callback");
        }
    }

    static void observeFromPython(const QpIterationInfo& i, void* context)
    {
        py::gil_scoped_acquire acquire;
        try {
            // A new dict for each iteration, so the callable may keep it after returning.
            py::dict d;
            d["iteration"] = i.iteration;
            d["primal_objective"] = i.primalObjective;
            d["dual_objective"] = i.dualObjective;
            d["relative_mu"] = i.relativeMu;
            d["primal_infeasibility"] = i.primalInfeasibility;
            d["dual_infeasibility"] = i.dualInfeasibility;
            d["step_primal"] = i.stepPrimal;
            d["step_dual"] = i.stepDual;
            (*static_cast<py::function*>(context))(d);
        } catch (py::error_already_set& e) {
            e.discard_as_unraisable("qomath observer");
        }
    }

    // Fills s, but also stores callables in this object, so it cannot be static. Keys are handled
    // in the dict's order and an unknown one throws.
    void applyOptions(QpSettings& s, const py::dict& options)
    {
        for (auto item : options) {
            const std::string key = py::str(item.first);
            const py::handle v = item.second;
            if (key == "max_iterations") s.maxIterations = v.cast<int>();
            else if (key == "time_limit") s.timeLimit = v.cast<double>();
            else if (key == "relative_mu_tol") s.relativeMuTolDesired = v.cast<double>();
            else if (key == "primal_infeasibility_tol") s.primalInfeasibilityTolDesired = v.cast<double>();
            else if (key == "dual_infeasibility_tol") s.dualInfeasibilityTolDesired = v.cast<double>();
            else if (key == "relative_mu_tol_required") s.relativeMuTolRequired = v.cast<double>();
            else if (key == "primal_infeasibility_tol_required") s.primalInfeasibilityTolRequired = v.cast<double>();
            else if (key == "dual_infeasibility_tol_required") s.dualInfeasibilityTolRequired = v.cast<double>();
            else if (key == "infinity") s.infinity = v.cast<double>();
            else if (key == "print_level") s.printLevel = v.cast<int>();
            else if (key == "warm_start") s.warmStart = v.cast<bool>();
            else if (key == "presolve") s.presolve = v.cast<bool>();
            else if (key == "log") {
                if (v.is_none()) {
                    s.logCallback = nullptr;
                } else {
                    // Stored in the member first, because the settings carry only its address and
                    // the callable must outlive this call.
                    log = v.cast<py::function>();
                    s.logCallback = &PyQpSolver::logToPython;
                    s.logContext = &log;
                }
            } else if (key == "observer") {
                if (v.is_none()) {
                    s.observer = nullptr;
                } else {
                    observer = v.cast<py::function>();
                    s.observer = &PyQpSolver::observeFromPython;
                    s.observerContext = &observer;
                }
            } else {
                badArgument(key, "is not a setting of QpSolver");
            }
        }
    }

    static py::dict resultDict(const QpResult& r)
    {
        py::dict d;
        d["status"] = qpStatusName(r.status);
        d["x"] = toArray(r.x);
        d["y"] = toArray(r.y);
        d["z"] = toArray(r.z);
        d["objective"] = r.objective;
        d["primal_residual"] = r.primalResidual;
        d["dual_residual"] = r.dualResidual;
        d["duality_gap"] = r.dualityGap;
        d["iterations"] = r.iterations;
        d["setup_time"] = r.setupSeconds;
        d["solve_time"] = r.solveSeconds;
        const QpPresolveInfo& pi = r.presolve;
        // Without a presolve run the key is still there, holding None, so the caller can test it
        // directly.
        if (pi.ran) {
            py::dict pd;
            pd["outcome"] = pi.outcome;
            pd["original_rows"] = pi.originalRows;
            pd["original_columns"] = pi.originalColumns;
            pd["reduced_rows"] = pi.reducedRows;
            pd["reduced_columns"] = pi.reducedColumns;
            py::list removed;
            // Each entry becomes (rule, rows, columns); two dropped empty rows would read ("empty
            // row", 2, 0).
            for (const auto& e : pi.removed) removed.append(py::make_tuple(e.rule, e.rows, e.columns));
            pd["removed"] = removed;
            pd["passes"] = pi.passes;
            pd["seconds"] = pi.seconds;
            pd["finding"] = pi.finding;
            pd["infeasible_row"] = pi.infeasibleRow;
            pd["infeasible_column"] = pi.infeasibleColumn;
            d["presolve"] = pd;
        } else {
            d["presolve"] = py::none();
        }
        // An empty certificate becomes None rather than a zero-length array. Both branches are
        // wrapped as py::object because the conditional needs one common type.
        d["certificate_x"] = r.certificateX.empty() ? py::object(py::none()) : py::object(toArray(r.certificateX));
        d["certificate_y"] = r.certificateY.empty() ? py::object(py::none()) : py::object(toArray(r.certificateY));
        d["certificate_z"] = r.certificateZ.empty() ? py::object(py::none()) : py::object(toArray(r.certificateZ));
        return d;
    }

    QpSolver solver;
    // Own the references to the Python callables; the solver's settings point at these members, so
    // they must live as long as the solver may call back.
    py::function log, observer;
};

} // namespace

void bindQp(py::module_& m)
{
    // No call guard is given: the methods need the GIL for their arguments and release it
    // themselves around the solver's work.
    py::class_<PyQpSolver>(m, "_QpSolver")
        .def(py::init<>())
        .def("setup", &PyQpSolver::setup)
        .def("update", &PyQpSolver::update)
        .def("update_settings", &PyQpSolver::updateSettings)
        .def("solve", &PyQpSolver::solve)
        .def("native_seconds", &PyQpSolver::nativeSeconds);
}

} // namespace qomath_py
