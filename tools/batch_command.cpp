// qomath batch: many QP and MIQP files, one JSON line per problem in the
// order of the list, spread over --jobs threads (or the MPI ranks).
#include "block_runner.h"
#include "commands.h"
#include "json_writer.h"
#include "miqp_run.h"
#include "qp_run.h"
#include "tool_error.h"

#include "io/qps_reader.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iostream>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace qomath_tool {

namespace {

struct BatchOptions {
    std::string list;
    int jobs = 1;
    double freeBound = 0.0;  // 0: free continuous columns stay free
};

// stat follows symbolic links, so a link to a folder counts as one. A path that does not exist
// gives false and is then treated as a list file, whose open error reports it.
bool isDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool hasProblemExtension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos) return false;
    std::string ext = name.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "qps" || ext == "mps";
}

// The problems: the .qps and .mps files of a folder by name, or the lines
// of a list file (blank lines and lines starting with '#' skipped; a
// relative path is taken from the list's folder). Each entry: the name as
// given and the path to open.
std::vector<std::pair<std::string, std::string>> problemFiles(const std::string& list)
{
    std::vector<std::pair<std::string, std::string>> files;
    if (isDirectory(list)) {
        DIR* dir = opendir(list.c_str());
        if (!dir) throw UsageError(list + ": the folder cannot be read");
        std::vector<std::string> names;
        while (dirent* e = readdir(dir)) {
            const std::string name = e->d_name;
            if (hasProblemExtension(name) && !isDirectory(list + "/" + name)) names.push_back(name);
        }
        closedir(dir);
        // readdir returns entries in no fixed order. Sorting makes the output order repeatable
        // and, under MPI, gives each rank the same block numbers.
        std::sort(names.begin(), names.end());
        for (const std::string& n : names) files.emplace_back(n, list + "/" + n);
        return files;
    }
    std::ifstream in(list);
    if (!in) throw UsageError(list + ": the list of problems cannot be opened");
    const size_t slash = list.find_last_of('/');
    // The slash is kept, so lists/all.txt gives lists/ and the line a.qps opens lists/a.qps. The
    // shown name stays a.qps.
    const std::string folder = slash == std::string::npos ? "" : list.substr(0, slash + 1);
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
        size_t start = 0;
        while (start < line.size() && std::isspace(static_cast<unsigned char>(line[start]))) ++start;
        line = line.substr(start);
        if (line.empty() || line[0] == '#') continue;
        files.emplace_back(line, line[0] == '/' ? line : folder + line);
    }
    // getline stops the same way at the end of the file and on a read error; without this test a
    // partly read list would pass as complete.
    if (in.bad()) throw UsageError(list + ": read error in the list of problems");
    return files;
}

// The object on one line.
std::string oneLine(const JsonObject& j)
{
    // Each line break and the indentation behind it shrink to one space, or to nothing after an
    // opening or before a closing brace. An object spread over three lines with one member becomes
    // {"index": 1}.
    std::string text = j.str(), out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            out += text[i];
            continue;
        }
        while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
        if (i + 1 < text.size() && text[i + 1] != '}' && out.back() != '{') out += ' ';
    }
    return out;
}

bool hasIntegerColumns(const qoio::QpModel& m)
{
    // One integer or semi-continuous column is enough to send the model to the MIQP solver. Both
    // flag lists are read with the same index, so isSemiContinuous must be at least as long as
    // isInteger.
    for (size_t j = 0; j < m.isInteger.size(); ++j)
        if (m.isInteger[j] || m.isSemiContinuous[j]) return true;
    return false;
}

// One problem solved as `qomath qp --json` or `qomath miqp --json` would
// (without timings and log names, which differ from run to run); a failure
// becomes the line's "error" with the exit status the single run gives.
std::string solveOne(size_t index, const std::string& shown, const std::string& path, double freeBound)
{
    JsonObject j;
    // Added before the try block so that an error line still says which problem it belongs to. The
    // index counts from 1, block 0 giving 1.
    j.add("index", static_cast<int>(index + 1)).add("file", shown);
    try {
        qoio::QpModel model = qoio::readQpsFile(path);
        j.add("problem", model.name);
        if (hasIntegerColumns(model)) {
            MiqpRunOptions options;
            options.freeBound = freeBound;
            options.log = "none";  // a batch writes no node logs
            MiqpRunResult r = runMiqp(model, shown, options);
            // exit_status must be followed by another member: runBatch looks for its value 0 with
            // the comma behind it.
            j.add("kind", "miqp").add("exit_status", r.found ? kExitUsable : kExitNoResult);
            j.add("status", r.status).add("found", r.found).add("nodes", r.nodes);
            if (!r.found) j.add("failure", r.failure);
            if (r.found) {
                j.add("objective", r.objective).add("primal_residual", r.primalResidual);
                j.add("columns", model.colNames).add("x", r.x);
            }
            if (!r.warnings.empty()) j.add("warnings", r.warnings);
        } else {
            QpRunOptions options;
            options.printLevel = 0;
            QpRunResult r = runQp(model, options);
            const bool usable = qpStatusUsable(r.status);
            j.add("kind", "qp").add("exit_status", usable ? kExitUsable : kExitNoResult);
            j.add("status", r.status).add("solver_status", std::string(QoMathLA::qpStatusName(r.solverStatus)));
            j.add("status_meaning", qpStatusMeaning(r.solverStatus)).add("usable", usable);
            j.add("iterations", r.iterations).add("objective", r.objective);
            j.add("primal_residual", r.primalResidual).add("dual_residual", r.dualResidual);
            // Unlike the MIQP branch, the QP results are written for an unusable status as well,
            // so a reader has to look at usable before taking x.
            j.add("columns", model.colNames).add("x", r.x);
        }
    } catch (...) {
        // Turning the exception into a line keeps it from reaching runBlocks, where a failing
        // block would end the whole batch.
        const BlockFailure f = describeCurrentException();
        j.add("exit_status", f.status).add("error", std::string(f.what()));
    }
    return oneLine(j);
}

int runBatch(const BatchOptions& o)
{
    Parallelism& par = parallelism();
    if (par.mpi && o.jobs > 1) throw UsageError("--jobs: under MPI the ranks are the workers; drop --jobs");
    if (!par.mpi) par.jobs = o.jobs;
    const auto files = problemFiles(o.list);
    if (files.empty()) throw UsageError(o.list + ": no problem files named");

    int status = kExitUsable;
    BlockJob job;
    job.blocks = static_cast<long long>(files.size());
    // One file is one block. solveOne returns its outcome as text, which lets the same result
    // travel between threads or MPI processes.
    job.work = [&](long long b, int) {
        const auto& f = files[static_cast<size_t>(b)];
        const std::string line = solveOne(static_cast<size_t>(b), f.first, f.second, o.freeBound);
        // The exit status rides in front of the line.
        const bool ok = line.find("\"exit_status\": 0,") != std::string::npos;
        // A usable problem yields 0{...}, any other 1{...}. The take step below reads this first
        // character and strips it before printing.
        return std::string(ok ? "0" : "1") + line;
    };
    job.take = [&](long long, std::string& result) {
        // One failed line is enough to set the final status, and no later success resets it. A
        // line with status 2 also ends up as 1 for the batch.
        if (result[0] != '0') status = kExitNoResult;
        std::cout << result.substr(1) << "\n";
        std::cout.flush();
    };
    runBlocks(job);
    if (!par.reports()) return kExitUsable;
    if (!std::cout) throw NoResult("the results could not be written to standard output");
    return status;
}

} // namespace

Command addBatchCommand(CLI::App& app)
{
    auto o = std::make_shared<BatchOptions>();
    CLI::App* sub = app.add_subcommand(
        "batch", "Solve many QP and MIQP files (a list file, one path a line, or a folder of\n"
                 ".qps/.mps files): one JSON line per problem, in the order of the list");
    sub->add_option("LIST", o->list,
                    "a text file naming one problem file per line ('#' starts a comment line;\n"
                    "relative paths are taken from the list's folder), or a folder")
        ->required()
        ->type_name("");
    sub->add_option("--jobs", o->jobs, "solve on N threads; the output is that of one thread")
        ->type_name("N")
        ->check(CLI::Range(1, 1024));
    // The value is passed on for problems with integer or semi-continuous columns; the QP branch
    // ignores it.
    sub->add_option("--free-bound", o->freeBound,
                    "MIQP: a bound for continuous columns without one (default: they stay free)")
        ->type_name("B");
    sub->footer("A problem with integer or semi-continuous columns is solved as by 'qomath miqp', any\n"
                "other as by 'qomath qp'. Each line carries the file, its exit_status (0 usable,\n"
                "1 no result, 2 bad input) and the results, or an \"error\". Exit status 0 when\n"
                "every problem gave a usable result, otherwise 1.");
    return {sub, [o] { return runBatch(*o); }};
}

} // namespace qomath_tool
