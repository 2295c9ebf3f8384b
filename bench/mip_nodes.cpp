// Branch-and-bound throughput on small random convex MIQPs: nodes per
// second, and the cost of a node split into its QP relaxation and the
// search's own bookkeeping (stack, log, objective and branching choice).
//
// The split is measured, not estimated: after a solve, the boxes of all its
// nodes are read back from the node log and their relaxations re-solved
// with doqp on the same sparse matrices, so
//   bookkeeping per node = (solve time - relaxation time) / nodes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "QoMathNumerics.h"
#include "mip/NodeLog.h"
#include "tests/mip/unit_commitment.h"
#include "qp/QoQuadraticProgram.h"

using namespace QoMathLA;

namespace {

// Q = M'M + 0.1 I, integer variables in [-1, 1], continuous ones in
// [-2, 2], the free minimiser inside the box, rows satisfied by a random
// integer point with slack.
IntegerProgram randomProblem(int nInt, int nCont, int m, std::mt19937& rng)
{
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int n = nInt + nCont;
    Matrix<double> M(n, n), Q(n, n), A(m, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) M(i, j) = u(rng);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) {
            double s = i == j ? 0.1 : 0.0;
            for (int k = 0; k < n; ++k) s += M(k, i) * M(k, j);
            Q(i, j) = s;
        }
    Vector<double> c(n), ub(n), lb(n), x0(n), b(m);
    Vector<int> kind(n);
    for (int i = 0; i < n; ++i) {
        kind[i] = i < nInt ? 1 : 0;
        lb[i] = i < nInt ? -1.0 : -2.0;
        ub[i] = i < nInt ? 1.0 : 2.0;
        x0[i] = i < nInt ? std::round(u(rng)) : u(rng);
    }
    // c = -Q x* for a random x* inside the box: fractional relaxations.
    Vector<double> xs(n);
    for (int j = 0; j < n; ++j) xs[j] = 0.5 * (lb[j] + ub[j]) + 0.5 * (ub[j] - lb[j]) * u(rng);
    for (int i = 0; i < n; ++i) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) s += Q(i, j) * xs[j];
        c[i] = -s;
    }
    for (int r = 0; r < m; ++r) {
        double s = 0.0;
        for (int j = 0; j < n; ++j) {
            A(r, j) = u(rng);
            s += A(r, j) * x0[j];
        }
        b[r] = s + 0.2 + 0.5 * (u(rng) + 1.0);
    }
    return IntegerProgram(Q, c, ub, lb, A, b, kind);
}

long long infeasibleNodes = 0;

// The (lb, ub) box of every node in a node log, in order; counts the nodes
// logged as infeasible.
std::vector<std::pair<std::vector<double>, std::vector<double>>> nodeBoxes(const std::string& log)
{
    std::ifstream in(log);
    std::vector<std::pair<std::vector<double>, std::vector<double>>> boxes;
    std::vector<double> ub;
    auto numbers = [](const std::string& line) {
        std::istringstream s(line.substr(4));
        std::vector<double> v;
        for (double x; s >> x;) v.push_back(x);
        return v;
    };
    for (std::string line; std::getline(in, line);) {
        if (line == "Infeasible") ++infeasibleNodes;
        if (line.rfind("xub ", 0) == 0) ub = numbers(line);
        if (line.rfind("xlb ", 0) == 0) boxes.emplace_back(numbers(line), ub);
    }
    return boxes;
}

struct Relaxations {
    SparseMatrix<double> Qs, Cs;
    Vector<double> d, x, lambda;
    int m, n;
    long long iterationsTotal = 0;
    explicit Relaxations(const IntegerProgram& p) : m(p.m_A.getRows()), n(p.m_c.getSize())
    {
        Matrix<double> identity;
        identity.setIdentity(n);
        Qs = SparseMatrix<double>(p.m_Q);
        Cs = SparseMatrix<double>(p.m_A.appendToBottom(identity).appendToBottom(-identity));
        d = Vector<double>(m + 2 * n);
        for (int r = 0; r < m; ++r) d[r] = p.m_b[r];
    }
    void solve(Vector<double>& c, const std::vector<double>& lb, const std::vector<double>& ub)
    {
        for (int i = 0; i < n; ++i) {
            d[m + i] = ub[static_cast<std::size_t>(i)];
            d[m + n + i] = -lb[static_cast<std::size_t>(i)];
        }
        int iterations = 0, status = 0;
        const int meq = 0, print = 0;
        QoQuadraticProgram::doqp(Qs, c, Cs, d, x, lambda, meq, print, iterations, status);
        iterationsTotal += iterations;
    }
};

class ScratchDir {
public:
    ScratchDir()
    {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) old = cwd;
        std::string pattern = (std::filesystem::temp_directory_path() / "qomath-bench-XXXXXX").string();
        if (mkdtemp(pattern.data())) {
            dir = pattern;
            if (chdir(dir.c_str()) != 0) dir.clear();
        }
    }
    ~ScratchDir()
    {
        if (!old.empty() && chdir(old.c_str()) != 0) std::perror("chdir");
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

private:
    std::string old, dir;
};

// Args: integer variables, continuous variables, rows. Eight problems a run.
void BM_BranchAndBoundNodes(benchmark::State& state)
{
    const int nInt = static_cast<int>(state.range(0));
    const int nCont = static_cast<int>(state.range(1));
    const int m = static_cast<int>(state.range(2));
    ScratchDir scratch;
    std::mt19937 rng(4242);
    std::vector<IntegerProgram> problems;
    for (int k = 0; k < 8; ++k) problems.push_back(randomProblem(nInt, nCont, m, rng));

    // The node boxes of each problem (root relaxation first: solve repeats it).
    std::vector<std::vector<std::pair<std::vector<double>, std::vector<double>>>> boxes;
    infeasibleNodes = 0;
    long long loggedNodes = 0;
    for (IntegerProgram& p : problems) {
        int nodes = 0;
        p.solve(nodes);
        auto b = nodeBoxes(NodeLog::fileName(ipLogCounter.load()));
        loggedNodes += static_cast<long long>(b.size());
        b.insert(b.begin(), b.front());
        boxes.push_back(b);
    }

    using clock = std::chrono::steady_clock;
    double solveSeconds = 0.0, relaxSeconds = 0.0;
    long long totalNodes = 0, relaxations = 0, qpIterations = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        for (IntegerProgram& p : problems) {
            int nodes = 0;
            benchmark::DoNotOptimize(p.solve(nodes));
            totalNodes += nodes;
        }
        const auto t1 = clock::now();
        for (std::size_t k = 0; k < problems.size(); ++k) {
            Relaxations r(problems[k]);
            for (auto& box : boxes[k]) r.solve(problems[k].m_c, box.first, box.second);
            relaxations += static_cast<long long>(boxes[k].size());
            qpIterations += r.iterationsTotal;
        }
        const auto t2 = clock::now();
        solveSeconds += std::chrono::duration<double>(t1 - t0).count();
        relaxSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double perNode = 1e6 / static_cast<double>(totalNodes);
    state.counters["nodes_per_problem"] =
        static_cast<double>(totalNodes) / (8.0 * static_cast<double>(state.iterations()));
    state.counters["qp_iterations_per_relaxation"] =
        static_cast<double>(qpIterations) / static_cast<double>(relaxations);
    state.counters["infeasible_fraction"] =
        static_cast<double>(infeasibleNodes) / static_cast<double>(loggedNodes);
    state.counters["nodes_per_s"] = static_cast<double>(totalNodes) / solveSeconds;
    state.counters["us_per_node"] = solveSeconds * perNode;
    state.counters["relax_us_per_node"] = relaxSeconds * perNode;
    state.counters["bookkeeping_us_per_node"] = (solveSeconds - relaxSeconds) * perNode;
}

BENCHMARK(BM_BranchAndBoundNodes)
    ->Args({3, 0, 2})
    ->Args({5, 2, 3})
    ->Args({8, 2, 4})
    ->Args({12, 4, 6})
    ->Unit(benchmark::kMillisecond);

// The on/off schedule of 3 units over 4 periods (tests/mip/unit_commitment.h):
// arg 0 the plain entry (demand as two rows per period, the node log
// written), arg 1 the settings entry (demand as equalities, no log).
void BM_OnOffSchedule(benchmark::State& state)
{
    const bool settingsEntry = state.range(0) == 1;
    ScratchDir scratch;
    IntegerProgram p = unit_commitment::problem(settingsEntry);
    MiqpSettings settings;
    settings.log = NodeLogTarget::none;
    settings.equalityRows = unit_commitment::periods;
    int nodes = 0;
    double seconds = 0.0;
    long long solves = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        if (settingsEntry) {
            const MiqpResult r = p.solve(settings);
            nodes = r.nodes;
            if (r.status != MiqpStatus::optimal) state.SkipWithError("not solved to optimality");
        } else {
            benchmark::DoNotOptimize(p.solve(nodes));
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        ++solves;
    }
    state.counters["nodes"] = nodes;
    state.counters["seconds_per_solve"] = seconds / static_cast<double>(solves);
}

BENCHMARK(BM_OnOffSchedule)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
