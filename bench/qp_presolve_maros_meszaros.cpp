// The Maros-Meszaros problems of the shared data folder solved through
// QpSolver with and without its presolve, in one run, problem by problem:
// setup + solve each way, the objective against the published optimum and
// the worst optimality measure (tests/support/qp_problem_solve.h) of the
// result on the problem itself.
//
//   bench_qp_presolve_maros_meszaros [--out FILE] [--filter SUBSTRING] [--data DIR]
//
// Columns: rows and columns before and after presolve; status (doqp's
// numbering), iterations, relative error and time with presolve off, then
// on, with the presolve's own seconds and their ratio to the rest of setup
// and solve. Summary: problems solved at 1e-6 of OPT each way (HUESTIS at
// 1e-5), the geometric mean of that ratio, and of the time with presolve
// over the time without.
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "bench/data_folder.h"
#include "model/qp_problem_form.h"
#include "io/qps_reader.h"
#include "qp/QpSolver.h"
#include "qp/presolve/QpPresolve.h"
#include "support/qp_problem_solve.h"
#include "support/qps_published.h"

using namespace QoMathLA;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

struct Run {
    int status = 2;  // doqp's numbering of the solver's status
    std::string solverStatus;
    double relError = NAN, seconds = NAN, presolveSeconds = 0.0, kkt = NAN;
    int iterations = 0;
    bool ok = false;
    std::string note;
};

double relativeError(double objective, double opt)
{
    return std::fabs(objective - opt) / std::max(1.0, std::fabs(opt));
}

int doqpNumber(QpStatus s)
{
    switch (s) {
    case QpStatus::optimal: return 0;
    case QpStatus::optimalInaccurate: return -1;
    case QpStatus::iterationLimit: return 1;
    default: return 2;
    }
}

// setup + solve through QpSolver; the optimality measures of the result on
// the problem itself.
Run solveWith(const QpProblem& p, bool presolve, double opt, double tolerance, QpPresolveInfo& info)
{
    Run r;
    QpSettings settings;
    settings.presolve = presolve;
    const auto t0 = Clock::now();
    try {
        QpSolver solver;
        solver.setup(p, settings);
        const QpResult& res = solver.solve();
        r.seconds = seconds(t0, Clock::now());
        r.status = doqpNumber(res.status);
        r.solverStatus = qpStatusName(res.status);
        r.iterations = res.iterations;
        r.relError = relativeError(qoio::evaluateObjective(p, res.x), opt);
        r.kkt = kktMeasures(p, QpPoint{res.x, res.y, res.z}).worst();
        info = res.presolve;
        r.presolveSeconds = info.seconds;
        if (!info.finding.empty()) r.note = "presolve: " + info.finding;
    } catch (const std::exception& e) {
        r.note = std::string("throws: ") + e.what();
    }
    r.ok = r.status < 1 && r.relError <= tolerance;
    return r;
}

int writeTable(const std::string& dir, const std::string& outName, const std::string& filter)
{
    const std::map<std::string, qps_published::Published> optima = qps_published::table(dir);
    std::vector<std::string> files;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string f = e->d_name;
            if (f.size() > 4 && f.substr(f.size() - 4) == ".QPS" && f.find(filter) != std::string::npos)
                files.push_back(f);
        }
        closedir(d);
    }
    std::sort(files.begin(), files.end());
    std::FILE* out = outName.empty() ? stdout : std::fopen(outName.c_str(), "w");
    if (!out) {
        std::perror(outName.c_str());
        return 1;
    }
    std::fprintf(out, "%-10s %6s %6s %6s %6s | %3s %5s %9s %9s | %3s %5s %9s %9s %9s %8s %9s  %s\n", "problem", "m",
                 "n", "m_red", "n_red", "st0", "it0", "relerr0", "time0[s]", "st", "it", "relerr", "pre[s]", "time[s]",
                 "pre/sol", "kkt", "note");
    int good0 = 0, good = 0, total = 0;
    double logRatio = 0.0, logSpeed = 0.0;
    int ratios = 0, speeds = 0;
    std::vector<std::string> failures;
    for (const std::string& file : files) {
        const auto it = optima.find(qps_published::key(file));
        if (it == optima.end()) continue;
        const std::string name = file.substr(0, file.size() - 4);
        const QpProblem p = qoio::toQpProblem(qoio::readQpsFile(dir + "/" + file));
        // the published optimum of HUESTIS is imprecise (about 6.5e-6)
        const double tolerance = name == "HUESTIS" ? 1e-5 : 1e-6;
        QpPresolveInfo none, info;
        const Run off = solveWith(p, false, it->second.opt, tolerance, none);
        const Run on = solveWith(p, true, it->second.opt, tolerance, info);
        ++total;
        good0 += off.ok;
        good += on.ok;
        if (!on.ok) failures.push_back(name);
        // presolve time against the rest of setup + solve
        const double rest = on.seconds - on.presolveSeconds;
        const double ratio = on.presolveSeconds / std::max(rest, 1e-6);
        if (std::isfinite(ratio) && ratio > 0) {
            logRatio += std::log(ratio);
            ++ratios;
        }
        if (off.ok && on.ok && on.seconds > 0 && off.seconds > 0) {
            logSpeed += std::log(on.seconds / off.seconds);
            ++speeds;
        }
        std::fprintf(out, "%-10s %6d %6d %6d %6d | %3d %5d %9.2e %9.4f | %3d %5d %9.2e %9.4f %9.4f %8.3f %9.1e  %s%s\n",
                     name.c_str(), p.rows(), p.variables(), info.reducedRows, info.reducedColumns, off.status,
                     off.iterations, off.relError, off.seconds, on.status, on.iterations, on.relError,
                     on.presolveSeconds, on.seconds, ratio, on.kkt, on.ok ? "" : "* ",
                     (on.note + (off.note.empty() ? "" : " (off: " + off.note + ")")).c_str());
        std::fflush(out);
    }
    std::fprintf(out, "\nsolved (status < 1, relative error <= 1e-6, HUESTIS 1e-5): presolve off %d of %d, on %d of %d\n",
                 good0, total, good, total);
    std::fprintf(out, "geometric mean of presolve time / (rest of setup + solve): %.4f over %d problems\n",
                 ratios ? std::exp(logRatio / ratios) : NAN, ratios);
    std::fprintf(out, "geometric mean of time with / without presolve (problems solved both ways): %.3f over %d\n",
                 speeds ? std::exp(logSpeed / speeds) : NAN, speeds);
    std::fprintf(out, "not solved with presolve (*):");
    for (const std::string& f : failures) std::fprintf(out, " %s", f.c_str());
    std::fprintf(out, "\n");
    if (out != stdout) std::fclose(out);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    bench_data::takeDataArgument(argc, argv);
    const std::string dir = bench_data::marosMeszaros();
    std::string outName, filter;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc) outName = argv[++i];
        else if (!std::strcmp(argv[i], "--filter") && i + 1 < argc) filter = argv[++i];
    }
    return writeTable(dir, outName, filter);
}
