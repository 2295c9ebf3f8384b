// qomath analyze: controllability screening of a gain matrix kept as CSV.
#include "commands.h"
#include "gain_analysis.h"
#include "heat_map.h"
#include "json_writer.h"
#include "output_file.h"
#include "tool_error.h"

#include "io/csv_reader.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>

#include <unistd.h>

namespace qomath_tool {

namespace {

struct AnalyzeOptions {
    std::string path;
    GainAnalysisOptions analysis;
    std::string weightsPath;
    std::string svgPath;
    bool json = false;
};

// Row weights: one number per row, as one CSV column or one CSV row (names allowed).
std::vector<double> readWeights(const std::string& path)
{
    qoio::CsvMatrix w = qoio::readCsvFile(path);
    if (w.rows != 1 && w.cols != 1)
        throw UsageError(path + ": row weights expected as one column or one row, found " + std::to_string(w.rows) +
                         " x " + std::to_string(w.cols));
    return w.values;
}

int runAnalyze(AnalyzeOptions& o)
{
    std::unique_ptr<OutputFile> svgFile;
    if (!o.svgPath.empty()) svgFile = std::make_unique<OutputFile>(o.svgPath, std::vector<std::string>{o.path, o.weightsPath});
    const std::string name = o.path == "-" ? "<stdin>" : o.path;
    qoio::CsvMatrix gains = qoio::readCsvFile(o.path);
    if (!o.weightsPath.empty()) o.analysis.weights = readWeights(o.weightsPath);
    checkAnalysisSettings(gains, o.analysis, name);

    const long long candidates = candidateCount(gains.rows, gains.cols, o.analysis.size);
    if (!o.json) {
        std::printf("Gain matrix %s: %d x %d; %lld candidate sub-matrices of size %d\n", name.c_str(), gains.rows,
                    gains.cols, candidates, o.analysis.size);
        std::fflush(stdout);
    }
    // A long run shows its progress when standard error is a terminal.
    o.analysis.progress = isatty(STDERR_FILENO) && candidates >= 1000000;
    GainAnalysisResult r = runGainAnalysis(gains, o.analysis);

    if (o.json) {
        JsonObject j;
        j.add("rows", gains.rows).add("columns", gains.cols).add("size", o.analysis.size);
        j.add("threshold", o.analysis.threshold).add("scaling", o.analysis.scaling).add("sparse", o.analysis.sparse);
        j.add("combinations", r.combinations).add("analyses", r.analyses);
        std::string list = "[";
        for (size_t f = 0; f < r.findings.size(); ++f) {
            const GainFinding& x = r.findings[f];
            std::vector<double> rows(x.rows.begin(), x.rows.end()), cols(x.cols.begin(), x.cols.end());
            JsonObject item;
            item.add("rows", rows).add("columns", cols).add("condition_number", x.conditionNumber).add("rga", x.rga);
            std::vector<std::string> rowNames, colNames;
            if (!gains.rowNames.empty())
                for (int i : x.rows) rowNames.push_back(gains.rowNames[static_cast<size_t>(i - 1)]);
            if (!gains.colNames.empty())
                for (int i : x.cols) colNames.push_back(gains.colNames[static_cast<size_t>(i - 1)]);
            if (!rowNames.empty()) item.add("row_names", rowNames);
            if (!colNames.empty()) item.add("column_names", colNames);
            list += (f ? ",\n    " : "\n    ") + item.str(4);
        }
        list += r.findings.empty() ? "]" : "\n  ]";
        j.addRaw("findings", list);
        std::cout << j.str() << "\n";
    } else {
        std::cout << r.report << namedFindingsTable(gains, r.findings);
    }
    if (svgFile) {
        std::vector<HeatMapFinding> worst;
        for (size_t f = 0; f < r.findings.size() && f < 3; ++f)
            worst.push_back({r.findings[f].rows, r.findings[f].cols, r.findings[f].conditionNumber});
        svgFile->stream() << gainHeatMapSvg(r.scaled, worst,
                                            "Scaled gains of " + name.substr(name.find_last_of('/') + 1) + " (scaling " + std::to_string(o.analysis.scaling) + ")");
        svgFile->commit();
        if (!o.json) std::printf("Heat map written to %s\n", o.svgPath.c_str());
    }
    return kExitUsable;
}

} // namespace

Command addAnalyzeCommand(CLI::App& app)
{
    auto o = std::make_shared<AnalyzeOptions>();
    CLI::App* sub = app.add_subcommand("analyze", "Screen every square sub-matrix of a gain matrix (CSV) for bad\n"
                                                  "conditioning and print the analysis report");
    sub->add_option("FILE", o->path,
                    "gain matrix as CSV (',', ';' or tab); an optional header row and first\n"
                    "column of names label the findings in an extra table ('-' reads standard input)")
        ->required()
        ->type_name("");
    sub->add_option("--size", o->analysis.size, "k: the sub-matrices are k x k")->required()->type_name("K");
    sub->add_option("--threshold", o->analysis.threshold, "report sub-matrices whose condition number exceeds this")
        ->required()
        ->type_name("T");
    sub->add_option("--scaling", o->analysis.scaling,
                    "0 none (default), 1 row weights (--weights), 2 powers-of-ten equilibration,\n"
                    "3 iterative range scaling, 4 optimal scaling of each candidate")
        ->check(CLI::Range(0, 4));
    sub->add_option("--weights", o->weightsPath, "row weights for scaling 1: one number per gain-matrix row (CSV)")
        ->type_name("FILE");
    sub->add_flag("--sparse", o->analysis.sparse, "also analyse sub-matrices that contain zero gains");
    sub->add_option("--svg", o->svgPath, "draw the scaled gain matrix as a heat map, the worst findings outlined")
        ->type_name("FILE");
    sub->add_flag("--json", o->json, "print one JSON object instead (counts and findings, worst first)");
    return {sub, [o] { return runAnalyze(*o); }};
}

} // namespace qomath_tool
