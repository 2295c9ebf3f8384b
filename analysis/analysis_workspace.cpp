// Buffers of an analysis run: the candidate decomposition and the slot
// store of findings.
#include <algorithm>
#include <climits>

#include "analysis/analysis_internal.h"
#include "kernels/svd_batch.h"

namespace QoMathLA {
namespace analysis_detail {

CandidateBatch::CandidateBatch(int k, int capacity, double threshold)
    : k_(k), kk_(k * k), capacity_(capacity), size_(0),
      screenLimit_(conditionScreenLimit(k, threshold)), screen_(screenLimit_ >= 0.0)
{
    // The screen leaves few candidates to decompose; a longer batch keeps
    // the decomposition's lanes full.
    if (screen_) capacity_ = 16 * capacity;
    const std::size_t n = static_cast<std::size_t>(capacity_);
    w_.resize(n * kk_);
    s_.resize(n * k_);
    sets_.resize(n * 2 * k_);
    counts_.resize(2 * n);
    if (screen_) {
        keptW_.resize(n * kk_);
        keptS_.resize(n * k_);
        kept_.resize(n);
    }
}

int CandidateBatch::decompose()
{
    if (size_ == 0) return -1;
    int info = 0;
    if (!screen_) {
        DGESVDBATCH(&k_, &size_, w_.data(), s_.data(), &info);
        return info == 0 ? -1 : info - 1;
    }
    int kept = 0;
    for (int j = 0; j < size_; ++j) {
        double* values = &s_[static_cast<std::size_t>(j) * k_];
        if (provenBelowThreshold(matrix(j), screenLimit_)) {
            for (int i = 0; i < k_; ++i) values[i] = 0.0;
            continue;
        }
        std::copy(matrix(j), matrix(j) + kk_, &keptW_[static_cast<std::size_t>(kept) * kk_]);
        kept_[kept++] = j;
    }
    if (kept == 0) return -1;
    DGESVDBATCH(&k_, &kept, keptW_.data(), keptS_.data(), &info);
    const int done = info == 0 ? kept : info - 1; // values are set before a failure
    for (int t = 0; t < done; ++t)
        std::copy(&keptS_[static_cast<std::size_t>(t) * k_],
                  &keptS_[static_cast<std::size_t>(t + 1) * k_],
                  &s_[static_cast<std::size_t>(kept_[t]) * k_]);
    return info == 0 ? -1 : kept_[info - 1];
}

namespace {

// to takes over from's index blocks; from is left with to's (empty) ones.
void moveFinding(SVDSubMatrix& to, SVDSubMatrix& from)
{
    to.rowIndices.swap(from.rowIndices);
    to.colIndices.swap(from.colIndices);
    to.conditionNumber = from.conditionNumber;
    to.rga = from.rga;
}

// results becomes a store of `size` slots holding its first `count`
// findings; no index vector is copied.
void resizeStore(Vector<SVDSubMatrix>& results, int size, int count)
{
    Vector<SVDSubMatrix> store(size);
    for (int i = 0; i < count; ++i) moveFinding(store[i], results[i]);
    results = VectorSoft<SVDSubMatrix>(store);
}

void setIndices(Vector<int>& v, const int* set, int k)
{
    Vector<int> fresh(k);
    for (int i = 0; i < k; ++i) fresh[i] = set[i] + 1; // 1-based
    v.swap(fresh);
}

} // namespace

FindingStore::FindingStore(Vector<SVDSubMatrix>& results, bool active)
    : results_(results), capacity_(1000), count_(0), active_(active)
{
    if (active_) resizeStore(results_, capacity_, 0);
}

void FindingStore::record(const int* rowSet, const int* colSet, int k, double cond, double rga)
{
    if (count_ == capacity_) {
        const int grown = capacity_ > INT_MAX / 2 ? INT_MAX : 2 * capacity_;
        resizeStore(results_, grown, count_);
        capacity_ = grown;
    }
    SVDSubMatrix& slot = results_[count_];
    setIndices(slot.rowIndices, rowSet, k);
    setIndices(slot.colIndices, colSet, k);
    slot.conditionNumber = cond;
    slot.rga = rga;
    ++count_;
}

void FindingStore::finish()
{
    if (active_ && count_ < capacity_) resizeStore(results_, count_, count_);
}

} // namespace analysis_detail
} // namespace QoMathLA
