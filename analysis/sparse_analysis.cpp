// The sparse analysis: every k x k sub-matrix of the scaled gains is
// decomposed, zero entries or not; there is no screen and no
// per-candidate scaling, and for k = 2 the relative gain is computed for
// findings only.
#include <vector>

#include "analysis/analysis_internal.h"

namespace QoMathLA {

// Walks the shard's range of row-set and column-set pairs, copies each pair's entries of the
// scaled gains into a batch slot and decomposes the slots a batch at a time. The process lambda
// turns singular values into condition numbers and hands findings to the two stores in enumeration
// order. The last batch may be partly filled, so process must run once more after the loops, and
// the stores are finished only after that.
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
    long long begin = 0, end = 0;
    enumerationCounts(m, n, k, shardFirst, shardSize, rowSetCount, colSetCount, begin,
                      end); // throws before any change

    const double* s = S.getFortranData(false);
    std::vector<int> rowSet(k), colSet(k);
    CandidateBatch batch(k, 64, thresholdConditionNumber);
    FindingStore store(results);
    singularResults = Vector<SVDSubMatrix>();
    FindingStore singular(singularResults, keepSingular);

    auto process = [&]() {
        const int failed = batch.decompose();
        for (int j = 0; j < batch.size(); ++j) {
            // A failed decomposition ends the run at its own candidate: those before it in the
            // batch have already been handled, and combinationCount goes back to the number this
            // candidate was added with.
            if (j == failed) {
                combinationCount = batch.combinations(j);
                throw xmsg(11, "Matrix SVD");
            }
            const double cond = conditionNumber(batch.values(j), k);
            const bool kept = cond > thresholdConditionNumber;
            if (cond == 0.0) ++singularCount;
            if (kept || (cond == 0.0 && keepSingular)) {
                const double* W = batch.matrix(j);
                // Slots are filled column by column, so W[2] is row 0, column 1; the arguments go
                // in as row 0, then row 1.
                const double rga = k == 2 ? relativeGain(W[0], W[2], W[1], W[3]) : 0.0;
                if (kept) store.record(batch.rowSet(j), batch.colSet(j), k, cond, rga);
                if (cond == 0.0 && keepSingular)
                    singular.record(batch.rowSet(j), batch.colSet(j), k, cond, rga);
            }
        }
        batch.clear();
    };

    combinationCount = 0;
    singularCount = 0;
    const long long total = end - begin;
    const ShardStart start = shardStart(m, n, k, begin, colSetCount, rowSet.data(), colSet.data());
    int firstRow = start.firstRow;
    long long index = begin;
    for (int rs = start.rowSet; index < end; ++rs) {
        combi154(m, k, rowSet.data(), &firstRow);
        const bool first = rs == start.rowSet;
        // Only the first row set can start partway through the column sets. With 10 column sets
        // and a start at 3, it yields 7 candidates and the next row set 10, unless end comes
        // first.
        int firstCol = first ? start.firstCol : 1, cs = first ? start.colSet : 0;
        for (; cs < colSetCount && index < end; ++cs, ++index) {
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
    singular.finish();
    if (progressFunction) progressFunction(progressContext, combinationCount, total);
    // Set last, so a run that throws leaves the earlier value in place.
    analysisCount = combinationCount;
}

} // namespace QoMathLA
