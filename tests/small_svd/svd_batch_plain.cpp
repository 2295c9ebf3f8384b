// The plain C++ lanes of the batched singular values, built under their own name.
#define QO_SVD_BATCH_NO_SIMD
#define DGESVDBATCH qo_test_svd_batch_plain
#include "controlutility/svd_batch.cpp"
