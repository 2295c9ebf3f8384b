#pragma once
// Where the sparse LU keeps its state in the caller's arrays, and the codes
// it reports. Everything that must survive between the analysis, the
// factorization and the solves lives in KEEP, JCN, A and IRN (0-based here):
//
// KEEP (10N + 7 integers)
//   [0]  state: 0 nothing, 1 analysed, 2 factorized, 3 analysed with the
//        analysed values' factors stored, 4 factorized with those (below)
//   [1]  method: 1 left-looking (KLU), 2/3 multifrontal (UMFPACK) with the
//        symmetric / unsymmetric strategy
//   [2]  number of diagonal blocks of the block-triangular form
//   [3]  NE of the analysis     [4] nz, distinct entries after summing duplicates
//   [5]  entries outside the diagonal blocks   [6] N of the analysis
//   Pa  [7 .. 7+N)       row preorder of the analysis (left-looking only)
//   Qa  [7+N .. 7+2N)    column preorder of the analysis (multifrontal: the
//                        column order its factorization from the library's
//                        own analysis ended with)
//   Pf  [7+2N .. 7+3N)   final pivot rows: pivot k is original row Pf[k]
//   X   [7+3N .. 8+5N)   left-looking: block starts R (nblocks+1), then the
//                        estimated L entries of each block (nblocks);
//                        multifrontal: final column order Qf (N)
//   Lp  [8+5N .. 9+6N)   start of row/column k of L in A/IRN, Lp[N] its end
//   Up  [9+6N .. 10+7N)  start of column k of U in A/IRN, Up[N] its end
//   Fp  [10+7N .. 11+8N) left-looking with entries outside the diagonal
//                        blocks: start of column k of those in A/IRN
//   (N >= 6) a multifrontal alternative to a left-looking analysis:
//   [11+8N] its method (0 none; negative: switch at the next factorization)
//   [12+8N] its factor storage in the trial   [13+8N .. 13+9N) its Qa, or
//        kOrderPending first when the factorization that switches to it is
//        to compute it
//
// JCN (LA integers) after the analysis: the compressed-column pattern of A,
// Ap [0 .. N] then Ai [N+1 .. N+nz], then for each input entry e the
// position in Ai of the distinct entry it is summed into, map [N+1+nz+e].
//
// A and IRN (LA entries) after the factorization, from base = 0 (or 2 NE in
// states 3 and 4, behind the values and their copy): A[base .. base+N) the row scale
// factors in pivot order (pivot row k was multiplied by A[k]); from N on,
// L, then U by columns with the diagonal last in each column, then (left-
// looking) the entries outside the diagonal blocks by columns. L is stored
// by columns with its unit diagonal first (left-looking) or by rows with it
// last (multifrontal). IRN holds the pivot-order index (row, or column for
// L by rows) of each entry at the same position.
// With M = (diag(s) A)(Pf, Qf) in pivot order, every diagonal block of M is
// L U, and the entries outside the blocks are those of M itself.
#include <cstddef>

namespace qo_ma48 {

// kTrialStored: analysed, and the factors of the analysed values are stored
// behind A(1..NE) and a copy of those values at A(NE+1..2NE); the first
// factorization of the same values takes them (kFactorizedFromTrial).
enum State {
    kNone = 0,
    kAnalysed = 1,
    kFactorized = 2,
    kTrialStored = 3,
    kFactorizedFromTrial = 4
};
enum Method { kAuto = 0, kLeftLooking = 1, kFrontalSym = 2, kFrontalUnsym = 3 };

// INFO(1) values.
enum Flag {
    kOk = 0,
    kWarnSingularTrial = 4,   // analysis: the trial values were singular
    kErrOrder = -1,           // M or N below 1, or M != N
    kErrEntries = -2,         // NE below 1
    kErrStorage = -3,         // LA too small
    kErrStructural = -4,      // structurally singular
    kErrSingular = -5,        // a pivot is zero, below CNTL(4) or not finite
    kErrIndex = -6,           // an index out of range
    kErrValue = -7,           // a value is NaN or infinite
    kErrState = -8,           // KEEP holds no analysis / factorization for N
    kErrJob = -9,             // JOB out of range
    kErrLibrary = -10         // the factorization library failed (memory)
};

constexpr int kHeader = 7;
constexpr int kOrderPending = -1;

struct Keep {
    int* k;
    int n;
    int& state() const { return k[0]; }
    int& method() const { return k[1]; }
    int& nblocks() const { return k[2]; }
    int& ne() const { return k[3]; }
    int& nz() const { return k[4]; }
    int& nzoff() const { return k[5]; }
    int& order() const { return k[6]; }
    int* Pa() const { return k + kHeader; }
    int* Qa() const { return k + kHeader + n; }
    int* Pf() const { return k + kHeader + 2 * n; }
    int* R() const { return k + kHeader + 3 * n; }
    int* Lnz() const { return R() + nblocks() + 1; }
    int* Qf() const { return method() == kLeftLooking ? Qa() : k + kHeader + 3 * n; }
    int* Lp() const { return k + kHeader + 5 * n + 1; }
    int* Up() const { return k + kHeader + 6 * n + 2; }
    int* Fp() const { return k + kHeader + 7 * n + 3; }
    bool altRoom() const { return n >= 6; }
    int& altMethod() const { return k[kHeader + 8 * n + 4]; }
    int& altNeed() const { return k[kHeader + 8 * n + 5]; }
    int* altQa() const { return k + kHeader + 8 * n + 6; }
};

// Controls as the routines read them.
struct Controls {
    double u;          // CNTL(2) pivot threshold, in [0, 1]
    double pivotTol;   // CNTL(4) absolute pivot tolerance
    int minBlock;      // ICNTL(6) smallest diagonal block; <= 0 no split
    int method;        // ICNTL(7)
};
Controls readControls(const double* cntl, const int* icntl);

// The compressed-column pattern, summed duplicates and the entry map of
// the analysis, written into jcn. Returns a Flag.
int buildPattern(int n, int ne, const int* irn, const int* jcn, int la, int* jcnOut,
                 int& nz);

// Values of the input entries a[0 .. ne) summed into the pattern positions.
// Returns false when a value is NaN or infinite.
bool gatherValues(int n, int ne, const double* a, const int* jcnOut, int nz, double* ax);

// Preorder for the left-looking method: structural rank check, block-
// triangular form with blocks merged up to Controls::minBlock, AMD within
// blocks. Writes KEEP's header, Pa, Qa, R and Lnz. flops: AMD's estimate.
int orderLeftLooking(int n, const int* Ap, const int* Ai, const Controls& c, const Keep& keep,
                     double& flops);
// Entries of L below the diagonal and AMD's operation count (divisions plus
// two per multiply-subtract) of the Cholesky factor of A + A' in the order
// perm (perm[k]: the k-th column), exactly.
void choleskyCounts(int n, const int* Ap, const int* Ai, const int* perm, double& lnz,
                    double& flops);

// Column preorder and strategy for the multifrontal method (Qa, header).
// analysis, when given, receives the library's symbolic object (the caller
// frees it), for a trial factorization that then replaces Qa by the column
// order it ended with. symmetricOrder, when given, is a fill-reducing order
// of A + A' already at hand: the symmetric strategy takes it instead of
// ordering again.
int orderFrontal(int n, const int* Ap, const int* Ai, const double* ax, const Controls& c,
                 bool unsymmetric, const Keep& keep, double& flops, void** analysis = nullptr,
                 const int* symmetricOrder = nullptr);

// Trial factorizations: choose the method (KEEP) and measure the factor
// storage need. Fills INFO(10), INFO(11) (the methods' trial storage).
// trialBase: where the chosen method's trial may store its factors (0: not
// stored); trialStored tells whether they were, for KEEP's analysis.
int chooseMethod(int n, const int* Ap, const int* Ai, const double* ax, const Controls& c,
                 const Keep& keep, int la, double* a, int* irn, int* iw, int* info,
                 double* rinfo, long long& need, int trialBase, bool& trialStored);

// Whether a trial's factors are worth storing for a first factorization of
// the same values (method: KEEP's, need and flops: the trial's).
bool trialWorthStoring(int method, int n, long long need, double flops);

// How a numeric factorization treats its factors.
struct Storing {
    bool store;           // extract them into a/irn (from base on) and KEEP
    bool trial;           // a trial of the analysis: flops are counted; a zero
                          // pivot or a shortfall of storage is no error (the
                          // factors are then not stored), and the factors are
                          // stored only when trialWorthStoring
    bool haltIfSingular;  // a zero pivot ends the factorization as an error
    int base;             // first entry of a/irn the factors take
    bool* stored;         // when given: set when the factors were stored
    void* symbolic;       // multifrontal: the library's symbolic object to use
                          // (from orderFrontal), or null for a new analysis of
                          // KEEP's Qa; given, Qa takes the final column order
};

// Numeric factorization of the pattern values ax with KEEP's analysis.
// need receives the A/IRN entries the factors take (from base on); stored,
// the factors go into a/irn and Pf, Qf, Lp, Up (absolute positions) into
// KEEP. flops: the operation count (trials only). w (n reals) and iw
// (4n + 1 integers) are work space.
int factorNumeric(int n, const int* Ap, const int* Ai, const double* ax, const Controls& c,
                  const Keep& keep, int la, double* a, int* irn, double* w, int* iw,
                  long long& need, double& flops, const Storing& st);

// Pages of the caller's arrays (ma48_pages.cpp): the mapping of a region
// about to be written, in one call. It only advises; nothing is written.
void prefaultBytes(void* p, std::size_t bytes);
template <class T>
void prefault(T* p, long long count)
{
    if (count > 0) prefaultBytes(p, static_cast<std::size_t>(count) * sizeof(T));
}

// Where the factors start in A and IRN: behind the values and their copy
// when they are those of the analysis (states kTrialStored and
// kFactorizedFromTrial).
inline long long factorBase(const Keep& k)
{
    return k.state() >= 3 ? 2LL * k.ne() : 0;
}

} // namespace qo_ma48
