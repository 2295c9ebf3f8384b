// The sparse analysis: every k x k sub-matrix of the scaled gains is
// decomposed, zero entries or not; there is no screen and no
// per-candidate scaling, and for k = 2 the relative gain is computed for
// findings only.
#include <vector>

#include "analysis/analysis_internal.h"

namespace QoMathLA {

void QoSVDAnalysis::computeSparseAnalysis()
{
    using namespace analysis_detail;
    const int k = subMatrixSize;
    Vector<double> rowFactors, colFactors;
    const Matrix<double> S = computeScaledGains(rowFactors, colFactors);
    const int m = S.getRows(), n = S.getColumns();
    if (m == 0 || n == 0) {
        combinationCount = 0;
        analysisCount = 0;
        return;
    }
    int rowSetCount = 0, colSetCount = 0;
    enumerationCounts(m, n, k, rowSetCount, colSetCount); // throws before any change

    const double* s = S.getFortranData(false);
    std::vector<int> rowSet(k), colSet(k);
    CandidateBatch batch(k, 64, thresholdConditionNumber);
    FindingStore store(results);

    auto process = [&]() {
        const int failed = batch.decompose();
        for (int j = 0; j < batch.size(); ++j) {
            if (j == failed) {
                combinationCount = batch.combinations(j);
                throw xmsg(11, "Matrix SVD");
            }
            const double cond = conditionNumber(batch.values(j), k);
            if (cond > thresholdConditionNumber) {
                const double* W = batch.matrix(j);
                const double rga = k == 2 ? relativeGain(W[0], W[2], W[1], W[3]) : 0.0;
                store.record(batch.rowSet(j), batch.colSet(j), k, cond, rga);
            }
        }
        batch.clear();
    };

    combinationCount = 0;
    const long long total = static_cast<long long>(rowSetCount) * colSetCount;
    int firstRow = 1;
    for (int rs = 0; rs < rowSetCount; ++rs) {
        combi154(m, k, rowSet.data(), &firstRow);
        int firstCol = 1;
        for (int cs = 0; cs < colSetCount; ++cs) {
            combi154(n, k, colSet.data(), &firstCol);
            ++combinationCount;
            if (progressFunction && combinationCount % kProgressInterval == 0)
                progressFunction(progressContext, combinationCount, total);
            double* W = batch.slot();
            for (int c = 0; c < k; ++c) {
                const double* col = s + static_cast<std::size_t>(colSet[c]) * m;
                for (int i = 0; i < k; ++i) W[c * k + i] = col[rowSet[i]];
            }
            if (batch.add(rowSet.data(), colSet.data(), combinationCount, 0)) process();
        }
    }
    process();
    store.finish();
    if (progressFunction) progressFunction(progressContext, combinationCount, total);
    analysisCount = combinationCount;
}

} // namespace QoMathLA
