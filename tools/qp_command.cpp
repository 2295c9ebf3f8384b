// qomath qp: a convex QP from an MPS/QPS file, solved by doqp.
#include "commands.h"
#include "convergence_chart.h"
#include "json_writer.h"
#include "output_file.h"
#include "qp_run.h"
#include "tool_error.h"

#include "io/qps_reader.h"

#include <CLI/CLI.hpp>

#include <cstdio>
#include <limits>
#include <iostream>
#include <memory>

namespace qomath_tool {

namespace {

// The command line's values for one qp run. The initial values are the defaults, since CLI11
// leaves a field alone when its option is not given.
struct QpOptions {
    std::string path;
    int printLevel = 1;
    // Tells an explicit --print-level 1 from the default 1, which matters only together with
    // --json.
    bool printLevelGiven = false;
    bool json = false;
    bool full = false;
    std::string solutionPath;
    std::string svgPath;
    std::string format = "auto";
    int maxIterations = 2000;
    double timeLimit = std::numeric_limits<double>::infinity();
    bool noPresolve = false;
};

// Any name but fixed and free means automatic detection. The option's IsMember check lets only
// "auto" through to that last line.
qoio::MpsFormat mpsFormat(const std::string& name)
{
    if (name == "fixed") return qoio::MpsFormat::Fixed;
    if (name == "free") return qoio::MpsFormat::Free;
    return qoio::MpsFormat::Automatic;
}

// The presolve's figures as one JSON object.
JsonObject presolveJson(const QoMathLA::QpPresolveInfo& p, const qoio::QpModel& model)
{
    // When the presolve did not run, the object holds just "on": false, so a reader of the JSON
    // must test that before looking for the other keys.
    JsonObject j;
    j.add("on", p.ran);
    if (!p.ran) return j;
    j.add("outcome", p.outcome).add("rows", p.originalRows).add("columns", p.originalColumns);
    j.add("reduced_rows", p.reducedRows).add("reduced_columns", p.reducedColumns);
    // {"<rule>": {"rows": r, "columns": c}, ...}, one rule a line
    std::string removed = "{";
    // The separator comes before each entry but the first, so no comma trails the last one. The
    // rule name goes through jsonString, which makes it a quoted key.
    for (size_t k = 0; k < p.removed.size(); ++k)
        removed += (k ? ",\n      " : "\n      ") + jsonString(p.removed[k].rule) + ": {\"rows\": " +
                   std::to_string(p.removed[k].rows) + ", \"columns\": " + std::to_string(p.removed[k].columns) + "}";
    // With no rules the text is "{}" on one line; otherwise the closing brace goes on a line of
    // its own.
    removed += p.removed.empty() ? "}" : "\n    }";
    j.addRaw("removed", removed);
    j.add("bounds_tightened", p.boundsTightened).add("sides_dropped", p.sidesDropped);
    j.add("passes", p.passes).add("seconds", p.seconds);
    if (!p.finding.empty()) j.add("finding", p.finding);
    // A negative index means that no row is named. The upper test keeps the lookup inside the
    // model's names, and the key is left out when either test fails.
    if (p.infeasibleRow >= 0 && static_cast<size_t>(p.infeasibleRow) < model.rowNames.size())
        j.add("row", model.rowNames[static_cast<size_t>(p.infeasibleRow)]);
    if (p.infeasibleColumn >= 0 && static_cast<size_t>(p.infeasibleColumn) < model.colNames.size())
        j.add("column", model.colNames[static_cast<size_t>(p.infeasibleColumn)]);
    return j;
}

std::string fmt(const char* f, double v)
{
    // snprintf cuts the text at 63 characters, so this suits single-number formats such as %.17g
    // but not %f with very large values, which can need more than 300.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, f, v);
    return buffer;
}

// Runs in a fixed order: claim the output files, read the model, solve, report, then commit the
// files. An exception on the way unwinds through the OutputFile objects, whose destructors remove
// the temporaries not yet committed.
int runQpCommand(const QpOptions& o)
{
    // Output files first, so that a bad path stops before the solve.
    std::unique_ptr<OutputFile> solutionFile, svgFile;
    // The input path is passed along so that OutputFile can refuse to replace the very file that
    // is about to be read.
    if (!o.solutionPath.empty()) solutionFile = std::make_unique<OutputFile>(o.solutionPath, std::vector<std::string>{o.path});
    if (!o.svgPath.empty()) svgFile = std::make_unique<OutputFile>(o.svgPath, std::vector<std::string>{o.path});

    const std::string name = o.path == "-" ? "<stdin>" : o.path;
    qoio::QpModel model = qoio::readQpsFile(o.path, mpsFormat(o.format));

    // Counts columns, not marks: one that is both integer and semi-continuous adds 1, because the
    // || joins the two before the sum.
    int relaxed = 0;
    for (int j = 0; j < model.numCols(); ++j)
        relaxed += model.isInteger[static_cast<size_t>(j)] || model.isSemiContinuous[static_cast<size_t>(j)];
    if (relaxed > 0)
        std::cerr << "qomath: note: " << name << ": " << relaxed
                  << " integer or semi-continuous column" << (relaxed == 1 ? " is" : "s are")
                  << " solved as continuous (the relaxation); qomath miqp keeps them" << std::endl;

    QpRunOptions run;
    // With --json the log is silent unless a level was asked for: --json alone gives 0, --json
    // --print-level 2 gives 2, and a plain run keeps the default 1.
    run.printLevel = o.json && !o.printLevelGiven ? 0 : o.printLevel;
    // Keeps standard output free for the JSON object; a log that was asked for goes to standard
    // error instead.
    run.logToStandardError = o.json;
    // The iteration table is recorded only when a chart will be drawn from it.
    run.wantTable = static_cast<bool>(svgFile);
    run.maxIterations = o.maxIterations;
    run.timeLimit = o.timeLimit;
    run.presolve = !o.noPresolve;

    if (!o.json) {
        std::printf("Problem %s (%s): %d variables, %d rows\n", model.name.empty() ? "(unnamed)" : model.name.c_str(),
                    name.c_str(), model.numCols(), model.numRows());
        // Puts the heading out before the solve, so it is visible during a long run.
        std::fflush(stdout);
    }
    QpRunResult r;
    // Turned into a UsageError so that main answers with the status for bad input; left alone, the
    // exception would reach the std::exception handler and count as a missing result.
    try {
        r = runQp(model, run);
    } catch (const std::invalid_argument& e) {
        // a limit beyond infinity on its required side, a non-convex objective
        throw UsageError(name + ": " + e.what());
    }
    const bool usable = qpStatusUsable(r.status);
    // A finding of the presolve takes precedence over the solver's status, because it tells more
    // exactly why the problem has no solution.
    const std::string meaning = r.presolve.finding.empty()
                                    ? qpStatusMeaning(r.solverStatus)
                                    : "primal infeasible: the presolve found a row or bound that cannot hold";
    // the finding counts rows and columns from 0; the names say which they are
    std::string where;
    // The text starts with a blank and a comma joins the two parts, so a row R1 and a column X1
    // give " row R1, column X1", printed further down as "(at row R1, column X1)".
    if (r.presolve.infeasibleRow >= 0 && static_cast<size_t>(r.presolve.infeasibleRow) < model.rowNames.size())
        where += " row " + model.rowNames[static_cast<size_t>(r.presolve.infeasibleRow)];
    if (r.presolve.infeasibleColumn >= 0 && static_cast<size_t>(r.presolve.infeasibleColumn) < model.colNames.size())
        where += std::string(where.empty() ? "" : ",") + " column " + model.colNames[static_cast<size_t>(r.presolve.infeasibleColumn)];

    if (o.json) {
        JsonObject j;
        j.add("problem", model.name).add("status", r.status).add("solver_status", QoMathLA::qpStatusName(r.solverStatus));
        j.add("status_meaning", meaning);
        // The object is written for unusable runs as well; a reader has to check "usable" before
        // relying on x or the objective.
        j.add("usable", usable).add("iterations", r.iterations).add("objective", r.objective);
        j.add("primal_residual", r.primalResidual).add("dual_residual", r.dualResidual).add("seconds", r.seconds);
        j.add("presolve", presolveJson(r.presolve, model));
        if (!r.logFile.empty()) j.add("log_file", r.logFile);
        if (o.full) {
            j.add("columns", model.colNames).add("x", r.x);
            j.add("rows", model.rowNames).add("lambda", r.rowMultipliers).add("bound_multipliers", r.boundMultipliers);
            // The certificates appear only when the solver filled them: the row and bound parts go
            // together under one test, the direction has its own.
            if (!r.certificateY.empty()) j.add("certificate_rows", r.certificateY).add("certificate_bounds", r.certificateZ);
            if (!r.certificateX.empty()) j.add("certificate_direction", r.certificateX);
        }
        std::cout << j.str() << "\n";
    } else {
        std::printf("\n");
        std::printf("Solver form: %d rows (%d equalit%s), print level %d%s%s\n", r.solverRows, r.solverEqualities,
                    r.solverEqualities == 1 ? "y" : "ies", run.printLevel, r.logFile.empty() ? "" : ", log in ", r.logFile.c_str());
        // Level 0 leaves out the presolve lines, while the status and the residuals below are
        // printed at any level.
        if (run.printLevel != 0) {
            if (!r.presolve.ran)
                std::printf("Presolve             off\n");
            else
                std::printf("Presolve             %d rows, %d columns -> %d rows, %d columns (%s), %s s\n",
                            r.presolve.originalRows, r.presolve.originalColumns, r.presolve.reducedRows,
                            r.presolve.reducedColumns, r.presolve.outcome.c_str(), fmt("%.3f", r.presolve.seconds).c_str());
            // Two blanks and a field of 19 make 21 characters, the width of the other labels, so
            // the figures line up.
            for (const auto& k : r.presolve.removed)
                std::printf("  %-19s%d rows, %d columns\n", (k.rule + ":").c_str(), k.rows, k.columns);
        }
        if (!r.presolve.finding.empty())
            std::printf("Presolve finding     %s%s\n", r.presolve.finding.c_str(),
                        where.empty() ? "" : (" (at" + where + ")").c_str());
        std::printf("Status               %d (%s)\n", r.status, meaning.c_str());
        std::printf("Iterations           %d\n", r.iterations);
        std::printf("Objective            %s\n", fmt("%.12g", r.objective).c_str());
        std::printf("Max primal residual  %s (largest violation of a row or bound)\n", fmt("%.3e", r.primalResidual).c_str());
        std::printf("Max dual residual    %s (largest entry of Qx + c + A'y + z)\n", fmt("%.3e", r.dualResidual).c_str());
        std::printf("Time                 %s s\n", fmt("%.3f", r.seconds).c_str());
    }

    // Drawn before usability is looked at, so a run that failed to converge still gets its chart.
    // If this commit throws, the solution file is not written either.
    if (svgFile) {
        svgFile->stream() << convergenceSvg(r.table, "QP " + (model.name.empty() ? name : model.name) +
                                                         ": status " + std::to_string(r.status) + ", " +
                                                         std::to_string(r.iterations) + " iterations");
        svgFile->commit();
        if (!o.json) std::printf("Convergence chart written to %s\n", o.svgPath.c_str());
    }
    // For an unusable result the file is never committed: its destructor removes the temporary,
    // and a solution from an earlier run stays as it was.
    if (solutionFile && usable) {
        // Seventeen significant digits are enough to read back the same double.
        for (double v : r.x) solutionFile->stream() << fmt("%.17g", v) << "\n";
        solutionFile->commit();
        if (!o.json) std::printf("Solution written to %s\n", o.solutionPath.c_str());
    }
    // Both are emptied before the closing message on standard error, so that it comes after the
    // report on a shared terminal. Whether the writes succeeded is checked in main by
    // finishStandardOutput.
    std::fflush(stdout);
    std::cout.flush();
    if (!usable) {
        std::cerr << "qomath: " << name << ": no usable solution (status " << r.status << ": "
                  << meaning << ")" << (solutionFile ? "; no solution file written" : "") << std::endl;
        return kExitNoResult;
    }
    return kExitUsable;
}

} // namespace

// The options live in a shared_ptr because CLI11 keeps references to the fields and fills them
// during parsing, after this function has returned. The callback and the returned closure each
// hold a copy of the pointer, so the fields are still there when the command runs.
Command addQpCommand(CLI::App& app)
{
    auto o = std::make_shared<QpOptions>();
    CLI::App* sub = app.add_subcommand("qp", "Solve a convex quadratic program given as an MPS/QPS file with the\n"
                                             "interior-point solver and report the outcome in the problem's units");
    sub->add_option("FILE", o->path, "QPS/MPS file ('-' reads standard input)")->required()->type_name("");
    CLI::Option* level = sub->add_option("--print-level", o->printLevel,
                                         "solver output: 0 silent, 1 the iteration log on standard output (default),\n"
                                         "2-4 adds the data summary, 5+ the step lengths; negative: the same log\n"
                                         "into the file doqp00000001.dat in the working directory");
    level->type_name("N");
    sub->add_flag("--json", o->json,
                  "print one JSON object instead (status, iterations, objective, residuals,\n"
                  "seconds); the iteration log, if asked for with --print-level, goes to standard error");
    sub->add_flag("--full", o->full, "with --json: also x and the multipliers lambda, with the names");
    sub->add_option("--solution", o->solutionPath, "write x to this file, one value per line (only for a usable result)")
        ->type_name("FILE");
    sub->add_option("--svg", o->svgPath, "draw the run's convergence (relative infeasibilities and gap) as SVG")
        ->type_name("FILE");
    sub->add_option("--max-iterations", o->maxIterations, "iteration limit of the solver (default 2000)")
        ->type_name("N")
        ->check(CLI::NonNegativeNumber);
    sub->add_option("--time-limit", o->timeLimit, "wall-clock limit of the solve in seconds (default none)")
        ->type_name("SECONDS")
        ->check(CLI::NonNegativeNumber);
    sub->add_flag("--no-presolve", o->noPresolve,
                  "solve the problem as given, without the presolve that otherwise reduces it\n"
                  "(empty, fixed, singleton, redundant, forcing, duplicate and dependent lines)");
    sub->add_option("--mps-format", o->format, "auto (default), fixed or free")
        ->check(CLI::IsMember({"auto", "fixed", "free"}));
    // Runs after the subcommand has been parsed, when count() is final, and so before main calls
    // the closure below.
    sub->callback([o, level] { o->printLevelGiven = level->count() > 0; });
    return {sub, [o] { return runQpCommand(*o); }};
}

} // namespace qomath_tool
