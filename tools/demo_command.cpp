// qomath demo: the built-in examples, end to end.
#include "commands.h"
#include "embedded_examples.h"
#include "linear_system.h"
#include "tool_error.h"

#include "io/matrix_market.h"

#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdio>
#include <iostream>

namespace qomath_tool {

namespace {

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
    bool good = demoLinearSystem();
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
