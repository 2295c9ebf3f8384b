// Buffers of an analysis run: the candidate decomposition and the slot
// store of findings.
#include <climits>
#include <cstring>

#include "analysis/analysis_internal.h"
#include "kernels/blas_lapack.h"

namespace QoMathLA {
namespace analysis_detail {

CandidateSVD::CandidateSVD(int k)
    : k_(k), lwork_(0), scratch_(static_cast<std::size_t>(k) * k), s_(k)
{
    // Four times the kernel's minimal workspace, as the matrix SVD uses.
    int minimal = 5 * k - 4;
    if (3 * k + k > minimal) minimal = 3 * k + k;
    if (minimal < 1) minimal = 1;
    lwork_ = 4 * minimal;
    work_.resize(lwork_);
}

const double* CandidateSVD::singularValues(const double* w)
{
    // JOBU 'O' overwrites its matrix with U, so the kernel gets a copy.
    double* x = scratch_.data();
    const int n = k_ * k_;
    if (n == 4) {  // the common k = 2, without a library call
        x[0] = w[0];
        x[1] = w[1];
        x[2] = w[2];
        x[3] = w[3];
    } else {
        std::memcpy(x, w, sizeof(double) * n);
    }
    double none = 0.0;
    const int one = 1;
    int info = 0;
    DGESVD("O", 1, "N", 1, &k_, &k_, x, &k_, s_.data(), &none, &one, &none, &one,
           work_.data(), &lwork_, &info);
    if (info != 0) throw xmsg(11, "Matrix SVD");
    return s_.data();
}

namespace {

// to takes over from's index blocks; from is left with empty indices.
void moveFinding(SVDSubMatrix& to, SVDSubMatrix& from)
{
    auto move = [](Vector<int>& t, Vector<int>& f) {
        t.storage.release();
        t.storage.takeFrom(f.storage);
        t.first = f.first;
        t.last = f.last;
        t.stride = f.stride;
        f.first = 0;
        f.last = -1;
        f.stride = 1;
    };
    move(to.rowIndices, from.rowIndices);
    move(to.colIndices, from.colIndices);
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
    v.storage.release();
    v.storage.allocate(k);
    v.first = 0;
    v.last = k - 1;
    v.stride = 1;
    for (int i = 0; i < k; ++i) v.storage.data[i] = set[i] + 1;  // 1-based
}

} // namespace

FindingStore::FindingStore(Vector<SVDSubMatrix>& results)
    : results_(results), capacity_(1000), count_(0)
{
    resizeStore(results_, capacity_, 0);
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
    if (count_ < capacity_) resizeStore(results_, count_, count_);
}

} // namespace analysis_detail
} // namespace QoMathLA
