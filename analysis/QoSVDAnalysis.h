#pragma once
#include <iosfwd>

#include "SVDSubMatrix.h"
#include "../containers/Matrix.h"
#include "../containers/Vector.h"

namespace QoMathLA {

// Controllability screening of a steady-state gain matrix G (m x n): every
// k x k sub-matrix is scaled and decomposed, and those whose condition
// number exceeds the threshold are kept as findings.
//
// scalingMode: 0 none; 1 row weights and weighted column means; 2 powers
// of ten; 3 iterative range scaling; 4 none globally, each candidate
// equilibrated (dense analysis only). Other values scale as mode 0.
class QOMATH_API QoSVDAnalysis {
public:
    int subMatrixSize = 0;
    double thresholdConditionNumber = 0.0;
    bool denseOnly = false;
    int combinationCount = 0;
    int analysisCount = 0;
    int scalingMode = 0;
    Matrix<double> gainMatrix;
    Vector<SVDSubMatrix> results;
    Vector<double> rowWeights;

    // Progress of a running analysis. When set, the function is called with
    // the number of candidates enumerated so far and the total, every
    // kProgressInterval candidates and once when the enumeration is done, on
    // the caller's thread. Unset (the default) nothing is called. It is
    // copied with the object; `context` is handed back untouched.
    typedef void (*ProgressFunction)(void* context, long long done, long long total);
    static constexpr int kProgressInterval = 16384;
    ProgressFunction progressFunction = nullptr;
    void* progressContext = nullptr;
    void setProgress(ProgressFunction function, void* context)
    {
        progressFunction = function;
        progressContext = context;
    }

    QoSVDAnalysis() = default;
    QoSVDAnalysis(const Matrix<double>& gainMatrix_, const Vector<double>& rowWeights_,
                  int subMatrixSize_, int scalingMode_, bool denseOnly_,
                  double thresholdConditionNumber_);
    QoSVDAnalysis(const QoSVDAnalysis& other);
    QoSVDAnalysis& operator=(const QoSVDAnalysis& other);
    ~QoSVDAnalysis() = default;

    // Runs the analysis; with denseOnly false, candidates with zero gains
    // are analysed too. Before anything changes it throws what the scaling
    // throws (int -1 for bad row weights in mode 1, xmsg 9 for a transposed
    // gain matrix in modes 2 and 3) and xmsg 5 when k is outside
    // 1 ... min(m, n) or the enumeration does not fit 32-bit counters. A
    // candidate that cannot be decomposed (a gain that is not finite) stops
    // the run with xmsg 11 "Matrix SVD", the counters where the run got to.
    void computeAnalysis();

    int estimateTimeRequired() const { return 0; }

    // Copies of the findings of the last run, in enumeration order.
    Vector<SVDSubMatrix> getResults() const;

    // G scaled by the object's scaling mode; throws what computeAnalysis's
    // scaling throws (int -1, xmsg 9).
    Matrix<double> getScaledGainMatrix();

    // The report: settings, counters and the findings by decreasing
    // condition number.
    void printAnalysis(std::ostream& os) const;

protected:
    // The run of computeAnalysis when denseOnly is false: every candidate
    // is decomposed, zero gains or not.
    void computeSparseAnalysis();
    // The rows and columns of g (0-based, ascending, first nRows / nCols
    // entries of the maps) that keep at least k nonzero entries among each
    // other, and the matrix they span (empty when nothing survives).
    Matrix<double> reduceGainMatrix(const Matrix<double>& g, int k, Vector<int>& rowMap,
                                    Vector<int>& colMap, int& nRows, int& nCols);
    // G scaled by scalingMode; the factors used come back in the two vectors.
    Matrix<double> computeScaledGains(Vector<double>& rowFactors, Vector<double>& colFactors);
    // Five sweeps of simultaneous row and column equilibration of a copy of
    // a; a row or column of zeros keeps factor 1.
    Matrix<double> GetOptimalScaling(Matrix<double> a);
    // C(n, k); 0 for k < 0 or k > n; xmsg 5 beyond the 32-bit range.
    int binom(int n, int k);
    // The next k-subset of {0, ..., n-1} in lexicographic order (the first
    // when *first is 1, which it then clears); the last subset stays.
    void combi154(int n, int k, int* c, int* first);
};

} // namespace QoMathLA
