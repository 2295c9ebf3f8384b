// The SSE2 lanes of the batched singular values, built under their own name.
#define QO_SVD_BATCH_NO_AVX
#define DGESVDBATCH qo_test_svd_batch_sse
#include "controlutility/svd_batch.cpp"
