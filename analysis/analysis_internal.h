#pragma once
// Pieces shared by the analysis runs; internal to the library.
#include <iosfwd>
#include <limits>
#include <vector>

#include "analysis/QoSVDAnalysis.h"

#if defined(__GNUC__) && !defined(_WIN32)
#define QO_ANALYSIS_INTERNAL __attribute__((visibility("hidden")))
#else
#define QO_ANALYSIS_INTERNAL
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

// Number of row sets and of column sets of size k, and the candidates
// [begin, end) of the shard that starts at shardFirst and holds shardSize
// candidates (< 0: to the end), clipped to the enumeration. Throws xmsg 5
// when k is outside 1 ... min(m, n) or when a subset count or the shard's
// candidate count leaves the 32-bit range.
QO_ANALYSIS_INTERNAL void enumerationCounts(int m, int n, int k, long long shardFirst,
                                            long long shardSize, int& rowSetCount,
                                            int& colSetCount, long long& begin, long long& end);

// C(n, k), the number of k-subsets of n elements: 0 for k < 0 or k > n, -1
// when it leaves the 32-bit range (the enumeration's limit).
QO_ANALYSIS_INTERNAL long long subsetCount(int n, int k);

// The k-subset of {0, ..., n-1} with 0-based lexicographic rank `rank`
// (0 <= rank < C(n, k)), ascending, into c.
QO_ANALYSIS_INTERNAL void subsetOfRank(int n, int k, long long rank, int* c);

// The 0-based lexicographic rank of the ascending k-subset c of
// {0, ..., n-1}; the inverse of subsetOfRank.
QO_ANALYSIS_INTERNAL long long rankOfSubset(int n, int k, const int* c);

// Where a shard's walk of the candidates starts: candidate `begin` is row
// set rowSet, column set colSet (row sets major, colSetCount column sets
// each). rowSet and colSet are left on the subsets just before it, so that
// the lexicographic successor steps onto it; firstRow (and, in the first
// row set, firstCol) are the successor's "first" flags to start from.
struct ShardStart {
    int rowSet = 0, colSet = 0;
    int firstRow = 1, firstCol = 1;
};
inline ShardStart shardStart(int m, int n, int k, long long begin, int colSetCount, int* rowSet,
                             int* colSet)
{
    ShardStart at;
    at.rowSet = static_cast<int>(begin / colSetCount);
    at.colSet = static_cast<int>(begin % colSetCount);
    if (at.rowSet > 0) {
        subsetOfRank(m, k, at.rowSet - 1, rowSet);
        at.firstRow = 0;
    }
    if (at.colSet > 0) {
        subsetOfRank(n, k, at.colSet - 1, colSet);
        at.firstCol = 0;
    }
    return at;
}

// printAnalysis in two parts, for reports whose findings are kept
// elsewhere: the settings and counts, then either the line that says none
// exceeds the threshold and the closing stars, or the heading of the
// findings table (anyFinding); after the findings, printReportEnd closes.
QO_ANALYSIS_INTERNAL void printReportHead(std::ostream& os, int k, bool denseOnly,
                                          double threshold, long long combinations,
                                          long long analyses, bool anyFinding);
QO_ANALYSIS_INTERNAL void printReportEnd(std::ostream& os);

// The limit that provenBelowThreshold compares with for candidates of order
// k and a condition-number threshold, or a negative number when the screen
// cannot serve such a run.
QO_ANALYSIS_INTERNAL double conditionScreenLimit(int k, double threshold);

// True when the 3 x 3 column-major w certainly has a condition number that
// the decomposition would not find above the threshold whose
// conditionScreenLimit is limitSquared (a screen from the Gram matrix's
// characteristic coefficients with rounding bounds); false when that cannot
// be shown cheaply, and for entries that are not finite.
QO_ANALYSIS_INTERNAL bool provenBelowThreshold(const double* w, double limitSquared);

// Candidates waiting for their singular values, decomposed together by
// the kernel's DGESVDBATCH (which overlaps the work of several tiny
// decompositions). Each keeps its matrix, its row and column sets and the
// two counters as they stood when it was counted, so that findings are
// still recorded in enumeration order and a failure can be reported where
// it happened. With a threshold that has a conditionScreenLimit, candidates
// that provenBelowThreshold clears skip the decomposition and get zero
// singular values (condition number 0: not a finding); every other
// candidate gets the values DGESVDBATCH computes. The buffers live as long
// as the run.
class QO_ANALYSIS_INTERNAL CandidateBatch {
public:
    CandidateBatch(int k, int capacity, double threshold = -1.0);
    // The matrix slot of the next candidate (k x k, column-major, leading
    // dimension k); it joins the batch only by add().
    double* slot() { return &w_[static_cast<std::size_t>(size_) * kk_]; }
    // Adds the candidate in slot(); true when the batch is then full.
    bool add(const int* rowSet, const int* colSet, int combinations, int analyses)
    {
        int* sets = &sets_[static_cast<std::size_t>(size_) * 2 * k_];
        for (int i = 0; i < k_; ++i) {
            sets[i] = rowSet[i];
            sets[k_ + i] = colSet[i];
        }
        counts_[2 * size_] = combinations;
        counts_[2 * size_ + 1] = analyses;
        return ++size_ == capacity_;
    }
    // Singular values of every candidate, largest first; -1 or the index of
    // the first candidate that could not be decomposed.
    int decompose();
    int size() const { return size_; }
    const double* matrix(int j) const { return &w_[static_cast<std::size_t>(j) * kk_]; }
    const double* values(int j) const { return &s_[static_cast<std::size_t>(j) * k_]; }
    const int* rowSet(int j) const { return &sets_[static_cast<std::size_t>(j) * 2 * k_]; }
    const int* colSet(int j) const { return rowSet(j) + k_; }
    int combinations(int j) const { return counts_[2 * j]; }
    int analyses(int j) const { return counts_[2 * j + 1]; }
    void clear() { size_ = 0; }

private:
    int k_, kk_, capacity_, size_;
    double screenLimit_; // conditionScreenLimit of the run, < 0 for none
    bool screen_;
    std::vector<double> w_, s_;
    std::vector<int> sets_, counts_;
    std::vector<double> keptW_, keptS_; // the candidates the screen did not clear
    std::vector<int> kept_;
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
    // An inactive store leaves `results` alone and records nothing.
    explicit FindingStore(Vector<SVDSubMatrix>& results, bool active = true);
    // Records the candidate given by the 0-based sets as a finding.
    void record(const int* rowSet, const int* colSet, int k, double cond, double rga);
    void finish();

private:
    Vector<SVDSubMatrix>& results_;
    int capacity_;
    int count_;
    bool active_;
};

} // namespace analysis_detail
} // namespace QoMathLA
