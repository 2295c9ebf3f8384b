// The Maros-Meszaros problems of the shared data folder solved with and
// without presolve, in one run, problem by problem: presolve (QpPresolve),
// doqp on the reduced problem (or one KKT factorization when only equality
// rows and free columns are left), postsolve, and the optimality of the
// postsolved point measured on the original problem. Without presolve the
// problem goes to doqp as it is (which refuses a problem without
// inequalities).
//
//   bench_qp_presolve_maros_meszaros [--out FILE] [--filter SUBSTRING] [--data DIR]
//
// Columns: rows and columns before and after presolve; status and relative
// error against the published optimum with presolve off and on; the
// presolve, solve and postsolve seconds; the worst optimality measure
// (tests/support/qp_problem_solve.h) of the reduced problem's solution and
// of the original problem at the postsolved point. Summary: problems solved at 1e-6
// of OPT each way, and the geometric mean of presolve / (solve + postsolve).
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
#include "qp/presolve/QpPresolve.h"
#include "support/qp_problem_solve.h"

using namespace QoMathLA;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

std::map<std::string, double> publishedOptima(const std::string& dir)
{
    std::map<std::string, double> opt;
    std::ifstream in(dir + "/00README.QP");
    std::string line;
    bool table = false;
    while (std::getline(in, line)) {
        if (line.rfind("NAME", 0) == 0 && line.find("OPT") != std::string::npos) {
            table = true;
            continue;
        }
        if (!table) continue;
        std::istringstream s(line);
        std::string name;
        long m, n, nz, qn, qnz;
        double value;
        if (s >> name >> m >> n >> nz >> qn >> qnz >> value) opt[name] = value;
    }
    return opt;
}

std::string tableName(const std::string& file)
{
    std::string name;
    for (char ch : file.substr(0, file.size() - 4))
        if (ch != '_') name += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return name;
}

struct Run {
    int status = 2;
    double relError = NAN, solveSeconds = NAN, presolveSeconds = 0.0, postsolveSeconds = 0.0, kkt = NAN;
    double reducedKkt = NAN;  // of the reduced problem's solution, before postsolve
    bool ok = false;
    std::string note;
};

double relativeError(double objective, double opt)
{
    return std::fabs(objective - opt) / std::max(1.0, std::fabs(opt));
}

Run withoutPresolve(const QpProblem& p, double opt, double tolerance)
{
    Run r;
    const auto t0 = Clock::now();
    try {
        const SolvedPoint s = solveQpProblem(p, false);
        r.solveSeconds = seconds(t0, Clock::now());
        r.status = s.status;
        r.relError = relativeError(qoio::evaluateObjective(p, s.point.x), opt);
        r.kkt = kktMeasures(p, s.point).worst();
    } catch (int) {
        r.note = "no inequality row: doqp throws -1";
    }
    r.ok = r.status < 1 && r.relError <= tolerance;
    return r;
}

Run withPresolve(const QpProblem& p, double opt, double tolerance, QpPresolveReport& report)
{
    Run r;
    QpPresolve presolve;
    const QpPresolveResult result = presolve.presolve(p);
    report = presolve.report();
    r.presolveSeconds = report.seconds;
    if (result.status == QpPresolveStatus::Infeasible) {
        r.note = "presolve: infeasible: " + report.finding;
        return r;
    }
    QpPoint point;
    const auto t0 = Clock::now();
    if (result.status == QpPresolveStatus::SolvedToNothing) {
        r.status = 0;
        r.solveSeconds = 0.0;
        r.reducedKkt = 0.0;
    } else {
        try {
            const SolvedPoint s = solveQpProblem(result.reduced);
            r.status = s.status;
            point = s.point;
            r.reducedKkt = kktMeasures(result.reduced, s.point).worst();
            if (s.direct) r.note = "KKT solve";
        } catch (...) {
            r.note = "throws";
            return r;
        }
        r.solveSeconds = seconds(t0, Clock::now());
    }
    const auto t1 = Clock::now();
    const QpPoint full = presolve.postsolve(point.x, point.y, point.z);
    r.postsolveSeconds = seconds(t1, Clock::now());
    r.relError = relativeError(qoio::evaluateObjective(p, full.x), opt);
    r.kkt = kktMeasures(p, full).worst();
    r.ok = r.status < 1 && r.relError <= tolerance;
    return r;
}

int writeTable(const std::string& dir, const std::string& outName, const std::string& filter)
{
    const std::map<std::string, double> optima = publishedOptima(dir);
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
    std::fprintf(out, "%-10s %6s %6s %6s %6s | %3s %9s | %3s %9s %9s %9s %9s %8s %9s %9s  %s\n", "problem", "m", "n",
                 "m_red", "n_red", "st0", "relerr0", "st", "relerr", "pre[s]", "solve[s]", "post[s]", "pre/sol",
                 "kkt_red", "kkt", "note");
    int good0 = 0, good = 0, total = 0;
    double logRatio = 0.0;
    int ratios = 0;
    std::vector<std::string> failures;
    for (const std::string& file : files) {
        const auto it = optima.find(tableName(file));
        if (it == optima.end()) continue;
        const std::string name = file.substr(0, file.size() - 4);
        const QpProblem p = qoio::toQpProblem(qoio::readQpsFile(dir + "/" + file));
        // the published optimum of HUESTIS is imprecise (about 6.5e-6)
        const double tolerance = name == "HUESTIS" ? 1e-5 : 1e-6;
        const Run off = withoutPresolve(p, it->second, tolerance);
        QpPresolveReport report;
        const Run on = withPresolve(p, it->second, tolerance, report);
        ++total;
        good0 += off.ok;
        good += on.ok;
        if (!on.ok) failures.push_back(name);
        const double solveTime = (std::isnan(on.solveSeconds) ? 0.0 : on.solveSeconds) + on.postsolveSeconds;
        const double ratio = on.presolveSeconds / std::max(solveTime, 1e-6);
        if (std::isfinite(ratio) && ratio > 0) {
            logRatio += std::log(ratio);
            ++ratios;
        }
        std::fprintf(out, "%-10s %6d %6d %6d %6d | %3d %9.2e | %3d %9.2e %9.4f %9.4f %9.4f %8.3f %9.1e %9.1e  %s%s\n",
                     name.c_str(), p.rows(), p.variables(), report.reducedRows, report.reducedColumns, off.status,
                     off.relError, on.status, on.relError, on.presolveSeconds, on.solveSeconds, on.postsolveSeconds,
                     ratio, on.reducedKkt, on.kkt, on.ok ? "" : "* ",
                     (on.note + (off.note.empty() ? "" : " (off: " + off.note + ")")).c_str());
        std::fflush(out);
    }
    std::fprintf(out, "\nsolved (status < 1, relative error <= 1e-6, HUESTIS 1e-5): presolve off %d of %d, on %d of %d\n",
                 good0, total, good, total);
    std::fprintf(out, "geometric mean of presolve time / (solve + postsolve time): %.4f over %d problems\n",
                 ratios ? std::exp(logRatio / ratios) : NAN, ratios);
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
