// Subsets of {0, ..., n-1}: their number and their lexicographic walk.
#include <climits>

#include "analysis/analysis_internal.h"
#include "containers/xmsg.h"

namespace QoMathLA {

namespace analysis_detail {

// By the product rule. Each step (q + i) * C / i is exact; 64-bit products
// cannot overflow while C stays below 2^31.
long long subsetCount(int n, int k)
{
    if (k < 0 || k > n) return 0;
    const int r = k < n - k ? k : n - k;
    const long long q = k < n - k ? n - k : k;
    if (r == 0) return 1;
    long long result = q + 1;
    for (int i = 2; i <= r; ++i) {
        result = (q + i) * result / i;
        if (result > INT_MAX) return -1;
    }
    return result;
}

} // namespace analysis_detail

using analysis_detail::subsetCount;

// Number of k-subsets of n elements; 0 for k < 0 or k > n. Throws xmsg 5
// when it does not fit a 32-bit int.
int QoSVDAnalysis::binom(int n, int k)
{
    const long long b = subsetCount(n, k);
    if (b < 0 || b > INT_MAX) throw xmsg(5, "QoSVDAnalysis binom: result beyond 32-bit range");
    return static_cast<int>(b);
}

// ACM Algorithm 154, 0-based: the first call (with *first == 1) gives
// (0, ..., k-1); each further call the next subset in lexicographic order;
// the last subset stays as it is.
void QoSVDAnalysis::combi154(int n, int k, int* c, int* first)
{
    if (*first == 1) {
        for (int i = 0; i < k; ++i) c[i] = i;
        *first = 0;
        return;
    }
    if (k < 1) return;
    if (c[k - 1] < n - 1) {
        ++c[k - 1];
        return;
    }
    for (int i = k - 2; i >= 0; --i)
        if (c[i] < n - k + i) {
            ++c[i];
            for (int j = i + 1; j < k; ++j) c[j] = c[i] + (j - i);
            return;
        }
}

namespace analysis_detail {

void enumerationCounts(int m, int n, int k, long long shardFirst, long long shardSize,
                       int& rowSetCount, int& colSetCount, long long& begin, long long& end)
{
    if (k < 1 || k > m || k > n)
        throw xmsg(
            5, "QoSVDAnalysis computeAnalysis: sub-matrix size outside 1 ... min(rows, columns)");
    const long long rows = subsetCount(m, k);
    const long long cols = subsetCount(n, k);
    if (rows < 0 || cols < 0)
        throw xmsg(5, "QoSVDAnalysis computeAnalysis: number of sub-matrices beyond 32-bit range");
    const long long total = rows * cols; // both below 2^31: no overflow
    begin = shardFirst < 0 ? 0 : (shardFirst > total ? total : shardFirst);
    end = shardSize < 0 || shardSize > total - begin ? total : begin + shardSize;
    if (end - begin > INT_MAX)
        throw xmsg(5, "QoSVDAnalysis computeAnalysis: number of sub-matrices beyond 32-bit range");
    rowSetCount = static_cast<int>(rows);
    colSetCount = static_cast<int>(cols);
}

void subsetOfRank(int n, int k, long long rank, int* c)
{
    int x = 0;
    for (int i = 0; i < k; ++i, ++x) {
        // Skip the subsets whose i-th element is x while rank lies beyond them.
        for (long long below = subsetCount(n - x - 1, k - i - 1); rank >= below;
             below = subsetCount(n - x - 1, k - i - 1)) {
            rank -= below;
            ++x;
        }
        c[i] = x;
    }
}

// The complement identity: rank(c) = C(n, k) - 1 - sum_i C(n - 1 - c[i], k - i).
long long rankOfSubset(int n, int k, const int* c)
{
    long long rank = subsetCount(n, k) - 1;
    for (int i = 0; i < k; ++i) rank -= subsetCount(n - 1 - c[i], k - i);
    return rank;
}

} // namespace analysis_detail
} // namespace QoMathLA
