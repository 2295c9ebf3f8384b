// The text report of an analysis and the line of one finding. Only field
// widths are set; numbers follow the caller's stream settings. Every line
// ends with std::endl (newline and flush).
#include <algorithm>
#include <cmath>
#include <iomanip>
#include <ostream>
#include <vector>

#include "analysis/QoSVDAnalysis.h"
#include "analysis/analysis_internal.h"

namespace QoMathLA {

void SVDSubMatrix::print(std::ostream& os) const
{
    const int p = rowIndices.getSize();
    for (int i = 0; i < p; ++i) os << std::setw(8) << rowIndices[i];
    for (int i = 0; i < p; ++i) os << std::setw(8) << colIndices[i];
    os << std::setw(16) << conditionNumber;
    if (p == 2) os << std::setw(16) << rga;
    os << std::endl;
}

namespace analysis_detail {

namespace {
const char* const stars = "*****************************************";
}

void printReportHead(std::ostream& os, int k, bool denseOnly, double threshold,
                     long long combinations, long long analyses, bool anyFinding)
{
    os << std::endl << std::endl;
    os << stars << std::endl;
    os << "Begin SVD analysis" << std::endl;
    os << " Sub-matrix size:                  " << k << std::endl;
    os << (denseOnly ? " Analyze dense submatrices only "
                     : " Analyze dense and sparse submatrices ")
       << std::endl;
    os << " Threshold condition number:       " << threshold << std::endl << std::endl;
    os << " Maximum number of combinations:   " << combinations << std::endl;
    os << " Number of SVD analyses performed: " << analyses << std::endl;
    if (!anyFinding) {
        os << "No submatrices exceed threshold" << std::endl << std::endl;
        os << stars << std::endl;
        return;
    }
    os << "Submatrices which exceed threshold" << std::endl;
    os << std::setw(8) << "Rows";
    for (int i = 1; i < k; ++i) os << std::setw(8) << " ";
    os << std::setw(8) << "Columns";
    for (int i = 1; i < k; ++i) os << std::setw(8) << " ";
    os << std::setw(16) << "Condition Number";
    if (k == 2) os << std::setw(16) << "RGA";
    os << std::endl;
}

void printReportEnd(std::ostream& os)
{
    os << "End SVD Analysis" << std::endl;
    os << stars << std::endl;
}

} // namespace analysis_detail

void QoSVDAnalysis::printAnalysis(std::ostream& os) const
{
    const int count = results.getSize();
    analysis_detail::printReportHead(os, subMatrixSize, denseOnly, thresholdConditionNumber,
                                     combinationCount, analysisCount, count > 0);
    if (count == 0) return;

    // Sort references to the findings, largest condition number first;
    // `results` keeps its enumeration order. NaNs, which order against
    // nothing, go last so that the comparison stays a strict weak order.
    std::vector<const SVDSubMatrix*> sorted(count);
    for (int i = 0; i < count; ++i) sorted[i] = &results[i];
    auto numbers = std::partition(sorted.begin(), sorted.end(), [](const SVDSubMatrix* f) {
        return !std::isnan(f->conditionNumber);
    });
    std::sort(sorted.begin(), numbers,
              [](const SVDSubMatrix* a, const SVDSubMatrix* b) { return *a < *b; });
    for (const SVDSubMatrix* f : sorted) f->print(os);
    analysis_detail::printReportEnd(os);
}

} // namespace QoMathLA
