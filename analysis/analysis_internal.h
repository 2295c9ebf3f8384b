#pragma once
// Pieces shared by the analysis runs; internal to the library.
#include <limits>
#include <vector>

#include "analysis/QoSVDAnalysis.h"

#if defined(__GNUC__) && !defined(_WIN32)
#  define QO_ANALYSIS_INTERNAL __attribute__((visibility("hidden")))
#else
#  define QO_ANALYSIS_INTERNAL
#endif

namespace QoMathLA {
namespace analysis_detail {

// Row and column factors of the m x n column-major g (leading dimension m):
// variant 0 powers of ten, variant 2 (and 3) iterative range scaling, any
// other variant unit factors. g is not changed.
QO_ANALYSIS_INTERNAL void computeScaleFactors(int variant, int m, int n, const double* g,
                                              double* rowFactor, double* colFactor);

// Five sweeps of simultaneous row and column equilibration of the m x n
// column-major a (leading dimension lda), in place. r and c are workspaces of
// m and n doubles. A row or column whose magnitudes sum to zero keeps factor 1.
QO_ANALYSIS_INTERNAL void equilibrate(int m, int n, double* a, int lda, double* r, double* c);

// Number of row sets and of column sets of size k; throws xmsg 5 when k is
// outside 1 ... min(m, n) or when either count or the number of candidates
// leaves the 32-bit range.
QO_ANALYSIS_INTERNAL void enumerationCounts(int m, int n, int k, int& rowSetCount,
                                            int& colSetCount);

// Singular values of k x k candidates through the kernel's DGESVD with the
// arguments of the matrix SVD (left vectors over a scratch copy, no right
// vectors, four times the minimal workspace); the buffers live as long as
// the run.
class QO_ANALYSIS_INTERNAL CandidateSVD {
public:
    explicit CandidateSVD(int k);
    // w is k x k, column-major, leading dimension k; returns the k singular
    // values, largest first. Throws xmsg 11 "Matrix SVD" on a kernel failure.
    const double* singularValues(const double* w);

private:
    int k_;
    int lwork_;
    std::vector<double> scratch_, s_, work_;
};

// Ratio of the extreme singular values, 0 for a (nearly) singular candidate
// or a ratio beyond what is reported.
inline double conditionNumber(const double* s, int k)
{
    if (!(s[k - 1] > 3e-14)) return 0.0;
    const double cond = s[0] / s[k - 1];
    return cond > 1e14 ? 0.0 : cond;
}

// Relative gain of the 2 x 2 candidate ((a, b), (c, d)); +inf when a or d
// is zero.
inline double relativeGain(double a, double b, double c, double d)
{
    if (a == 0.0 || d == 0.0) return std::numeric_limits<double>::infinity();
    return 1.0 / (1.0 - (b * c) / (a * d));
}

// The slot store of a run: `results` itself, 1000 default slots at first,
// doubled when full; finish() trims it to the findings.
class QO_ANALYSIS_INTERNAL FindingStore {
public:
    explicit FindingStore(Vector<SVDSubMatrix>& results);
    // Records the candidate given by the 0-based sets as a finding.
    void record(const int* rowSet, const int* colSet, int k, double cond, double rga);
    void finish();

private:
    Vector<SVDSubMatrix>& results_;
    int capacity_;
    int count_;
};

} // namespace analysis_detail
} // namespace QoMathLA
