// qomath linsolve: a sparse linear system from Matrix Market files.
#include "commands.h"
#include "linear_system.h"
#include "output_file.h"
#include "tool_error.h"

#include "io/matrix_market.h"
#include "io/text_input.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>

namespace qomath_tool {

namespace {

// A solution is reported when its backward error is at most this (a backward
// stable factorization gives a small multiple of the unit roundoff) and its
// residual at most this fraction of the right-hand side.
constexpr double kBackwardErrorLimit = 1e-10;
// Checked for each right-hand side after the backward error. The two limits catch different cases:
// a column with backward error 1e-14 and residual 1e-3 of ||b|| passes the first and is refused by
// this one.
constexpr double kResidualLimit = 1e-6;

// Filled by the command line parser. An empty rhsPath means B = A * ones, "-" as an input path
// means standard input, and an empty or "-" outputPath sends the solution to standard output.
struct LinsolveOptions {
    std::string matrixPath;
    std::string rhsPath;
    std::string method;
    std::string outputPath;
};

// fmt must hold exactly one conversion, for a double. Text beyond 63 characters is cut off rather
// than overrunning the buffer.
std::string format(const char* fmt, double v)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, fmt, v);
    return buffer;
}

// Returns only when every right-hand side passed the accuracy checks. Refusals leave as UsageError
// or NoResult, so no solution is written for them.
int runLinsolve(const LinsolveOptions& o)
{
    const LinearMethod method = methodFromName(o.method);
    std::unique_ptr<OutputFile> output;
    // Made before the input is read and committed only after the solution is written, so an
    // exception in between leaves it uncommitted. The pointer stays null for standard output,
    // which selects the other branch at the end.
    if (!o.outputPath.empty() && o.outputPath != "-") output = std::make_unique<OutputFile>(o.outputPath, std::vector<std::string>{o.matrixPath, o.rhsPath});

    const std::string matrixName = o.matrixPath == "-" ? "<stdin>" : o.matrixPath;
    const std::string matrixText = qoio::readPath(o.matrixPath);
    LinearSystem system = systemFromMatrix(qoio::parseMatrixMarket(matrixText, matrixName), matrixName,
                                           matrixMarketSizeLine(matrixText));
    // Besides being a useless system, n = 0 would make the index arithmetic on x below divide by
    // zero.
    if (system.n == 0) throw UsageError(matrixName + ": the matrix is empty (0 x 0): there is no system to solve");
    checkStructure(system);  // before anything of the matrix's order is allocated
    const bool onesSolution = o.rhsPath.empty();
    if (onesSolution) {
        setOnesSolutionRightHandSide(system);
    } else {
        // Standard input can be consumed only once, and the matrix has already taken it.
        if (o.rhsPath == "-" && o.matrixPath == "-") throw UsageError("the matrix and the right-hand side cannot both be read from standard input");
        const std::string rhsName = o.rhsPath == "-" ? "<stdin>" : o.rhsPath;
        const std::string rhsText = qoio::readPath(o.rhsPath);
        setRightHandSide(system, qoio::parseMatrixMarket(rhsText, rhsName), rhsName, matrixMarketSizeLine(rhsText));
    }

    LinearSolution solution;
    try {
        solution = solveLinearSystem(system, method);
    } catch (const NoResult& e) {
        // Thrown again only to put the matrix's name in front; exceptions of other types pass
        // through unchanged.
        throw NoResult(matrixName + ": " + e.what());
    }

    // Every entry of x must be finite, and x must solve a nearby system: a
    // small backward error, and a residual that is small next to b (a large
    // one, with a small backward error, means a huge x of a matrix singular
    // to working precision).
    const size_t n = static_cast<size_t>(system.n);
    // x holds the solutions column after column, n values each. With n = 3 and two right-hand
    // sides, k = 4 is reported as x(2, 2): row 4 % 3 + 1, column 4 / 3 + 1. With a single
    // right-hand side the column index is left out.
    for (size_t k = 0; k < solution.x.size(); ++k)
        if (!std::isfinite(solution.x[k]))
            throw NoResult(matrixName + ": the solution is not finite (x(" + std::to_string(k % n + 1) +
                           (system.rhsColumns > 1 ? ", " + std::to_string(k / n + 1) : std::string()) + ") = " +
                           format("%g", solution.x[k]) + "): the matrix is singular or too badly conditioned");
    // The summary gives the worst value over all right-hand sides. One column over a limit refuses
    // the whole solution, and the message names the first such column, counted from 1.
    double worst = 0.0, worstResidual = 0.0;
    for (size_t c = 0; c < solution.backwardError.size(); ++c) {
        const double eta = solution.backwardError[c], rho = solution.relativeResidual[c];
        // Written as a negated <= so that a NaN, for which every ordered comparison is false, is
        // refused as well. The residual test below does the same.
        if (!(eta <= kBackwardErrorLimit))
            throw NoResult(matrixName + ": the solution is not accurate: backward error " + format("%.3e", eta) +
                           " (right-hand side " + std::to_string(c + 1) + "), above " +
                           format("%.0e", kBackwardErrorLimit));
        if (!(rho <= kResidualLimit))
            throw NoResult(matrixName + ": the matrix is singular to working precision: the residual ||b - A x|| is " +
                           format("%.3e", rho) + " of ||b|| (right-hand side " + std::to_string(c + 1) + ")");
        worst = std::max(worst, eta);
        worstResidual = std::max(worstResidual, rho);
    }
    // For information only: a large distance from the ones is reported but refuses nothing, since
    // an ill-conditioned matrix can give one even with a small backward error.
    double onesError = 0.0;
    if (onesSolution)
        for (double v : solution.x) onesError = std::fmax(onesError, std::fabs(v - 1.0));

    // Built as text once because it is used twice: as the comments inside the Matrix Market output
    // and, when a file is written, on standard output.
    std::ostringstream summary;
    summary << "Solved a " << system.n << " x " << system.n << " system (" << system.entries.size()
            << " stored entries, " << system.rhsColumns << " right-hand side" << (system.rhsColumns == 1 ? "" : "s")
            << ") by " << methodName(method) << " in " << format("%.3f", solution.seconds) << " s.\n";
    summary << "Backward error ||b - A x|| / (||A|| ||x|| + ||b||): " << format("%.3e", worst) << "\n";
    summary << "Relative residual ||b - A x|| / ||b||: " << format("%.3e", worstResidual) << "\n";
    if (onesSolution)
        summary << "Right-hand side A * ones (no RHS file given); largest |x - 1|: " << format("%.3e", onesError) << "\n";

    if (output) {
        qoio::writeMatrixMarketArray(output->stream(), system.n, system.rhsColumns, solution.x, summary.str());
        // The success message comes after the commit, so it is not printed if writing or
        // committing throws.
        output->commit();
        std::cout << summary.str() << "Solution written to " << o.outputPath << "\n";
    } else {
        // The solution goes to standard output; the summary rides along as
        // comments, so the output stays a valid Matrix Market file.
        OutputFile out("-");
        qoio::writeMatrixMarketArray(out.stream(), system.n, system.rhsColumns, solution.x, summary.str());
        out.commit();
    }
    return kExitUsable;
}

} // namespace

Command addLinsolveCommand(CLI::App& app)
{
    // The options are bound by reference and filled when the command line is parsed, after this
    // function has returned. The shared pointer captured by the callback below keeps them alive
    // until then.
    auto options = std::make_shared<LinsolveOptions>();
    CLI::App* sub = app.add_subcommand("linsolve", "Solve A X = B with A and B in Matrix Market files; the solution X\n"
                                                   "is written in Matrix Market format with its backward error");
    sub->add_option("MATRIX", options->matrixPath, "square matrix A (Matrix Market; '-' reads standard input)")
        ->required()
        ->type_name("");
    sub->add_option("RHS", options->rhsPath,
                    "right-hand sides B, one per column (Matrix Market); without it B = A * ones,\n"
                    "so that the exact solution is all ones")
        ->type_name("");
    const std::vector<std::string> available = availableMethodNames();
    // Falls back to the first available method when gauss is not available. This must come before
    // capture_default_str, which records the value held at that moment for the help text.
    options->method = methodAvailable(LinearMethod::Gauss) ? "gauss" : available.front();
    sub->add_option("--method", options->method,
                    "solver: gauss (sparse LU), cholesky (sparse, symmetric positive definite),\n"
                    "dense-gauss, dense-cholesky")
        ->check(CLI::IsMember({"gauss", "cholesky", "dense-gauss", "dense-cholesky"}))
        ->capture_default_str();
    sub->add_option("-o,--output", options->outputPath,
                    "write the solution to this file (written whole or not at all) and a summary\n"
                    "to standard output; by default the solution goes to standard output")
        ->type_name("FILE");
    return {sub, [options] { return runLinsolve(*options); }};
}

} // namespace qomath_tool
