// qomath demo: the built-in examples, end to end.
#include "commands.h"
#include "embedded_examples.h"
#include "gain_analysis.h"
#include "linear_system.h"
#include "miqp_run.h"
#include "qp_run.h"
#include "tool_error.h"

#include "io/csv_reader.h"
#include "io/matrix_market.h"
#include "io/qps_reader.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

namespace qomath_tool {

namespace {

// The number after `label` on the comment line of an example that starts with it.
double documentedValue(const std::string& text, const std::string& label)
{
    size_t at = text.find(label);
    return at == std::string::npos ? NAN : std::strtod(text.c_str() + at + label.size(), nullptr);
}

// The double-integrator MPC problem of examples/mpc_qp.qps against the
// optimum documented in its comments.
bool demoQp()
{
    std::printf("== Model-predictive-control QP: examples/mpc_qp.qps\n");
    std::string text(embeddedExample("mpc_qp.qps"));
    qoio::QpModel model = qoio::parseQps(text, "mpc_qp.qps");
    QpRunOptions options;
    options.printLevel = 0;
    QpRunResult r = runQp(model, options);
    const double documented = documentedValue(text, "* Optimal objective");
    std::printf("  %d variables, %d rows; status %d (%s), %d iterations, %.3f s\n", model.numCols(), model.numRows(),
                r.status, qpStatusMeaning(r.status), r.iterations, r.seconds);
    std::printf("  objective %.11g (documented optimum %.11g)\n", r.objective, documented);
    std::printf("  first move U0 = %.6f; max primal residual %.2e, max dual residual %.2e\n\n", r.x.empty() ? NAN : r.x[0],
                r.primalResidual, r.dualResidual);
    return qpStatusUsable(r.status) && std::fabs(r.objective - documented) <= 1e-7 * std::fabs(documented);
}
// A fresh folder under the system's temporary directory, made the working
// directory while the object lives; the previous one is restored and the
// folder removed with its contents at the end. The branch and bound writes
// its node log in the working directory, and the demo leaves nothing in the
// caller's.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::error_code e;
        previous = std::filesystem::current_path(e);
        if (e) return;
        std::string name = (std::filesystem::temp_directory_path(e) / "qomath-demo-XXXXXX").string();
        if (e || !mkdtemp(name.data())) return;
        path = name;
        std::filesystem::current_path(path, e);
        if (e) {
            std::filesystem::remove(path, e);
            path.clear();
        }
    }
    ~ScratchFolder()
    {
        if (path.empty()) return;
        std::error_code e;
        std::filesystem::current_path(previous, e);
        std::filesystem::remove_all(path, e);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool entered() const { return !path.empty(); }
    const std::filesystem::path& where() const { return path; }

private:
    std::filesystem::path previous, path;
};

long lineCount(const std::filesystem::path& file)
{
    std::ifstream in(file);
    long n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
}

// The small MIQP of examples/small_miqp.mps against the optimum derived in
// its comments.
bool demoMiqp()
{
    std::printf("== Mixed-integer QP: examples/small_miqp.mps\n");
    std::string text(embeddedExample("small_miqp.mps"));
    qoio::QpModel model = qoio::parseQps(text, "small_miqp.mps");
    ScratchFolder scratch;
    if (!scratch.entered()) {
        std::printf("  no temporary folder for the node log could be made: not solved\n\n");
        return false;
    }
    MiqpRunResult r = runMiqp(model, "small_miqp.mps", MiqpRunOptions());
    const std::filesystem::path log = scratch.where() / r.logFile;
    if (!r.found) {
        std::printf("  no integer-feasible point found\n\n");
        return false;
    }
    std::printf("  point:");
    for (size_t j = 0; j < r.x.size(); ++j) std::printf(" %s = %.6g", model.colNames[j].c_str(), r.x[j] == 0.0 ? 0.0 : r.x[j]);
    std::printf("\n  objective %.10g (derived optimum 1.16 at N = 3, B = 0, S = 0, Y = 4)\n", r.objective);
    if (r.logFile.empty())
        std::printf("  %d nodes, node log not written\n\n", r.nodes);
    else
        std::printf("  %d nodes, node log %s (%ld lines) written in the temporary folder %s, removed\n\n",
                    r.nodes, r.logFile.c_str(), lineCount(log), scratch.where().string().c_str());
    return std::fabs(r.objective - 1.16) < 1e-6;
}
// The 6 x 6 gain matrix of examples/gains_6x6.csv: the library's report and
// the findings by name.
bool demoAnalysis()
{
    std::printf("== Gain-matrix analysis: examples/gains_6x6.csv, 2 x 2 sub-matrices, threshold 200\n");
    std::string text(embeddedExample("gains_6x6.csv"));
    qoio::CsvMatrix gains = qoio::parseCsv(text, "gains_6x6.csv");
    GainAnalysisOptions options;
    options.size = 2;
    options.threshold = 200.0;
    checkAnalysisSettings(gains, options, "gains_6x6.csv");
    GainAnalysisResult r = runGainAnalysis(gains, options);
    writeReport(std::cout, r);
    std::cout << namedFindingsTable(gains, r) << "\n";
    return r.combinations == 225 && !r.findings.empty();
}
// The 9 x 9 Laplacian of examples/system.mtx with examples/rhs.mtx, whose
// solution is all ones, by every available method.
bool demoLinearSystem()
{
    std::printf("== Sparse linear system: examples/system.mtx, examples/rhs.mtx\n");
    std::string a(embeddedExample("system.mtx")), b(embeddedExample("rhs.mtx"));
    LinearSystem system = systemFromMatrix(qoio::parseMatrixMarket(a, "system.mtx"), "system.mtx", matrixMarketSizeLine(a));
    setRightHandSide(system, qoio::parseMatrixMarket(b, "rhs.mtx"), "rhs.mtx", matrixMarketSizeLine(b));
    bool good = true;
    for (const std::string& name : availableMethodNames()) {
        LinearSolution s = solveLinearSystem(system, methodFromName(name));
        double error = 0.0;
        for (double v : s.x) error = std::fmax(error, std::fabs(v - 1.0));
        std::printf("  %-15s backward error %.2e, largest |x - 1| %.2e\n", name.c_str(), s.backwardError[0], error);
        good = good && error < 1e-12;
    }
    std::printf("  known solution: x = 1 in every entry\n\n");
    return good;
}

int runDemo()
{
    bool good = demoQp();
    good = demoMiqp() && good;
    good = demoAnalysis() && good;
    good = demoLinearSystem() && good;
    return good ? kExitUsable : kExitNoResult;
}

} // namespace

Command addDemoCommand(CLI::App& app)
{
    CLI::App* sub = app.add_subcommand("demo", "Run the built-in examples end to end (also what qomath does without\n"
                                               "arguments); the same problems are in the examples/ folder as files");
    return {sub, [] { return runDemo(); }};
}

} // namespace qomath_tool
