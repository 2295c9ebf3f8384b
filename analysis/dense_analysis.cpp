// The dense analysis: every k x k sub-matrix of the scaled gains without a
// (numerically) zero row or column -- for k = 2 without any zero entry --
// is decomposed; those whose condition number exceeds the threshold are
// recorded in enumeration order.
#include <cmath>
#include <vector>

#include "analysis/analysis_internal.h"

namespace QoMathLA {

void QoSVDAnalysis::computeAnalysis()
{
    using namespace analysis_detail;
    if (!denseOnly) {
        computeSparseAnalysis();
        return;
    }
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
    long long begin = 0, end = 0;
    enumerationCounts(m, n, k, shardFirst, shardSize, rowSetCount, colSetCount, begin,
                      end); // throws before any change

    // Buffers of the run, reused by every candidate.
    const double* s = S.getFortranData(false);
    std::vector<int> rowSet(k), colSet(k);
    std::vector<double> rowWork(k), colWork(k);
    CandidateBatch batch(k, 64, thresholdConditionNumber);
    FindingStore store(results);
    singularResults = Vector<SVDSubMatrix>();
    FindingStore singular(singularResults, keepSingular);

    // Decomposes the waiting candidates and records them in order.
    auto process = [&]() {
        const int failed = batch.decompose();
        for (int j = 0; j < batch.size(); ++j) {
            if (j == failed) {
                combinationCount = batch.combinations(j);
                analysisCount = batch.analyses(j);
                throw xmsg(11, "Matrix SVD");
            }
            const double* W = batch.matrix(j);
            double rga = 0.0;
            bool usable = true;
            if (k == 2) {
                rga = relativeGain(W[0], W[2], W[1], W[3]);
                usable = std::fabs(rga) < 1e12;
            }
            const double cond = usable ? conditionNumber(batch.values(j), k) : 0.0;
            if (cond == 0.0) {
                ++singularCount;
                if (keepSingular) singular.record(batch.rowSet(j), batch.colSet(j), k, cond, rga);
            }
            if (cond > thresholdConditionNumber)
                store.record(batch.rowSet(j), batch.colSet(j), k, cond, rga);
        }
        batch.clear();
    };

    combinationCount = 0;
    analysisCount = 0;
    singularCount = 0;
    const double zero = 1e-15;
    const long long total = end - begin;
    const ShardStart start = shardStart(m, n, k, begin, colSetCount, rowSet.data(), colSet.data());
    int firstRow = start.firstRow;
    long long index = begin;
    for (int rs = start.rowSet; index < end; ++rs) {
        combi154(m, k, rowSet.data(), &firstRow);
        const bool first = rs == start.rowSet;
        int firstCol = first ? start.firstCol : 1, cs = first ? start.colSet : 0;
        for (; cs < colSetCount && index < end; ++cs, ++index) {
            combi154(n, k, colSet.data(), &firstCol);
            ++combinationCount;
            if (progressFunction && combinationCount % kProgressInterval == 0)
                progressFunction(progressContext, combinationCount, total);

            // Fill W column by column; a zero column (for k = 2 any zero
            // entry) disqualifies the candidate at once.
            double* W = batch.slot();
            bool skip = false;
            for (int c = 0; c < k && !skip; ++c) {
                const double* col = s + static_cast<std::size_t>(colSet[c]) * m;
                int zeros = 0;
                for (int i = 0; i < k; ++i) {
                    const double x = col[rowSet[i]];
                    W[c * k + i] = x;
                    if (std::fabs(x) < zero) ++zeros;
                }
                skip = zeros == k || (k == 2 && zeros != 0);
            }
            if (skip) continue;
            // A zero row; for k = 2 the column screen has seen every entry.
            if (k != 2) {
                for (int i = 0; i < k && !skip; ++i) {
                    int zeros = 0;
                    for (int c = 0; c < k; ++c)
                        if (std::fabs(W[c * k + i]) < zero) ++zeros;
                    skip = zeros == k;
                }
                if (skip) continue;
            }

            ++analysisCount;
            if (scalingMode == 4) equilibrate(k, k, W, k, rowWork.data(), colWork.data());
            if (batch.add(rowSet.data(), colSet.data(), combinationCount, analysisCount)) process();
        }
    }
    process();
    store.finish();
    singular.finish();
    if (progressFunction) progressFunction(progressContext, combinationCount, total);
}

} // namespace QoMathLA
