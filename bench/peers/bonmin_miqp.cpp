// bonmin_miqp PROBLEM.txt [SECONDS]: Bonmin's NLP-based branch and bound
// (B-BB, Ipopt on the relaxations) on a dense MIQP of miqp_generate.py,
// through Bonmin's C++ interface with default gaps (none). Prints the
// status line with the point; the time covers Bonmin's set-up and search.
#include "miqp_problem.h"

#include <BonBonminSetup.hpp>
#include <BonCbc.hpp>
#include <BonTMINLP.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <vector>

namespace {

using Ipopt::Index;
using Ipopt::Number;

// Hands the problem to Bonmin as a quadratic objective over rows Ax <= b and variable bounds. Both
// matrices are reported as dense, so the counts in get_nlp_info and the loop order in eval_jac_g
// and eval_h must stay in step. The callbacks only read p_, and the search calls them again for
// each relaxation.
class DenseMiqp : public Bonmin::TMINLP {
public:
    explicit DenseMiqp(const qobench::MiqpProblem& p) : p_(p) {}

    bool get_variables_types(Index n, VariableType* types) override
    {
        // A nonzero kind marks an integer variable, zero a continuous one.
        for (Index i = 0; i < n; ++i) types[i] = p_.kind[i] ? INTEGER : CONTINUOUS;
        return true;
    }
    bool get_variables_linearity(Index n, Ipopt::TNLP::LinearityType* types) override
    {
        for (Index i = 0; i < n; ++i) types[i] = Ipopt::TNLP::NON_LINEAR;
        return true;
    }
    bool get_constraints_linearity(Index m, Ipopt::TNLP::LinearityType* types) override
    {
        for (Index i = 0; i < m; ++i) types[i] = Ipopt::TNLP::LINEAR;
        return true;
    }
    bool get_nlp_info(Index& n, Index& m, Index& nnzJac, Index& nnzHess,
                      Ipopt::TNLP::IndexStyleEnum& style) override
    {
        n = p_.n;
        m = p_.m;
        // The counts include zeros, since A is passed whole and Q as a whole lower triangle: n = 3
        // and m = 2 give 6 Jacobian and 6 Hessian entries. The evaluation methods fill exactly
        // this many slots.
        nnzJac = p_.n * p_.m;
        nnzHess = p_.n * (p_.n + 1) / 2;
        // Indices count from 0, as eval_jac_g and eval_h write them.
        style = Ipopt::TNLP::C_STYLE;
        return true;
    }
    bool get_bounds_info(Index n, Number* xl, Number* xu, Index m, Number* gl, Number* gu) override
    {
        for (Index i = 0; i < n; ++i) {
            xl[i] = p_.lower[i];
            xu[i] = p_.upper[i];
        }
        for (Index i = 0; i < m; ++i) {
            // Lies below Ipopt's default -1e19 threshold for minus infinity, so each row is
            // bounded only from above.
            gl[i] = -2e19;
            gu[i] = p_.b[i];
        }
        return true;
    }
    bool get_starting_point(Index n, bool, Number* x, bool, Number*, Number*, Index, bool, Number*) override
    {
        // The midpoint needs finite bounds on both sides. Bounds 0 and 5 start at 2.5, even for an
        // integer variable, because the relaxation ignores integrality.
        for (Index i = 0; i < n; ++i) x[i] = 0.5 * (p_.lower[i] + p_.upper[i]);
        return true;
    }
    bool eval_f(Index, const Number* x, bool, Number& f) override
    {
        f = p_.objective(x);
        return true;
    }
    bool eval_grad_f(Index n, const Number* x, bool, Number* g) override
    {
        for (Index i = 0; i < n; ++i) {
            // The gradient c + Qx belongs to 0.5 x'Qx + c'x with a symmetric Q, so p_.objective
            // has to be that same function, factor one half included.
            double s = p_.c[i];
            for (Index j = 0; j < n; ++j) s += p_.Q[static_cast<size_t>(i) * n + j] * x[j];
            g[i] = s;
        }
        return true;
    }
    bool eval_g(Index n, const Number* x, bool, Index m, Number* g) override
    {
        for (Index i = 0; i < m; ++i) {
            double s = 0.0;
            for (Index j = 0; j < n; ++j) s += p_.A[static_cast<size_t>(i) * n + j] * x[j];
            g[i] = s;
        }
        return true;
    }
    bool eval_jac_g(Index n, const Number*, bool, Index m, Index, Index* iRow, Index* jCol,
                    Number* values) override
    {
        for (Index i = 0, k = 0; i < m; ++i)
            for (Index j = 0; j < n; ++j, ++k) {
                // Ipopt asks for the structure first, with values null, and later for the numbers.
                // Slot k = i * n + j must mean the same entry in both calls.
                if (values) {
                    values[k] = p_.A[static_cast<size_t>(i) * n + j];
                } else {
                    iRow[k] = i;
                    jCol[k] = j;
                }
            }
        return true;
    }
    bool eval_h(Index n, const Number*, bool, Number objFactor, Index, const Number*, bool, Index,
                Index* iRow, Index* jCol, Number* values) override
    {
        for (Index i = 0, k = 0; i < n; ++i)
            for (Index j = 0; j <= i; ++j, ++k) {  // lower triangle
                if (values) {
                    // Slot k is i * (i + 1) / 2 + j, so entry (2, 1) sits at 4. The constraint
                    // multipliers play no part because linear rows have no second derivatives.
                    values[k] = objFactor * p_.Q[static_cast<size_t>(i) * n + j];
                } else {
                    iRow[k] = i;
                    jCol[k] = j;
                }
            }
        return true;
    }
    void finalize_solution(TMINLP::SolverReturn status, Index, const Number*, Number) override
    {
        status_ = status;
    }
    // Null means no branching priorities and, below, no special ordered sets.
    const BranchingInfo* branchingInfo() const override { return nullptr; }
    const SosInfo* sosConstraints() const override { return nullptr; }

    TMINLP::SolverReturn status_ = MINLP_ERROR;

private:
    // A reference, not a copy: the problem must outlive the model, which main ensures by declaring
    // it first.
    const qobench::MiqpProblem& p_;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bonmin_miqp PROBLEM.txt [SECONDS]\n");
        return 2;
    }
    try {
        const qobench::MiqpProblem problem = qobench::readMiqp(argv[1]);
        const auto start = std::chrono::steady_clock::now();
        // The smart pointer owns the model by reference count, so nothing here deletes it.
        Ipopt::SmartPtr<DenseMiqp> model = new DenseMiqp(problem);
        Bonmin::BonminSetup setup;
        // Creates the option list that the calls below write to. They must come before initialize,
        // which builds the algorithm from those options.
        setup.initializeOptionsAndJournalist();
        setup.options()->SetStringValue("bonmin.algorithm", "B-BB");
        setup.options()->SetIntegerValue("bonmin.bb_log_level", 0);
        setup.options()->SetIntegerValue("bonmin.nlp_log_level", 0);
        setup.options()->SetIntegerValue("print_level", 0);
        setup.options()->SetStringValue("sb", "yes");
        if (argc > 2) setup.options()->SetNumericValue("bonmin.time_limit", std::atof(argv[2]));
        setup.initialize(Ipopt::GetRawPtr(model));
        Bonmin::Bab search;
        search(setup);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::vector<double> x;
        // bestSolution is null when no feasible point was found. x then stays empty, and the
        // status and objective below test for that.
        if (search.bestSolution()) x.assign(search.bestSolution(), search.bestSolution() + problem.n);
        // A search stopped by the time limit prints "feasible" if it holds a point and
        // "no_solution" if not; an infeasible problem also ends as "no_solution".
        const char* status = search.mipStatus() == Bonmin::Bab::FeasibleOptimal ? "optimal"
                             : x.empty()                                      ? "no_solution"
                                                                              : "feasible";
        // The objective is recomputed from the point by the problem's own function, not taken from
        // Bonmin; 1e20 fills the field when there is no point.
        qobench::printMiqpResult(status, seconds, x.empty() ? 1e20 : problem.objective(x.data()),
                                 search.numNodes(), x);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bonmin_miqp: %s\n", e.what());
        return 1;
    }
}
