// Joining the result of one shard to that of the shards before it.
#include <climits>

#include "analysis/QoSVDAnalysis.h"
#include "containers/xmsg.h"

namespace QoMathLA {

namespace {

// Appends copies of b's findings to a.
void append(Vector<SVDSubMatrix>& a, const Vector<SVDSubMatrix>& b)
{
    const int na = a.getSize(), nb = b.getSize();
    if (nb == 0) return;
    Vector<SVDSubMatrix> out(na + nb);
    for (int i = 0; i < na; ++i) out[i] = a[i];
    for (int i = 0; i < nb; ++i) out[na + i] = b[i];
    a = VectorSoft<SVDSubMatrix>(out); // takes over the block, no further copy
}

bool sumFits(long long a, long long b)
{
    return a + b <= INT_MAX;
}

} // namespace

void QoSVDAnalysis::mergeShard(const QoSVDAnalysis& next)
{
    if (!sumFits(combinationCount, next.combinationCount) ||
        !sumFits(results.getSize(), next.results.getSize()) ||
        !sumFits(singularResults.getSize(), next.singularResults.getSize()))
        throw xmsg(5, "QoSVDAnalysis mergeShard: counters beyond 32-bit range");
    append(results, next.results);
    append(singularResults, next.singularResults);
    combinationCount += next.combinationCount;
    analysisCount += next.analysisCount;
    singularCount += next.singularCount;
}

} // namespace QoMathLA
