#include "linear_system.h"

#include "tool_error.h"

#include "QoMathNumerics.h"
#include "io/text_input.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <cmath>
#include <numeric>

using namespace QoMathLA;

namespace qomath_tool {

namespace {

// Dense matrices index their n * n elements with an int.
constexpr int kDenseLimit = 46340;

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
    std::vector<size_t> order(t.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return t.row[a] != t.row[b] ? t.row[a] < t.row[b] : t.col[a] < t.col[b];
    });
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
        if (a < lower.size() && b < upper.size() && lower[a] == upper[b]) {
            ++a, ++b;
            continue;
        }
        bool fromLower = b >= upper.size() || (a < lower.size() && lower[a].first < upper[b].first);
        auto pos = fromLower ? lower[a].first : upper[b].first;
        iOut = fromLower ? pos.second : pos.first;
        jOut = fromLower ? pos.first : pos.second;
        return true;
    }
    return false;
}

std::vector<double> solveDense(const LinearSystem& s, LinearMethod method)
{
    const int n = s.n;
    Matrix<double> A(n, n);
    A.fill(0.0);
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
    std::unique_ptr<CholeskySolver> solver;
    try {
        solver = std::make_unique<CholeskySolver>(A);
    } catch (const xmsg&) {
        throw NoResult("the matrix is not positive definite: a diagonal entry is zero or missing");
    }
    solver->initialize();
    int info = 0;
    solver->factorize(info);
    if (info != 0)
        throw NoResult("the matrix is not positive definite (leading minor of order " + std::to_string(info) +
                       " of the reordered matrix)");
    return solveColumns(*solver, s);
}

std::vector<double> solveSparseGauss(const LinearSystem& s)
{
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

} // namespace

const char* methodName(LinearMethod method)
{
    for (const MethodEntry& e : kMethods)
        if (e.method == method) return e.name;
    return "?";
}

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
                if (v != 0.0) s.entries.add(i, j, v);
            }
    } else {
        s.entries = summed(a.expanded());
    }
    return s;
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
    s.rhs.assign(static_cast<size_t>(b.rows) * static_cast<size_t>(b.cols), 0.0);
    qoio::Triplets all = b.expanded();
    for (size_t k = 0; k < all.size(); ++k)
        s.rhs[static_cast<size_t>(all.row[k]) + static_cast<size_t>(all.col[k]) * static_cast<size_t>(b.rows)] += all.value[k];
}

void setOnesSolutionRightHandSide(LinearSystem& s)
{
    s.rhsColumns = 1;
    s.rhs.assign(static_cast<size_t>(s.n), 0.0);
    for (size_t k = 0; k < s.entries.size(); ++k) s.rhs[static_cast<size_t>(s.entries.row[k])] += s.entries.value[k];
}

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
    if ((method == LinearMethod::DenseGauss || method == LinearMethod::DenseCholesky) && s.n > kDenseLimit)
        throw UsageError(s.name + ": a dense method holds all " + std::to_string(s.n) + " x " + std::to_string(s.n) +
                         " entries, more than a dense matrix can index; use gauss or cholesky");
    if (s.n == 0) return LinearSolution{{}, std::vector<double>(static_cast<size_t>(s.rhsColumns), 0.0), 0.0};

    LinearSolution out;
    auto start = std::chrono::steady_clock::now();
    try {
        if (method == LinearMethod::Gauss) out.x = solveSparseGauss(s);
        else if (method == LinearMethod::Cholesky) out.x = solveSparseCholesky(s);
        else out.x = solveDense(s, method);
    } catch (const xmsg& e) {
        if (e.code == 6) throw NoResult("the matrix is not positive definite (" + e.message + ")");
        if (e.code == 7) throw NoResult("the matrix is singular (" + e.message + ")");
        throw;
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Backward error of each column, from the residual of the stored entries.
    const size_t n = static_cast<size_t>(s.n);
    double normA = 0.0;
    {
        std::vector<double> rowSum(n, 0.0);
        for (size_t k = 0; k < s.entries.size(); ++k) rowSum[static_cast<size_t>(s.entries.row[k])] += std::fabs(s.entries.value[k]);
        for (double r : rowSum) normA = std::max(normA, r);
    }
    for (int c = 0; c < s.rhsColumns; ++c) {
        const double* x = out.x.data() + static_cast<size_t>(c) * n;
        const double* b = s.rhs.data() + static_cast<size_t>(c) * n;
        std::vector<double> r(b, b + n);
        for (size_t k = 0; k < s.entries.size(); ++k)
            r[static_cast<size_t>(s.entries.row[k])] -= s.entries.value[k] * x[s.entries.col[k]];
        double normR = 0.0, normX = 0.0, normB = 0.0;
        for (size_t i = 0; i < n; ++i) {
            normR = std::max(normR, std::fabs(r[i]));
            normX = std::max(normX, std::fabs(x[i]));
            normB = std::max(normB, std::fabs(b[i]));
        }
        double scale = normA * normX + normB;
        double eta = scale > 0.0 ? normR / scale : (normR > 0.0 ? INFINITY : 0.0);
        if (!std::isfinite(normR) || !std::isfinite(normX)) eta = INFINITY;
        out.backwardError.push_back(eta);
    }
    return out;
}

} // namespace qomath_tool
