#pragma once
#include "heat_map.h"

#include "io/csv_reader.h"

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

// The controllability screening of a gain matrix read from CSV: settings
// checked against the matrix, the analysis run in blocks of candidates over
// the tool's workers (block_runner.h), its report and findings.
//
// Findings are held compactly (enumeration index, condition number and
// relative gain: 24 bytes each), and with `top` only the worst `top` of them,
// so memory grows with the findings kept, not with the ~1 KB the library's
// own record of a finding takes; the library holds one block's findings at a
// time per worker.
namespace qomath_tool {

struct GainAnalysisOptions {
    int size = 2;              // k
    double threshold = 1.0;    // findings: condition number above this (>= 1)
    int scaling = 0;           // 0 .. 4
    bool sparse = false;       // also sub-matrices with zero gains
    std::vector<double> weights;  // row weights (scaling 1)
    bool progress = false;        // a live progress line on standard error
    long long top = 0;            // keep the worst `top` findings only; 0: all
    bool keepSingular = false;    // list the candidates dropped as singular
    long long blockSize = 0;      // candidates per block; 0: chosen by size and workers
};

// One finding, its indices 1-based.
struct GainFinding {
    std::vector<int> rows;
    std::vector<int> cols;
    double conditionNumber = 0.0;
    double rga = 0.0;
};

// A finding as held: the candidate's enumeration index (row set r, column
// set c: r * C(n, k) + c) and its numbers.
struct CompactFinding {
    long long index = 0;
    double conditionNumber = 0.0;
    double rga = 0.0;
};

struct GainAnalysisResult {
    int rows = 0, cols = 0, size = 0;
    double threshold = 0.0;
    bool sparse = false;
    long long combinations = 0;
    long long analyses = 0;
    long long singular = 0;          // analysed, condition number set to 0
    long long findingCount = 0;      // all findings, also beyond `top`
    std::vector<CompactFinding> findings;    // worst first, ties in enumeration order
    std::vector<long long> singularIndices;  // with keepSingular, in enumeration order
    HeatMapData scaled;              // the scaled gain matrix, with the names

    // The row and column indices (1-based) of the candidate `index`.
    void candidate(long long index, std::vector<int>& rowSet, std::vector<int>& colSet) const;
    GainFinding finding(size_t i) const;

    struct Tables;  // subset counts for candidate()
    std::shared_ptr<const Tables> tables;
};

// C(m, k) * C(n, k), or -1 when C(m, k) or C(n, k) leaves the 32-bit range
// in which the library enumerates row and column sets.
long long candidateCount(int m, int n, int k);

// Throws UsageError for settings the matrix does not allow (name labels
// the message).
void checkAnalysisSettings(const qoio::CsvMatrix& gains, const GainAnalysisOptions& options, const std::string& name);

// Runs the analysis over parallelism()'s workers; on an MPI rank other than
// 0 the result holds nothing.
GainAnalysisResult runGainAnalysis(const qoio::CsvMatrix& gains, const GainAnalysisOptions& options);

// The library's report (QoSVDAnalysis::printAnalysis) of the whole run, the
// findings worst first (ties in enumeration order).
void writeReport(std::ostream& os, const GainAnalysisResult& r);

// The findings with the file's row and column names, worst first; empty
// when the file has no names or there are no findings.
std::string namedFindingsTable(const qoio::CsvMatrix& gains, const GainAnalysisResult& r);

} // namespace qomath_tool
