// ipopt_qp FILE.QPS SOLUTION [SECONDS]: Ipopt on the converted problem
// (free variables, g(w) = Cw with equality rows d <= g <= d and the others
// -inf <= g <= d), through Ipopt's C interface with its default options
// except the constant-derivative hints and the CPU-time limit. Writes w (the
// model's x) to SOLUTION and prints the status line; the time covers
// IpoptSolve only.
#include "qp_driver_common.h"

#include <IpStdCInterface.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

namespace {

// Passed to IpoptSolve as the user pointer and cast back in each callback. It borrows form, which
// must outlive the solve.
struct Data {
    const qoio::QpForm* form;
    // Parallel arrays with hessValue: index k describes one entry in all three, and evalH hands
    // them out in this order.
    std::vector<int> hessRow, hessCol;  // lower triangle of Q
    std::vector<double> hessValue;
    int iterations = 0;
};

// y = Q w
void multiplyQ(const qoio::CsrMatrix& q, const double* w, double* y)
{
    // Works for a rectangular matrix too: y gets one entry per row, and an empty row gives 0. y
    // must not overlap w, which is still read after y[i] is written.
    for (int i = 0; i < q.rows; ++i) {
        double s = 0.0;
        for (int k = q.rowStart[i]; k < q.rowStart[i + 1]; ++k) s += q.value[k] * w[q.colIndex[k]];
        y[i] = s;
    }
}

Bool evalF(Index n, Number* w, Bool, Number* f, UserDataPtr user)
{
    const qoio::QpForm& form = *static_cast<Data*>(user)->form;
    std::vector<double> qw(static_cast<size_t>(n));
    multiplyQ(form.Q, w, qw.data());
    double s = 0.0;
    // Sums 0.5 w'Qw + c'w in one pass. With n = 1, Q = 2, c = 3 and w = 4, qw is 8 and the sum is
    // 4 * (4 + 3) = 28. Q has to be stored with both triangles for this.
    for (Index j = 0; j < n; ++j) s += w[j] * (0.5 * qw[j] + form.c[j]);
    *f = s;
    return 1;
}

Bool evalGradF(Index n, Number* w, Bool, Number* g, UserDataPtr user)
{
    const qoio::QpForm& form = *static_cast<Data*>(user)->form;
    // Qw + c is the gradient only for a symmetric Q; the product goes straight into g before c is
    // added.
    multiplyQ(form.Q, w, g);
    for (Index j = 0; j < n; ++j) g[j] += form.c[j];
    return 1;
}

Bool evalG(Index, Number* w, Bool, Index, Number* g, UserDataPtr user)
{
    multiplyQ(static_cast<Data*>(user)->form->C, w, g);
    return 1;
}

Bool evalJacG(Index, Number*, Bool, Index, Index, Index* iRow, Index* jCol, Number* values, UserDataPtr user)
{
    const qoio::CsrMatrix& c = static_cast<Data*>(user)->form->C;
    // A null values pointer asks for the positions, otherwise for the numbers. Both branches use
    // the row storage index k as the slot, so they agree.
    if (values == nullptr) {
        for (int i = 0; i < c.rows; ++i)
            for (int k = c.rowStart[i]; k < c.rowStart[i + 1]; ++k) {
                iRow[k] = i;
                jCol[k] = c.colIndex[k];
            }
    } else {
        for (size_t k = 0; k < c.value.size(); ++k) values[k] = c.value[k];
    }
    return 1;
}

Bool evalH(Index, Number*, Bool, Number objFactor, Index, Number*, Bool, Index, Index* iRow, Index* jCol,
           Number* values, UserDataPtr user)
{
    const Data& data = *static_cast<Data*>(user);
    if (values == nullptr) {
        for (size_t k = 0; k < data.hessValue.size(); ++k) {
            iRow[k] = data.hessRow[k];
            jCol[k] = data.hessCol[k];
        }
    } else {
        // Only the objective has curvature, so its factor scales the entries and the constraint
        // multipliers are ignored.
        for (size_t k = 0; k < data.hessValue.size(); ++k) values[k] = objFactor * data.hessValue[k];
    }
    return 1;
}

Bool countIteration(Index, Index iter, Number, Number, Number, Number, Number, Number, Number, Number, Index,
                    UserDataPtr user)
{
    // Keeps the latest iteration number; the starting point is number 0. Returning nonzero lets
    // Ipopt go on.
    static_cast<Data*>(user)->iterations = iter;
    return 1;
}

const char* statusName(ApplicationReturnStatus s)
{
    switch (s) {
    case Solve_Succeeded: return "optimal";
    case Solved_To_Acceptable_Level: return "acceptable";
    case Infeasible_Problem_Detected: return "infeasible";
    case Maximum_Iterations_Exceeded: return "iteration_limit";
    case Maximum_CpuTime_Exceeded: return "time_limit";
    // Any other return code, such as a failed restoration or an invalid option, ends here.
    default: return "failed";
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: ipopt_qp FILE.QPS SOLUTION [SECONDS]\n");
        return 2;
    }
    try {
        const qobench::ConvertedProblem problem = qobench::loadProblem(argv[1]);
        const qoio::QpForm& form = problem.form;
        const int n = form.C.cols, m = form.C.rows;
        // iterations keeps its default 0, which is what gets printed if Ipopt stops before the
        // first callback.
        Data data{&form, {}, {}, {}};
        for (int i = 0; i < form.Q.rows; ++i)
            for (int k = form.Q.rowStart[i]; k < form.Q.rowStart[i + 1]; ++k)
                if (form.Q.colIndex[k] <= i) {
                    // Ipopt takes one triangle of the symmetric Hessian: entry (1, 0) is kept and
                    // its mirror (0, 1) dropped.
                    data.hessRow.push_back(i);
                    data.hessCol.push_back(form.Q.colIndex[k]);
                    data.hessValue.push_back(form.Q.value[k]);
                }
        const double inf = 2e19;  // beyond Ipopt's default 1e19 infinity
        std::vector<double> wLower(n, -inf), wUpper(n, inf), gLower(m, -inf), gUpper(form.d);
        // Equalities occupy the first rows. With one equality and d = (4, 7), row 0 becomes 4 <= g
        // <= 4 and row 1 stays open below with g <= 7.
        for (int i = 0; i < form.numEqualities; ++i) gLower[i] = form.d[i];

        // The two entry counts must equal what evalJacG and evalH fill; the 0 after them selects
        // indices counted from 0.
        IpoptProblem nlp = CreateIpoptProblem(n, wLower.data(), wUpper.data(), m, gLower.data(), gUpper.data(),
                                              static_cast<Index>(form.C.value.size()),
                                              static_cast<Index>(data.hessValue.size()), 0, evalF, evalG,
                                              evalGradF, evalJacG, evalH);
        auto option = [&](const char* key, const char* value) {
            AddIpoptStrOption(nlp, const_cast<char*>(key), const_cast<char*>(value));
        };
        AddIpoptIntOption(nlp, const_cast<char*>("print_level"), 0);
        option("sb", "yes");
        // These hints hold because Q and C never change during the solve, so Ipopt can reuse the
        // derivatives. The Jacobian needs two, as Ipopt treats equality and inequality rows
        // separately.
        option("hessian_constant", "yes");
        option("jac_c_constant", "yes");
        option("jac_d_constant", "yes");
        if (argc > 3) AddIpoptNumOption(nlp, const_cast<char*>("max_cpu_time"), std::atof(argv[3]));
        // Has to be registered before IpoptSolve, or the iteration count stays 0.
        SetIntermediateCallback(nlp, countIteration);

        // w goes in as the starting point, the origin, and comes back as the final point.
        std::vector<double> w(n, 0.0), g(m), lambda(m), zl(n), zu(n);
        double objective = 0.0;
        const auto start = std::chrono::steady_clock::now();
        const ApplicationReturnStatus status =
            IpoptSolve(nlp, w.data(), g.data(), &objective, lambda.data(), zl.data(), zu.data(), &data);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // The results live in local vectors, so they remain usable after the problem is freed.
        FreeIpoptProblem(nlp);
        // Written for every status, so the file may hold a point that is not optimal; the status
        // line tells which.
        qobench::writeSolution(argv[2], w);
        qobench::printResult(statusName(status), seconds, data.iterations);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ipopt_qp: %s\n", e.what());
        return 1;
    }
}
