#pragma once
#include "heat_map.h"

#include "io/csv_reader.h"

#include <string>
#include <vector>

// The controllability screening of a gain matrix read from CSV: settings
// checked against the matrix, the analysis run, its report and findings.
namespace qomath_tool {

struct GainAnalysisOptions {
    int size = 2;              // k
    double threshold = 0.0;    // findings: condition number above this
    int scaling = 0;           // 0 .. 4
    bool sparse = false;       // also sub-matrices with zero gains
    std::vector<double> weights;  // row weights (scaling 1)
    bool progress = false;        // a live progress line on standard error
};

struct GainFinding {
    std::vector<int> rows;  // 1-based
    std::vector<int> cols;  // 1-based
    double conditionNumber = 0.0;
    double rga = 0.0;
};

struct GainAnalysisResult {
    int combinations = 0;
    int analyses = 0;
    std::string report;                 // printAnalysis
    std::vector<GainFinding> findings;  // worst first
    HeatMapData scaled;                 // the scaled gain matrix, with the names
};

// binom(m, k) * binom(n, k), or -1 when it does not fit 64 bits.
long long candidateCount(int m, int n, int k);

// Throws UsageError for settings the matrix does not allow (name labels
// the message).
void checkAnalysisSettings(const qoio::CsvMatrix& gains, const GainAnalysisOptions& options, const std::string& name);

GainAnalysisResult runGainAnalysis(const qoio::CsvMatrix& gains, const GainAnalysisOptions& options);

// The findings with the file's row and column names, worst first; empty
// when the file has no names or there are no findings.
std::string namedFindingsTable(const qoio::CsvMatrix& gains, const std::vector<GainFinding>& findings);

} // namespace qomath_tool
