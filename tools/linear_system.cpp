/*
 * Builds a linear system from parsed matrix data, solves it by a chosen method and measures how
 * well the result fits. systemFromMatrix comes first, then one of the two right-hand side setters,
 * then solveLinearSystem; checkStructure can run once the matrix is set. The code relies on each
 * position occurring at most once in the entries, which systemFromMatrix ensures.
 * solveLinearSystem rejects unsuitable requests before any work, hands over to a dense or sparse
 * routine, and turns the library's failures into NoResult. The error measures are computed from
 * the system's own entries, not from the factors.
 */
#include "linear_system.h"

#include "tool_error.h"

#include "QoMathNumerics.h"
#include "io/text_input.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>
#include <memory>
#include <cmath>
#include <limits>
#include <numeric>

using namespace QoMathLA;

namespace qomath_tool {

namespace {

// Dense matrices index their n * n elements with an int.
constexpr int kDenseLimit = 46340;

// One row per method; name lookup, availability and the list of names all read this table, so a
// new method needs a row here as well as a branch in solveLinearSystem.
struct MethodEntry {
    LinearMethod method;
    const char* name;
    bool available;
};

const MethodEntry kMethods[] = {
    {LinearMethod::Gauss, "gauss", true},
    {LinearMethod::Cholesky, "cholesky", true},
    {LinearMethod::DenseGauss, "dense-gauss", true},
    {LinearMethod::DenseCholesky, "dense-cholesky", true},
};

// Entries sorted by row, then column, with duplicates summed.
qoio::Triplets summed(const qoio::Triplets& t)
{
    // Row, column and value sit in three parallel arrays, so a list of positions is sorted instead
    // of the entries themselves.
    std::vector<size_t> order(t.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return t.row[a] != t.row[b] ? t.row[a] < t.row[b] : t.col[a] < t.col[b];
    });
    // After the sort, duplicates are neighbours and comparing with the last entry written is
    // enough. (0,1)=2, (1,0)=5, (0,1)=3 becomes (0,1)=5, (1,0)=5. A sum of zero stays as a stored
    // entry.
    qoio::Triplets out;
    for (size_t k : order) {
        if (out.size() && out.row.back() == t.row[k] && out.col.back() == t.col[k])
            out.value.back() += t.value[k];
        else
            out.add(t.row[k], t.col[k], t.value[k]);
    }
    return out;
}

// The first (i, j) whose value differs from (j, i), or false when A is symmetric.
bool findAsymmetry(const LinearSystem& s, int& iOut, int& jOut)
{
    // Entries below the diagonal are filed under their mirrored position, so A(2,0)=5 is kept as
    // (0,2)=5. A symmetric matrix then gives two identical lists after sorting.
    std::vector<std::pair<std::pair<int, int>, double>> lower, upper;
    for (size_t k = 0; k < s.entries.size(); ++k) {
        int i = s.entries.row[k], j = s.entries.col[k];
        double v = s.entries.value[k];
        if (v == 0.0 || i == j) continue;  // stored zeros need no partner
        if (i > j) lower.push_back({{j, i}, v});
        else upper.push_back({{i, j}, v});
    }
    std::sort(lower.begin(), lower.end());
    std::sort(upper.begin(), upper.end());
    size_t a = 0, b = 0;
    while (a < lower.size() || b < upper.size()) {
        // Values are compared exactly, without a tolerance: a difference in the last bit counts as
        // asymmetry.
        if (a < lower.size() && b < upper.size() && lower[a] == upper[b]) {
            ++a, ++b;
            continue;
        }
        // At the first mismatch the smaller position is the one without a partner. If both lists
        // hold the position with different values, the upper one is reported. An entry from the
        // lower list is mirrored back, so a lone A(2,0) comes out as i = 2, j = 0.
        bool fromLower = b >= upper.size() || (a < lower.size() && lower[a].first < upper[b].first);
        auto pos = fromLower ? lower[a].first : upper[b].first;
        iOut = fromLower ? pos.second : pos.first;
        jOut = fromLower ? pos.first : pos.second;
        return true;
    }
    return false;
}

// Factorizes once and solves for all right-hand side columns together. Failures thrown here as
// xmsg are translated by solveLinearSystem.
std::vector<double> solveDense(const LinearSystem& s, LinearMethod method)
{
    const int n = s.n;
    Matrix<double> A(n, n);
    A.fill(0.0);
    // This assigns and does not add, so duplicates must have been summed before; otherwise the
    // last one would win.
    for (size_t k = 0; k < s.entries.size(); ++k) A(s.entries.row[k], s.entries.col[k]) = s.entries.value[k];
    Matrix<double> B(n, s.rhsColumns, s.rhs.data());
    Matrix<double> X;
    if (method == LinearMethod::DenseGauss) {
        DenseGaussianSolver solver(A);
        solver.initialize();
        solver.factorize();
        X = solver.solve(B);
    } else {
        DenseCholeskySolver solver(A);
        solver.initialize();
        int block = 0;
        solver.factorize(block);
        X = solver.solve(B);
    }
    std::vector<double> x(static_cast<size_t>(n) * static_cast<size_t>(s.rhsColumns));
    for (int j = 0; j < s.rhsColumns; ++j)
        for (int i = 0; i < n; ++i) x[static_cast<size_t>(i) + static_cast<size_t>(j) * static_cast<size_t>(n)] = X(i, j);
    return x;
}

SparseMatrix<double> toSparse(const LinearSystem& s)
{
    return SparseMatrix<double>::fromTriplets(s.n, s.n, static_cast<int>(s.entries.size()), s.entries.row.data(),
                                              s.entries.col.data(), s.entries.value.data());
}

// Each right-hand side column through a factorized sparse solver.
template <class Solver>
std::vector<double> solveColumns(Solver& solver, const LinearSystem& s)
{
    // The solver must be factorized already. The size is widened to size_t so that the offset c *
    // n is not computed in int.
    const size_t n = static_cast<size_t>(s.n);
    std::vector<double> x(n * static_cast<size_t>(s.rhsColumns));
    for (int c = 0; c < s.rhsColumns; ++c) {
        Vector<double> b(s.n, s.rhs.data() + static_cast<size_t>(c) * n);
        Vector<double> xc(solver.solve(b));
        for (int i = 0; i < s.n; ++i) x[static_cast<size_t>(c) * n + static_cast<size_t>(i)] = xc[i];
    }
    return x;
}

std::vector<double> solveSparseCholesky(const LinearSystem& s)
{
    SparseMatrix<double> A = toSparse(s);
    // Held by pointer so that the solver outlives the try block, which covers the constructor
    // alone: an xmsg from there is reported as a bad diagonal, while later ones go on to
    // solveLinearSystem.
    std::unique_ptr<CholeskySolver> solver;
    try {
        solver = std::make_unique<CholeskySolver>(A);
    } catch (const xmsg&) {
        throw NoResult("the matrix is not positive definite: a diagonal entry is zero or missing");
    }
    solver->initialize();
    int info = 0;
    solver->factorize(info);
    // This solver reports a failed factorization through info, not by an exception. The order
    // refers to the reordered matrix, so it does not name a row of the user's file.
    if (info != 0)
        throw NoResult("the matrix is not positive definite (leading minor of order " + std::to_string(info) +
                       " of the reordered matrix)");
    return solveColumns(*solver, s);
}

std::vector<double> solveSparseGauss(const LinearSystem& s)
{
    // Only a thrown int is handled here; xmsg and bad_alloc pass through to solveLinearSystem. The
    // solves are inside the block too, so an int thrown by them is also reported as singular.
    try {
        GaussianSolver solver(toSparse(s));
        solver.initialize();
        solver.factorize();
        return solveColumns(solver, s);
    } catch (int) {
        // The sparse LU reports every failure alike; on a valid square matrix it means singular.
        throw NoResult("the matrix is singular (the sparse LU found no usable pivot sequence)");
    }
}

// Largest magnitude of n values; a NaN among them is the result.
double largestMagnitude(const double* v, size_t n)
{
    double m = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double a = std::fabs(v[i]);
        // The explicit test is needed because a > m is false for a NaN, which would otherwise be
        // skipped.
        if (std::isnan(a)) return a;
        if (a > m) m = a;
    }
    return m;
}

// The binary exponent e with v in [2^(e-1), 2^e); 0 for 0.
int binaryExponent(double v)
{
    // For v = 6, frexp gives 0.75 * 2^3, so e = 3 and 6 lies in [4, 8). Scaling by 2^-e brings a
    // value below 1 without rounding, short of underflow.
    int e = 0;
    if (v > 0.0 && std::isfinite(v)) std::frexp(v, &e);
    return e;
}

struct ColumnErrors {
    double backward;          // ||b - A x|| / (||A|| ||x|| + ||b||)
    double relativeResidual;  // ||b - A x|| / ||b||
};

// Both measures in the infinity norm. A, x and b are scaled by powers of two
// first (A by its largest entry, x by its largest entry, b and the product
// A x by the larger of the two scales), so that neither the norms nor the
// residual overflow for entries near the largest double; a NaN anywhere
// makes both measures NaN.
ColumnErrors columnErrors(const LinearSystem& s, const double* x, const double* b)
{
    const size_t n = static_cast<size_t>(s.n);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double maxA = largestMagnitude(s.entries.value.data(), s.entries.size());
    const double maxX = largestMagnitude(x, n), maxB = largestMagnitude(b, n);
    // Infinite input also ends here, since no power of two could scale it.
    if (!std::isfinite(maxA) || !std::isfinite(maxX) || !std::isfinite(maxB)) return {nan, nan};
    const int eA = binaryExponent(maxA), eX = binaryExponent(maxX);
    // With A = 1, x = 1 and b = 1000, eA and eX are 1 and b has exponent 10, so e = 10 and
    // productScale = 2^-8. The residual is then 999/1024 and the scale 1001/1024, which gives a
    // backward error of 999/1001, the same as without scaling.
    const int e = std::max(eA + eX, binaryExponent(maxB));
    const double productScale = std::ldexp(1.0, eA + eX - e);  // <= 1

    std::vector<double> rowSum(n, 0.0), product(n, 0.0);
    for (size_t k = 0; k < s.entries.size(); ++k) {
        // Both factors are below 1 in magnitude after scaling, so a row's sum stays below its
        // number of entries and cannot overflow.
        const double a = std::ldexp(s.entries.value[k], -eA);
        const size_t i = static_cast<size_t>(s.entries.row[k]);
        rowSum[i] += std::fabs(a);
        product[i] += a * std::ldexp(x[s.entries.col[k]], -eX);
    }
    double normR = 0.0, normA = 0.0, normB = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const double bi = std::ldexp(b[i], -e);
        const double r = std::fabs(bi - productScale * product[i]);
        // std::max(normR, r) would keep normR when r is NaN and so lose it.
        if (std::isnan(r)) return {nan, nan};
        normR = std::max(normR, r);
        normA = std::max(normA, rowSum[i]);
        normB = std::max(normB, std::fabs(bi));
    }
    const double normX = std::ldexp(maxX, -eX);
    // Numerator and denominator both carry the factor 2^-e, which cancels in the quotients below.
    const double scale = normA * normX * productScale + normB;
    ColumnErrors out;
    out.backward = scale > 0.0 ? normR / scale : (normR > 0.0 ? INFINITY : 0.0);
    // For b = 0 there is nothing to divide by: an exact zero residual counts as 0, anything else
    // as infinite.
    out.relativeResidual = normB > 0.0 ? normR / normB : (normR > 0.0 ? INFINITY : 0.0);
    return out;
}

// A dense method stores all n * n entries; refuse before allocating when
// they would not fit the machine's memory.
void checkDenseFits(const LinearSystem& s, LinearMethod method)
{
    // Computed in double because n * n can exceed an int. Order 40000 gives 12.8 GB, which is
    // refused when less than 25.6 GB of memory is available.
    const double bytes = 8.0 * s.n * static_cast<double>(s.n);
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // Zero stands for an unknown amount; if the process limit below does not supply one either,
    // the check is skipped.
    double memory = pages > 0 && pageSize > 0 ? static_cast<double>(pages) * static_cast<double>(pageSize) : 0.0;
    rlimit limit{};
    // The address space limit counts only when it is lower than the physical memory or that is
    // unknown; the flag also selects the wording of the message.
    const bool limited = getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
                         (memory == 0.0 || static_cast<double>(limit.rlim_cur) < memory);
    if (limited) memory = static_cast<double>(limit.rlim_cur);
    if (memory > 0.0 && bytes > 0.5 * memory) {
        char text[160];
        std::snprintf(text, sizeof text, "%.1f GB for the matrix alone, more than half of the %.1f GB %s",
                      bytes / 1e9, memory / 1e9, limited ? "this process may use" : "of this machine");
        throw UsageError(s.name + ": " + methodName(method) + " stores all " + std::to_string(s.n) + " x " +
                         std::to_string(s.n) + " entries (" + text + "); use gauss or cholesky");
    }
}

} // namespace

const char* methodName(LinearMethod method)
{
    for (const MethodEntry& e : kMethods)
        if (e.method == method) return e.name;
    return "?";
}

// The match is exact, including case. Methods marked unavailable are found as well;
// solveLinearSystem is what refuses them.
LinearMethod methodFromName(const std::string& name)
{
    for (const MethodEntry& e : kMethods)
        if (name == e.name) return e.method;
    throw UsageError("unknown method '" + name + "'");
}

bool methodAvailable(LinearMethod method)
{
    for (const MethodEntry& e : kMethods)
        if (e.method == method) return e.available;
    return false;
}

std::vector<std::string> availableMethodNames()
{
    std::vector<std::string> names;
    for (const MethodEntry& e : kMethods)
        if (e.available) names.push_back(e.name);
    return names;
}

// The result counts from 1. The header line begins with a percent sign and is skipped like a
// comment, so a header, one comment and then the sizes give 3. A text without a size line gives
// its number of lines.
long matrixMarketSizeLine(const std::string& text)
{
    long number = 0;
    for (std::string_view line : qoio::splitLines(text)) {
        ++number;
        std::string_view t = qoio::trim(line);
        if (!t.empty() && t.front() != '%') return number;
    }
    return number;
}

LinearSystem systemFromMatrix(const qoio::MatrixMarket& a, const std::string& name, long sizeLine)
{
    if (a.rows != a.cols)
        throw qoio::ParseError(name, sizeLine, "expected a square matrix, found " + std::to_string(a.rows) +
                                                   " x " + std::to_string(a.cols));
    LinearSystem s;
    s.name = name;
    s.n = a.rows;
    if (a.isArray) {
        for (int j = 0; j < a.cols; ++j)
            for (int i = 0; i < a.rows; ++i) {
                double v = a.dense[static_cast<size_t>(i) + static_cast<size_t>(j) * static_cast<size_t>(a.rows)];
                // Zeros are dropped here, so checkStructure sees an all-zero row of an array file
                // as empty. Zeros stored explicitly in a coordinate file are kept and count as
                // entries there.
                if (v != 0.0) s.entries.add(i, j, v);
            }
    } else {
        // Finite duplicates can still overflow when added, as 1e308 + 1e308 does, hence the check
        // after the summation.
        s.entries = summed(a.expanded());
        for (size_t k = 0; k < s.entries.size(); ++k)
            if (!std::isfinite(s.entries.value[k]))
                throw qoio::ParseError(name, sizeLine, "the entries given for (" + std::to_string(s.entries.row[k] + 1) +
                                                           ", " + std::to_string(s.entries.col[k] + 1) +
                                                           ") sum to an infinite value");
    }
    return s;
}

void checkStructure(const LinearSystem& s)
{
    // Sorted copies of the row and column indices: O(entries) memory, so a
    // file that declares a huge order with few entries costs nothing.
    for (int pass = 0; pass < 2; ++pass) {
        // With indices in 0..n-1, n distinct ones mean that none is missing. Passing both rounds
        // does not prove the matrix regular: a 2 x 2 matrix of ones passes and is singular.
        std::vector<int> index(pass == 0 ? s.entries.row : s.entries.col);
        std::sort(index.begin(), index.end());
        index.erase(std::unique(index.begin(), index.end()), index.end());
        if (index.size() == static_cast<size_t>(s.n)) continue;
        // The first place where the sorted list departs from 0, 1, 2, ... is the gap. For order 4
        // and indices 0, 1, 3 the loop stops at 2, reported as row 3. If the list just ends early,
        // the gap is its length.
        int missing = 0;
        while (static_cast<size_t>(missing) < index.size() && index[static_cast<size_t>(missing)] == missing) ++missing;
        throw NoResult(s.name + ": the matrix is structurally singular: " + (pass == 0 ? "row " : "column ") +
                       std::to_string(missing + 1) + " of " + std::to_string(s.n) + " has no entry" +
                       (s.entries.size() < static_cast<size_t>(s.n)
                            ? " (" + std::to_string(s.entries.size()) + " entries for order " + std::to_string(s.n) + ")"
                            : std::string()));
    }
}

void setRightHandSide(LinearSystem& s, const qoio::MatrixMarket& b, const std::string& name, long sizeLine)
{
    if (b.rows != s.n)
        throw qoio::ParseError(name, sizeLine, "expected a right-hand side of " + std::to_string(s.n) + " rows, found " +
                                                   std::to_string(b.rows) + " x " + std::to_string(b.cols));
    if (b.cols < 1) throw qoio::ParseError(name, sizeLine, "expected at least one right-hand side column, found none");
    s.rhsColumns = b.cols;
    if (b.isArray) {
        s.rhs = b.dense;
        return;
    }
    // Positions not given stay zero and duplicates add up. With 3 rows, entry (2, 1) counted from
    // 0 lands at 2 + 1 * 3 = 5.
    s.rhs.assign(static_cast<size_t>(b.rows) * static_cast<size_t>(b.cols), 0.0);
    qoio::Triplets all = b.expanded();
    for (size_t k = 0; k < all.size(); ++k)
        s.rhs[static_cast<size_t>(all.row[k]) + static_cast<size_t>(all.col[k]) * static_cast<size_t>(b.rows)] += all.value[k];
}

// Entry i is the sum of row i, so a row holding 2 and -1 gives 1. The matrix must be set before;
// an earlier right-hand side is replaced.
void setOnesSolutionRightHandSide(LinearSystem& s)
{
    s.rhsColumns = 1;
    s.rhs.assign(static_cast<size_t>(s.n), 0.0);
    for (size_t k = 0; k < s.entries.size(); ++k) s.rhs[static_cast<size_t>(s.entries.row[k])] += s.entries.value[k];
}

// Expects rhs to hold n * rhsColumns values. The checks run from the request itself to symmetry,
// index range and memory, so that a dense matrix is allocated only after all of them.
LinearSolution solveLinearSystem(const LinearSystem& s, LinearMethod method)
{
    if (!methodAvailable(method))
        throw UsageError(std::string("method ") + methodName(method) + " is not available in this build");
    if (method == LinearMethod::Cholesky || method == LinearMethod::DenseCholesky) {
        int i = 0, j = 0;
        if (findAsymmetry(s, i, j))
            throw UsageError(s.name + ": " + methodName(method) + " needs a symmetric matrix, but entry (" +
                             std::to_string(i + 1) + ", " + std::to_string(j + 1) + ") differs from (" +
                             std::to_string(j + 1) + ", " + std::to_string(i + 1) + ")");
    }
    // 46340 squared is 2147395600 and still fits an int, while 46341 squared is 2147488281 and
    // does not.
    if ((method == LinearMethod::DenseGauss || method == LinearMethod::DenseCholesky) && s.n > kDenseLimit)
        throw UsageError(s.name + ": a dense method holds all " + std::to_string(s.n) + " x " + std::to_string(s.n) +
                         " entries, more than a dense matrix can index; use gauss or cholesky");
    // An order of zero returns before a solver is built: x is empty, yet each column still gets
    // its two measures, both 0.
    if (s.n == 0) {
        LinearSolution empty;
        empty.backwardError.assign(static_cast<size_t>(s.rhsColumns), 0.0);
        empty.relativeResidual.assign(static_cast<size_t>(s.rhsColumns), 0.0);
        return empty;
    }
    if (method == LinearMethod::DenseGauss || method == LinearMethod::DenseCholesky) checkDenseFits(s, method);

    LinearSolution out;
    // The time includes copying the entries into the solver's own matrix, but not the error
    // measures computed afterwards.
    auto start = std::chrono::steady_clock::now();
    try {
        if (method == LinearMethod::Gauss) out.x = solveSparseGauss(s);
        else if (method == LinearMethod::Cholesky) out.x = solveSparseCholesky(s);
        else out.x = solveDense(s, method);
    } catch (const xmsg& e) {
        // Only codes 6 and 7 are read as a property of the matrix; other library errors go on to
        // the caller unchanged.
        if (e.code == 6) throw NoResult("the matrix is not positive definite (" + e.message + ")");
        if (e.code == 7) throw NoResult("the matrix is singular (" + e.message + ")");
        throw;
    } catch (const std::bad_alloc&) {
        throw NoResult(std::string("not enough memory for ") + methodName(method) + " on a matrix of order " +
                       std::to_string(s.n) + " with " + std::to_string(s.entries.size()) + " entries");
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Solution and right-hand side share the column-major layout, so column c starts at c * n in
    // both.
    for (int c = 0; c < s.rhsColumns; ++c) {
        const ColumnErrors e = columnErrors(s, out.x.data() + static_cast<size_t>(c) * static_cast<size_t>(s.n),
                                            s.rhs.data() + static_cast<size_t>(c) * static_cast<size_t>(s.n));
        out.backwardError.push_back(e.backward);
        out.relativeResidual.push_back(e.relativeResidual);
    }
    return out;
}

} // namespace qomath_tool
