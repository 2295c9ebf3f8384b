// The analysis object: settings, counters and findings as values.
#include "analysis/QoSVDAnalysis.h"

namespace QoMathLA {

// Stores the settings unchecked: a sub-matrix size outside 1 ... min(m, n) is accepted here and
// rejected with xmsg 5 only when computeAnalysis calls enumerationCounts.
QoSVDAnalysis::QoSVDAnalysis(const Matrix<double>& gainMatrix_, const Vector<double>& rowWeights_,
                             int subMatrixSize_, int scalingMode_, bool denseOnly_,
                             double thresholdConditionNumber_)
    : subMatrixSize(subMatrixSize_), thresholdConditionNumber(thresholdConditionNumber_),
      denseOnly(denseOnly_), combinationCount(0), analysisCount(0), scalingMode(scalingMode_),
      gainMatrix(gainMatrix_), results(), rowWeights(rowWeights_)
{
}

// Written out by hand, as is operator=, so a new field must be added to both or copies silently
// lose it.
QoSVDAnalysis::QoSVDAnalysis(const QoSVDAnalysis& other)
    : subMatrixSize(other.subMatrixSize), thresholdConditionNumber(other.thresholdConditionNumber),
      denseOnly(other.denseOnly), combinationCount(other.combinationCount),
      analysisCount(other.analysisCount), scalingMode(other.scalingMode),
      gainMatrix(other.gainMatrix), results(other.results), rowWeights(other.rowWeights),
      progressFunction(other.progressFunction), progressContext(other.progressContext),
      shardFirst(other.shardFirst), shardSize(other.shardSize), singularCount(other.singularCount),
      keepSingular(other.keepSingular), singularResults(other.singularResults)
{
}

QoSVDAnalysis& QoSVDAnalysis::operator=(const QoSVDAnalysis& other)
{
    subMatrixSize = other.subMatrixSize;
    thresholdConditionNumber = other.thresholdConditionNumber;
    denseOnly = other.denseOnly;
    rowWeights = other.rowWeights;
    gainMatrix = other.gainMatrix;
    results = other.results; // element by element: findings are never shared
    combinationCount = other.combinationCount;
    analysisCount = other.analysisCount;
    scalingMode = other.scalingMode;
    // The context is a bare pointer, so both objects now report to the same one, and it must
    // outlive the runs of either.
    progressFunction = other.progressFunction;
    progressContext = other.progressContext;
    // The shard bounds are clipped only at run time: of 100 candidates, first 90 and size 20 cover
    // 90 to 99.
    shardFirst = other.shardFirst;
    shardSize = other.shardSize;
    singularCount = other.singularCount;
    keepSingular = other.keepSingular;
    singularResults = other.singularResults;
    return *this;
}

Vector<SVDSubMatrix> QoSVDAnalysis::getResults() const
{
    // A dense run that reaches its end has trimmed the slot store, so 3 findings give a size of 3,
    // not 1000.
    return Vector<SVDSubMatrix>(results);
}

Matrix<double> QoSVDAnalysis::getScaledGainMatrix()
{
    // Required as outputs by computeScaledGains but dropped here; in mode 4 the per-candidate
    // equilibration does not show in the result.
    Vector<double> rowFactors, colFactors;
    return computeScaledGains(rowFactors, colFactors);
}

} // namespace QoMathLA
