// qomath miqp: a mixed-integer QP from an MPS/QPS file, by branch and bound.
#include "commands.h"
#include "json_writer.h"
#include "miqp_run.h"
#include "output_file.h"
#include "tool_error.h"

#include "io/qps_reader.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <memory>

namespace qomath_tool {

namespace {

// Options that are not given keep the defaults of MiqpRunOptions. The limits default to -1 for
// "none", which the checks on the command line do not accept, so an explicit 0 stays distinct from
// "not given".
struct MiqpOptions {
    std::string path;
    MiqpRunOptions run;
    bool json = false;
    std::string solutionPath;
};

// Semi-continuous is tested first, so a column with both flags is shown as semi-continuous.
// runMiqp gives such a column the same precedence.
const char* kindName(const qoio::QpModel& m, size_t j)
{
    return m.isSemiContinuous[j] ? "semi-continuous" : m.isInteger[j] ? "integer" : "continuous";
}

// Reads the model, solves it, and reports in one of two forms. Both depend on r.found: x and the
// values that go with it are shown only when it is true, even though a refused point may still be
// in r.x.
int runMiqpCommand(const MiqpOptions& o)
{
    std::unique_ptr<OutputFile> solutionFile;
    if (!o.solutionPath.empty()) solutionFile = std::make_unique<OutputFile>(o.solutionPath, std::vector<std::string>{o.path});
    const std::string name = o.path == "-" ? "<stdin>" : o.path;
    qoio::QpModel model = qoio::readQpsFile(o.path);

    MiqpRunResult r = runMiqp(model, name, o.run);
    // Warnings go to standard error, so with --json standard output holds nothing but the object.
    for (const std::string& w : r.warnings) std::cerr << "qomath: warning: " << name << ": " << w << "\n";

    if (o.json) {
        JsonObject j;
        j.add("problem", model.name).add("status", r.status).add("found", r.found).add("nodes", r.nodes);
        j.add("log_file", r.logFile);  // "" when none was written
        // The set of keys depends on the outcome: "failure" appears only without a point, and
        // "objective", "x" and the other values of the point only with one. A reader of the JSON
        // has to look at "found" first.
        if (!r.found) j.add("failure", r.failure);
        if (r.found) {
            j.add("objective", r.objective).add("best_bound", r.bestBound).add("gap", r.gap);
            j.add("primal_residual", r.primalResidual);
            j.add("columns", model.colNames).add("x", r.x);
        }
        j.add("seconds", r.seconds);
        std::cout << j.str() << "\n";
    } else {
        int integers = 0, semis = 0;
        for (int j = 0; j < model.numCols(); ++j) {
            // A column with both flags counts once, as semi-continuous. The sums rely on the flags
            // being 0 or 1.
            integers += model.isInteger[static_cast<size_t>(j)] && !model.isSemiContinuous[static_cast<size_t>(j)];
            semis += model.isSemiContinuous[static_cast<size_t>(j)];
        }
        std::printf("Problem %s (%s): %d variables (%d integer, %d semi-continuous), %d rows\n",
                    model.name.empty() ? "(unnamed)" : model.name.c_str(), name.c_str(), model.numCols(), integers,
                    semis, model.numRows());
        std::printf("Status               %s\n", r.status.c_str());
        if (r.found) {
            // The name column is as wide as the longest name but at least 4, so that the kinds and
            // values line up.
            size_t width = 4;
            for (const std::string& c : model.colNames) width = std::max(width, c.size());
            std::printf("Point:\n");
            // The comparison with 0.0 also holds for negative zero, so such a value prints as 0
            // and not as -0.
            for (size_t j = 0; j < r.x.size(); ++j)
                std::printf("  %-*s  %-15s  %.10g\n", static_cast<int>(width), model.colNames[j].c_str(),
                            kindName(model, j), r.x[j] == 0.0 ? 0.0 : r.x[j]);
            std::printf("Objective            %.10g\n", r.objective);
            std::printf("Best bound           %.10g (gap %.3g)\n", r.bestBound, r.gap);
            std::printf("Max primal residual  %.3e (largest violation of a row or bound)\n", r.primalResidual);
        } else {
            std::printf("No point was found: %s.\n", r.failure.c_str());
        }
        std::printf("Nodes                %d\n", r.nodes);
        std::printf("Node log             %s\n", r.logFile.empty() ? "not written" : r.logFile.c_str());
        std::printf("Time                 %.3f s\n", r.seconds);
    }
    // Without a point the file is never committed.
    if (solutionFile && r.found) {
        char buffer[32];
        for (double v : r.x) {
            // 17 significant digits are enough to read back the same double. The longest such
            // text, a sign, 17 digits, a point and an exponent like e-308, is 24 characters and
            // fits the buffer.
            std::snprintf(buffer, sizeof buffer, "%.17g", v == 0.0 ? 0.0 : v);
            solutionFile->stream() << buffer << "\n";
        }
        solutionFile->commit();
        // Left out with --json, where this line would follow the object on standard output.
        if (!o.json) std::printf("Solution written to %s\n", o.solutionPath.c_str());
    }
    // Both printf and std::cout are used above, so both are flushed before the last messages go to
    // standard error.
    std::fflush(stdout);
    std::cout.flush();
    if (!r.found) {
        std::cerr << "qomath: " << name << ": " << r.failure << std::endl;
        return kExitNoResult;
    }
    // A search cut short by a limit still counts as usable: the warning tells the user, while the
    // exit status is the same as for an optimal point.
    if (r.status != "optimal")
        std::cerr << "qomath: warning: " << name << ": the search stopped early (" << r.status
                  << "); the point is the best found, not proven optimal" << std::endl;
    return kExitUsable;
}

} // namespace

Command addMiqpCommand(CLI::App& app)
{
    // Shared with the callback, because parsing fills these fields after this function has
    // returned.
    auto o = std::make_shared<MiqpOptions>();
    CLI::App* sub = app.add_subcommand("miqp", "Solve a mixed-integer convex QP given as an MPS/QPS file (integer\n"
                                               "markers, BV/LI/UI and SC bounds) by branch and bound");
    sub->add_option("FILE", o->path, "MPS/QPS file ('-' reads standard input)")->required()->type_name("");
    // PositiveNumber refuses 0, which is the default that leaves columns free. The upper limit,
    // kMaxFreeBound, is tested later in runMiqp.
    sub->add_option("--free-bound", o->run.freeBound,
                    "give a continuous column without a finite bound this bound instead, with a\n"
                    "warning (by default such a column stays free); integer and semi-continuous\n"
                    "columns need their own")
        ->check(CLI::PositiveNumber);
    // 0 is accepted and passed on as a real limit, not as "no limit".
    sub->add_option("--node-limit", o->run.nodeLimit, "stop after this many nodes")->check(CLI::NonNegativeNumber);
    sub->add_option("--time-limit", o->run.timeLimit, "stop after this many seconds")
        ->check(CLI::NonNegativeNumber);
    sub->add_option("--gap", o->run.relativeGap,
                    "relative gap: nodes that cannot improve the incumbent by more than this\n"
                    "fraction of its value are pruned (default 0)")
        ->check(CLI::NonNegativeNumber);
    // The word none is compared exactly, so a log file of that name has to be given with a path,
    // such as ./none.
    sub->add_option("--log", o->run.log,
                    "node log: this FILE, or 'none' (default: the next free ipNNNNNNNN.dat\n"
                    "in the working directory)")
        ->type_name("FILE|none");
    sub->add_flag("--json", o->json, "print one JSON object instead (found, objective, x, nodes, node log)");
    sub->add_option("--solution", o->solutionPath, "write the point to this file, one value per line")->type_name("FILE");
    return {sub, [o] { return runMiqpCommand(*o); }};
}

} // namespace qomath_tool
