// qomath analyze: controllability screening of a gain matrix kept as CSV.
#include "block_runner.h"
#include "commands.h"
#include "gain_analysis.h"
#include "heat_map.h"
#include "json_writer.h"
#include "output_file.h"
#include "tool_error.h"

#include "io/csv_reader.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <iomanip>
#include <iostream>
#include <memory>

#include <unistd.h>

namespace qomath_tool {

namespace {

// The parsed command line of one analyze run. The option definitions bind to these fields, and
// runAnalyze later fills analysis.weights and analysis.progress, which no option sets directly.
struct AnalyzeOptions {
    std::string path;
    GainAnalysisOptions analysis;
    std::string weightsPath;
    std::string svgPath;
    bool json = false;
    int jobs = 1;
    bool progress = false;
};

// Row weights: one number per row, as one CSV column or one CSV row (names allowed).
std::vector<double> readWeights(const std::string& path)
{
    // One row and one column give the same flat list in values, so either layout works. A 1 x 1
    // file passes too; a 2 x 3 file is refused with both dimensions in the message.
    qoio::CsvMatrix w = qoio::readCsvFile(path);
    if (w.rows != 1 && w.cols != 1)
        throw UsageError(path + ": row weights expected as one column or one row, found " + std::to_string(w.rows) +
                         " x " + std::to_string(w.cols));
    return w.values;
}

// The findings and the singular candidates as JSON, written as they are
// unpacked (a long list is never held as one string).
void writeJson(std::ostream& os, const qoio::CsvMatrix& gains, const AnalyzeOptions& o, const GainAnalysisResult& r)
{
    // The scalar members are collected first and turned into text, then that text is cut at the
    // placeholders and the lists are streamed into the gaps. Anything added to j keeps its place
    // around the lists.
    JsonObject j;
    j.add("rows", gains.rows).add("columns", gains.cols).add("size", o.analysis.size);
    j.add("threshold", o.analysis.threshold).add("scaling", o.analysis.scaling).add("sparse", o.analysis.sparse);
    j.addRaw("combinations", std::to_string(r.combinations)).addRaw("analyses", std::to_string(r.analyses));
    j.addRaw("singular", std::to_string(r.singular)).addRaw("finding_count", std::to_string(r.findingCount));
    if (o.analysis.top > 0) j.addRaw("top", std::to_string(o.analysis.top));
    // The two lists are written in place of these placeholders.
    j.addRaw("findings", "null");
    // This must come after findings, because the search for this mark starts behind the findings
    // placeholder.
    if (o.analysis.keepSingular) j.addRaw("singular_candidates", "null");
    std::string text = j.str();

    // Both marks must match the text JsonObject produces character for character, down to the one
    // space after the colon. If its layout changes, the searches below no longer find the places
    // to cut.
    const std::string findingsMark = "\"findings\": null", singularMark = "\"singular_candidates\": null";
    size_t at = text.find(findingsMark);
    os << text.substr(0, at) << "\"findings\": [";
    for (size_t f = 0; f < r.findings.size(); ++f) {
        const GainFinding x = r.finding(f);
        JsonObject item;
        item.add("rows", x.rows).add("columns", x.cols);
        item.add("condition_number", x.conditionNumber).add("rga", x.rga);
        std::vector<std::string> rowNames, colNames;
        // Names are optional in the CSV. Rows and columns of a finding count from 1 while the name
        // lists count from 0, so row 3 takes rowNames[2].
        if (!gains.rowNames.empty())
            for (int i : x.rows) rowNames.push_back(gains.rowNames[static_cast<size_t>(i - 1)]);
        if (!gains.colNames.empty())
            for (int i : x.cols) colNames.push_back(gains.colNames[static_cast<size_t>(i - 1)]);
        if (!rowNames.empty()) item.add("row_names", rowNames);
        if (!colNames.empty()) item.add("column_names", colNames);
        os << (f ? ",\n    " : "\n    ") << item.str(4);
    }
    os << (r.findings.empty() ? "]" : "\n  ]");
    // from marks the first character not yet written. The findings mark is 16 characters long, so
    // with at = 100 the copy resumes at 116.
    size_t from = at + findingsMark.size();
    if (o.analysis.keepSingular) {
        at = text.find(singularMark, from);
        os << text.substr(from, at - from) << "\"singular_candidates\": [";
        std::vector<int> rows, cols;
        for (size_t s = 0; s < r.singularIndices.size(); ++s) {
            r.candidate(r.singularIndices[s], rows, cols);
            JsonObject item;
            item.add("rows", rows).add("columns", cols);
            os << (s ? ",\n    " : "\n    ") << item.str(4);
        }
        os << (r.singularIndices.empty() ? "]" : "\n  ]");
        from = at + singularMark.size();
    }
    os << text.substr(from) << "\n";
}

// The candidates set aside as singular, in enumeration order.
void writeSingular(std::ostream& os, const GainAnalysisResult& r)
{
    os << "\nSingular candidates (condition number 0), in enumeration order\n";
    os << std::setw(8) << "Rows";
    // Pads the heading so that Columns stands above the first column index. For size 3, Rows takes
    // 8 characters and two blank fields 16, and Columns fills the fourth field.
    for (int i = 1; i < r.size; ++i) os << std::setw(8) << " ";
    os << std::setw(8) << "Columns" << "\n";
    std::vector<int> rows, cols;
    for (long long index : r.singularIndices) {
        r.candidate(index, rows, cols);
        for (int i : rows) os << std::setw(8) << i;
        for (int i : cols) os << std::setw(8) << i;
        os << "\n";
    }
}

// Runs one analysis from reading to report. Under MPI each rank reads and checks the input and
// joins runGainAnalysis, but just the reporting rank prints or writes the heat map. Bad usage and
// failed output leave as exceptions.
int runAnalyze(AnalyzeOptions& o)
{
    Parallelism& par = parallelism();
    if (par.mpi && o.jobs > 1) throw UsageError("--jobs: under MPI the ranks are the workers; drop --jobs");
    // par refers to the process-wide settings, so the thread count stored here is what runBlocks
    // later sees. Under MPI the value is left alone, since the ranks do the work.
    if (!par.mpi) par.jobs = o.jobs;
    const bool reports = par.reports();
    std::unique_ptr<OutputFile> svgFile;
    auto openSvg = [&] { svgFile = std::make_unique<OutputFile>(o.svgPath, std::vector<std::string>{o.path, o.weightsPath}); };
    if (!o.svgPath.empty() && reports) {
        openSvg();  // a path that cannot be written is refused before the work
        // Under MPI the file is made again once every block is in: a rank
        // killed meanwhile (mpirun then kills the others at once) leaves no
        // temporary behind.
        if (par.mpi) svgFile.reset();
    }
    const std::string name = o.path == "-" ? "<stdin>" : o.path;
    qoio::CsvMatrix gains = qoio::readCsvFile(o.path);
    if (!o.weightsPath.empty()) o.analysis.weights = readWeights(o.weightsPath);
    // Weights have to be in o.analysis before this check, and the check has to pass before the
    // candidates are counted and screened.
    checkAnalysisSettings(gains, o.analysis, name);

    const long long candidates = candidateCount(gains.rows, gains.cols, o.analysis.size);
    // The flush sends the heading out before the long computation starts; otherwise it could sit
    // in the buffer until the end when output goes to a file or pipe.
    auto head = [&] {
        std::printf("Gain matrix %s: %d x %d; %lld candidate sub-matrices of size %d\n", name.c_str(), gains.rows,
                    gains.cols, candidates, o.analysis.size);
        std::fflush(stdout);
    };
    // Under MPI nothing is written before every rank is done: a rank that
    // is killed leaves no partial output.
    if (!o.json && reports && !par.mpi) head();
    // A long run shows its progress when standard error is a terminal, or
    // on request (under mpirun standard error is a pipe).
    o.analysis.progress = reports && (o.progress || (isatty(STDERR_FILENO) && candidates >= 1000000));
    GainAnalysisResult r = runGainAnalysis(gains, o.analysis);
    if (!reports) return kExitUsable;
    if (!o.json && par.mpi) head();
    if (!o.svgPath.empty() && !svgFile) openSvg();

    if (o.json) {
        writeJson(std::cout, gains, o, r);
    } else {
        writeReport(std::cout, r);
        std::cout << "Candidates set aside as singular (condition number 0, never findings): " << r.singular;
        if (r.singular > 0 && !o.analysis.keepSingular) std::cout << "; --show-singular lists them";
        std::cout << "\n";
        if (o.analysis.top > 0 && r.findingCount > o.analysis.top)
            std::cout << "The report shows the worst " << o.analysis.top << " of " << r.findingCount
                      << " sub-matrices that exceed the threshold (--top)\n";
        std::cout << namedFindingsTable(gains, r);
        if (o.analysis.keepSingular) writeSingular(std::cout, r);
    }
    if (svgFile) {
        std::vector<HeatMapFinding> worst;
        // Findings are ordered worst first, so the first three are the ones to outline; fewer are
        // taken when fewer exist.
        for (size_t f = 0; f < r.findings.size() && f < 3; ++f) {
            const GainFinding x = r.finding(f);
            worst.push_back({x.rows, x.cols, x.conditionNumber});
        }
        // The title keeps the part after the last slash: data/plant.csv becomes plant.csv. Without
        // a slash npos + 1 wraps to 0 and the whole name stays.
        svgFile->stream() << gainHeatMapSvg(r.scaled, worst,
                                            "Scaled gains of " + name.substr(name.find_last_of('/') + 1) + " (scaling " + std::to_string(o.analysis.scaling) + ")");
        svgFile->commit();
        // Left out with --json, because an extra line would break the single JSON object on
        // standard output.
        if (!o.json) std::printf("Heat map written to %s\n", o.svgPath.c_str());
    }
    // Flushing first makes a late write error, such as a full disk, show in the stream state, so
    // that the run does not end with a success status.
    std::cout.flush();
    if (!std::cout) throw NoResult("the report could not be written to standard output");
    return kExitUsable;
}

} // namespace

Command addAnalyzeCommand(CLI::App& app)
{
    // CLI11 writes parsed values through references to these fields after this function has
    // returned. The returned lambda holds the shared owner, so the Command has to be kept until
    // parsing and running are done.
    auto o = std::make_shared<AnalyzeOptions>();
    CLI::App* sub = app.add_subcommand("analyze", "Screen every square sub-matrix of a gain matrix (CSV) for bad\n"
                                                  "conditioning and print the analysis report");
    sub->add_option("FILE", o->path,
                    "gain matrix as CSV (',', ';' or tab); an optional header row and first\n"
                    "column of names label the findings in an extra table ('-' reads standard input)")
        ->required()
        ->type_name("");
    sub->add_option("--size", o->analysis.size, "k: the sub-matrices are k x k")->required()->type_name("K");
    sub->add_option("--threshold", o->analysis.threshold,
                    "report sub-matrices whose condition number exceeds this (1 or more)")
        ->required()
        ->type_name("T");
    sub->add_option("--scaling", o->analysis.scaling,
                    "0 none (default), 1 row weights (--weights), 2 powers-of-ten equilibration,\n"
                    "3 iterative range scaling, 4 optimal scaling of each candidate")
        ->check(CLI::Range(0, 4));
    sub->add_option("--weights", o->weightsPath, "row weights for scaling 1: one number per gain-matrix row (CSV)")
        ->type_name("FILE");
    sub->add_flag("--sparse", o->analysis.sparse, "also analyse sub-matrices that contain zero gains");
    // The upper limit is 2^40; the constants are long long because shifting a 32-bit int by 40
    // would be undefined.
    sub->add_option("--top", o->analysis.top,
                    "keep and report only the N worst findings (memory then stays bounded by N)")
        ->type_name("N")
        ->check(CLI::Range(1LL, 1LL << 40));
    sub->add_flag("--show-singular", o->analysis.keepSingular,
                  "list the candidates set aside as singular (condition number 0)");
    sub->add_option("--jobs", o->jobs, "screen on N threads; the output is that of one thread")
        ->type_name("N")
        ->check(CLI::Range(1, 1024));
    sub->add_option("--block-size", o->analysis.blockSize,
                    "candidates handed to a worker at a time (default: by size and workers)")
        ->type_name("N")
        ->check(CLI::Range(1LL, 1LL << 40));
    sub->add_flag("--progress", o->progress,
                  "draw the progress line with the time left on standard error also when it is\n"
                  "not a terminal (it is drawn on a terminal for runs of a million candidates or more)");
    sub->add_option("--svg", o->svgPath, "draw the scaled gain matrix as a heat map, the worst findings outlined")
        ->type_name("FILE");
    sub->add_flag("--json", o->json, "print one JSON object instead (counts and findings, worst first)");
    return {sub, [o] { return runAnalyze(*o); }};
}

} // namespace qomath_tool
