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

struct MiqpOptions {
    std::string path;
    double freeBound = kDefaultFreeBound;
    bool json = false;
    std::string solutionPath;
};

const char* kindName(const qoio::QpModel& m, size_t j)
{
    return m.isSemiContinuous[j] ? "semi-continuous" : m.isInteger[j] ? "integer" : "continuous";
}

int runMiqpCommand(const MiqpOptions& o)
{
    std::unique_ptr<OutputFile> solutionFile;
    if (!o.solutionPath.empty()) solutionFile = std::make_unique<OutputFile>(o.solutionPath, std::vector<std::string>{o.path});
    const std::string name = o.path == "-" ? "<stdin>" : o.path;
    qoio::QpModel model = qoio::readQpsFile(o.path);

    MiqpRunResult r = runMiqp(model, name, o.freeBound);
    for (const std::string& w : r.warnings) std::cerr << "qomath: warning: " << name << ": " << w << "\n";

    if (o.json) {
        JsonObject j;
        j.add("problem", model.name).add("found", r.found).add("nodes", r.nodes);
        if (!r.logFile.empty()) j.add("log_file", r.logFile);
        if (!r.found) j.add("failure", r.failure);
        if (r.found) {
            j.add("objective", r.objective).add("primal_residual", r.primalResidual);
            j.add("columns", model.colNames).add("x", r.x);
        }
        j.add("seconds", r.seconds);
        std::cout << j.str() << "\n";
    } else {
        int integers = 0, semis = 0;
        for (int j = 0; j < model.numCols(); ++j) {
            integers += model.isInteger[static_cast<size_t>(j)] && !model.isSemiContinuous[static_cast<size_t>(j)];
            semis += model.isSemiContinuous[static_cast<size_t>(j)];
        }
        std::printf("Problem %s (%s): %d variables (%d integer, %d semi-continuous), %d rows\n",
                    model.name.empty() ? "(unnamed)" : model.name.c_str(), name.c_str(), model.numCols(), integers,
                    semis, model.numRows());
        if (r.found) {
            size_t width = 4;
            for (const std::string& c : model.colNames) width = std::max(width, c.size());
            std::printf("Point:\n");
            for (size_t j = 0; j < r.x.size(); ++j)
                std::printf("  %-*s  %-15s  %.10g\n", static_cast<int>(width), model.colNames[j].c_str(),
                            kindName(model, j), r.x[j] == 0.0 ? 0.0 : r.x[j]);
            std::printf("Objective            %.10g\n", r.objective);
            std::printf("Max primal residual  %.3e (largest violation of a row or bound)\n", r.primalResidual);
        } else {
            std::printf("No point was found: %s.\n", r.failure.c_str());
        }
        std::printf("Nodes                %d\n", r.nodes);
        std::printf("Node log             %s\n", r.logFile.empty() ? "not written" : r.logFile.c_str());
        std::printf("Time                 %.3f s\n", r.seconds);
    }
    if (solutionFile && r.found) {
        char buffer[32];
        for (double v : r.x) {
            std::snprintf(buffer, sizeof buffer, "%.17g", v == 0.0 ? 0.0 : v);
            solutionFile->stream() << buffer << "\n";
        }
        solutionFile->commit();
        if (!o.json) std::printf("Solution written to %s\n", o.solutionPath.c_str());
    }
    std::fflush(stdout);
    std::cout.flush();
    if (!r.found) {
        std::cerr << "qomath: " << name << ": " << r.failure << std::endl;
        return kExitNoResult;
    }
    return kExitUsable;
}

} // namespace

Command addMiqpCommand(CLI::App& app)
{
    auto o = std::make_shared<MiqpOptions>();
    CLI::App* sub = app.add_subcommand("miqp", "Solve a mixed-integer convex QP given as an MPS/QPS file (integer\n"
                                               "markers, BV/LI/UI and SC bounds) by branch and bound");
    sub->add_option("FILE", o->path, "MPS/QPS file ('-' reads standard input)")->required()->type_name("");
    sub->add_option("--free-bound", o->freeBound,
                    "bound given to a continuous column without a finite bound (the solver keeps\n"
                    "every bound in force), with a warning; integer and semi-continuous columns\n"
                    "need their own")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    sub->add_flag("--json", o->json, "print one JSON object instead (found, objective, x, nodes, node log)");
    sub->add_option("--solution", o->solutionPath, "write the point to this file, one value per line")->type_name("FILE");
    return {sub, [o] { return runMiqpCommand(*o); }};
}

} // namespace qomath_tool
