#include "gain_analysis.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "tool_error.h"

#include "QoMathNumerics.h"
#include "analysis/QoSVDAnalysis.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <sstream>

using namespace QoMathLA;

namespace qomath_tool {

namespace {

// The analysis' progress as one line on standard error, redrawn at most five
// times a second, with the time left extrapolated from the rate so far.
struct ProgressLine {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    double lastDrawn = -1.0;

    static void report(void* context, long long done, long long total)
    {
        auto* self = static_cast<ProgressLine*>(context);
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - self->start).count();
        if (done >= total) {
            if (self->lastDrawn >= 0.0) std::fprintf(stderr, "\r%60s\r", "");
            return;
        }
        if (elapsed - self->lastDrawn < 0.2 || done < 1) return;
        self->lastDrawn = elapsed;
        const double left = elapsed * static_cast<double>(total - done) / static_cast<double>(done);
        std::fprintf(stderr, "\rqomath: %5.1f%% of %lld candidates, about %.0f s left   ",
                     100.0 * static_cast<double>(done) / static_cast<double>(total), total, std::ceil(left));
        std::fflush(stderr);
    }
};

}  // namespace

namespace {

long long binomial(int n, int k)
{
    if (k < 0 || k > n) return 0;
    k = std::min(k, n - k);
    unsigned long long r = 1;
    for (int i = 1; i <= k; ++i) {
        // r * (n - k + i) / i is exact at every step; refuse what overflows.
        unsigned long long f = static_cast<unsigned long long>(n - k + i);
        if (r > ULLONG_MAX / f) return -1;
        r = r * f / static_cast<unsigned long long>(i);
    }
    return r > static_cast<unsigned long long>(LLONG_MAX) ? -1 : static_cast<long long>(r);
}

} // namespace

long long candidateCount(int m, int n, int k)
{
    long long a = binomial(m, k), b = binomial(n, k);
    if (a < 0 || b < 0) return -1;
    if (a != 0 && b > LLONG_MAX / a) return -1;
    return a * b;
}

void checkAnalysisSettings(const qoio::CsvMatrix& g, const GainAnalysisOptions& o, const std::string& name)
{
    const int limit = std::min(g.rows, g.cols);
    if (o.size < 1 || o.size > limit)
        throw UsageError(name + ": --size " + std::to_string(o.size) + " is outside 1 .. " + std::to_string(limit) +
                         " for a " + std::to_string(g.rows) + " x " + std::to_string(g.cols) + " gain matrix");
    // The analysis counts row sets, column sets and candidates in 32 bits.
    const long long rowSets = binomial(g.rows, o.size), colSets = binomial(g.cols, o.size);
    const long long all = candidateCount(g.rows, g.cols, o.size);
    if (rowSets < 0 || colSets < 0 || all < 0 || rowSets > INT_MAX || colSets > INT_MAX || all > INT_MAX)
        throw UsageError(name + ": a " + std::to_string(g.rows) + " x " + std::to_string(g.cols) +
                         " matrix has too many sub-matrices of size " + std::to_string(o.size) +
                         " for one analysis (more than " + std::to_string(INT_MAX) + ")");
    if (o.scaling < 0 || o.scaling > 4) throw UsageError("--scaling must be 0 .. 4");
    if (o.scaling == 1 && static_cast<int>(o.weights.size()) != g.rows)
        throw UsageError(name + ": scaling 1 needs one row weight per row (" + std::to_string(g.rows) + "), given " +
                         std::to_string(o.weights.size()));
    if (!std::isfinite(o.threshold))
        throw UsageError("--threshold must be a finite number, found " + std::to_string(o.threshold));
    if (!o.weights.empty() && o.scaling != 1)
        throw UsageError("--weights is read by --scaling 1 only; add --scaling 1 or drop --weights");
    for (size_t i = 0; o.scaling == 1 && i < o.weights.size(); ++i)
        if (!(o.weights[i] > 0.0) || !std::isfinite(o.weights[i]))
            throw UsageError(name + ": row weight " + std::to_string(i + 1) + " is " + std::to_string(o.weights[i]) +
                             "; row weights must be positive and finite");
    if (o.sparse && o.scaling == 4)
        throw UsageError("--scaling 4 equilibrates each candidate and works in the dense analysis only; drop --sparse");
}

GainAnalysisResult runGainAnalysis(const qoio::CsvMatrix& g, const GainAnalysisOptions& o)
{
    Matrix<double> G(g.rows, g.cols, g.values.data());
    Vector<double> weights(static_cast<int>(o.weights.size()), o.weights.empty() ? nullptr : o.weights.data());
    QoSVDAnalysis analysis(G, weights, o.size, o.scaling, !o.sparse, o.threshold);
    ProgressLine line;
    if (o.progress) analysis.setProgress(&ProgressLine::report, &line);
    analysis.computeAnalysis();

    GainAnalysisResult out;
    std::ostringstream report;
    analysis.printAnalysis(report);
    out.report = report.str();
    out.combinations = analysis.combinationCount;
    out.analyses = analysis.analysisCount;

    Vector<SVDSubMatrix> results(analysis.getResults());
    for (int f = 0; f < results.getSize(); ++f) {
        SVDSubMatrix& s = results[f];
        GainFinding finding;
        Vector<int> rows(s.getRowIndices()), cols(s.getColIndices());
        for (int i = 0; i < rows.getSize(); ++i) finding.rows.push_back(rows[i]);
        for (int i = 0; i < cols.getSize(); ++i) finding.cols.push_back(cols[i]);
        finding.conditionNumber = s.getConditionNumber();
        finding.rga = s.getRGA();
        out.findings.push_back(finding);
    }
    // Worst first; ties keep the enumeration order.
    std::stable_sort(out.findings.begin(), out.findings.end(),
                     [](const GainFinding& a, const GainFinding& b) { return a.conditionNumber > b.conditionNumber; });

    Matrix<double> scaled(analysis.getScaledGainMatrix());
    out.scaled.rows = scaled.getRows();
    out.scaled.cols = scaled.getColumns();
    for (int j = 0; j < out.scaled.cols; ++j)
        for (int i = 0; i < out.scaled.rows; ++i) out.scaled.values.push_back(scaled(i, j));
    out.scaled.rowNames = g.rowNames;
    out.scaled.colNames = g.colNames;
    return out;
}

std::string namedFindingsTable(const qoio::CsvMatrix& g, const std::vector<GainFinding>& findings)
{
    if ((g.rowNames.empty() && g.colNames.empty()) || findings.empty()) return "";
    auto rowName = [&](int r) { return g.rowNames.empty() ? "row " + std::to_string(r) : g.rowNames[static_cast<size_t>(r - 1)]; };
    auto colName = [&](int c) { return g.colNames.empty() ? "column " + std::to_string(c) : g.colNames[static_cast<size_t>(c - 1)]; };
    std::ostringstream out;
    out << "\nFindings by name, worst first\n";
    char buffer[96];
    for (size_t f = 0; f < findings.size(); ++f) {
        const GainFinding& x = findings[f];
        std::snprintf(buffer, sizeof buffer, "%4zu. condition number %.6g", f + 1, x.conditionNumber);
        out << buffer;
        if (x.rows.size() == 2) {
            std::snprintf(buffer, sizeof buffer, ", RGA %.6g", x.rga);
            out << buffer;
        }
        out << "\n      rows:    ";
        for (size_t i = 0; i < x.rows.size(); ++i) out << (i ? "; " : "") << rowName(x.rows[i]);
        out << "\n      columns: ";
        for (size_t i = 0; i < x.cols.size(); ++i) out << (i ? "; " : "") << colName(x.cols[i]);
        out << "\n";
    }
    return out.str();
}

} // namespace qomath_tool
