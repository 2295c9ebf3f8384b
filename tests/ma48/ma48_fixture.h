/*
 * Holds a test matrix as triplets and drives the kernel through its steps on arrays it owns.
 * Triplets go into Ma48, whose load() copies them to the front of a, irn and jcn; analyse() fills
 * keep, factorize() puts values in a and computes factors, and solve() uses them. The steps must
 * run in that order, as they communicate only through these arrays, and each leaves its status in
 * info[0]. backwardError() then measures a solution against the triplets themselves, independently
 * of what the kernel did to its arrays.
 */
#pragma once
// The caller's arrays of the sparse LU kernel, sized as the solver sizes
// them, and random test matrices given as triplets.
#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "kernels/ma48.h"

struct Triplets {
    int n = 0;
    std::vector<int> row, col;  // 1-based
    std::vector<double> val;
    // Takes 0-based indices and stores them 1-based, as the kernel expects: add(0, 2, v) is stored
    // as row 1, column 3. The three vectors grow together, so one index e addresses an entry in
    // all of them.
    void add(int i, int j, double v)
    {
        row.push_back(i + 1);
        col.push_back(j + 1);
        val.push_back(v);
    }
    int ne() const { return static_cast<int>(val.size()); }
};

// About `perRow` random entries per row, plus a random permutation's
// entries so the matrix is structurally nonsingular without a zero-free
// diagonal; values uniform in [-1, 1], so pivoting is needed.
inline Triplets randomSparse(int n, int perRow, unsigned seed)
{
    std::mt19937 gen(seed);
    // The range needs n of at least 1.
    std::uniform_int_distribution<int> pick(0, n - 1);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<int> perm(n);
    for (int i = 0; i < n; ++i) perm[i] = i;
    std::shuffle(perm.begin(), perm.end(), gen);
    Triplets t;
    t.n = n;
    for (int i = 0; i < n; ++i) {
        // With the random picks this makes n * (perRow + 1) entries exactly, 2000 for n = 400 and
        // perRow = 4; a pick that repeats a column adds a duplicate instead of being dropped.
        t.add(i, perm[i], value(gen));
        for (int e = 0; e < perRow; ++e) t.add(i, pick(gen), value(gen));
    }
    return t;  // may hold duplicates: the kernel sums them
}

// Everything is held by value in vectors and the pointers are taken anew at each kernel call, so a
// plain copy made after any step has its own arrays and can go on from there.
struct Ma48 {
    int n = 0, ne = 0, la = 0;
    std::vector<double> a, w, cntl = std::vector<double>(5), rinfo = std::vector<double>(1);
    std::vector<int> irn, jcn, keep, iw, icntl = std::vector<int>(9), info = std::vector<int>(12);
    Triplets t;

    Ma48(const Triplets& tr, int laFactor = 20, int method = 0) : t(tr)
    {
        n = t.n;
        ne = t.ne();
        // At least 1, so the arrays are not empty even for a matrix without entries.
        la = std::max(laFactor * ne, 1);
        a.assign(la, 0.0);
        irn.assign(la, 0);
        jcn.assign(la, 0);
        keep.assign(10 * n + 7, 0);
        iw.assign(9 * std::max(n, 1), 0);
        w.assign(4 * std::max(n, 1), 0.0);
        // Fills in the defaults, so the method has to be set after it or it would be overwritten.
        MA48ID(cntl.data(), icntl.data());
        icntl[6] = method;
    }
    void load()
    {
        // Needs la >= ne. Reading t each time means that a value changed in t after construction
        // reaches the next analysis.
        std::copy(t.val.begin(), t.val.end(), a.begin());
        std::copy(t.row.begin(), t.row.end(), irn.begin());
        std::copy(t.col.begin(), t.col.end(), jcn.begin());
    }
    // As the solver does: LA at least twice what the analysis asks for.
    int analyse()
    {
        int flag = analyseOnce();
        // info[2] is the storage for the factors and info[3] that for the analysis itself; the
        // larger one counts.
        const int need = std::max(info[2], info[3]);
        // Only success, short storage (-3) and the singularity warning (4) lead to a second run;
        // other failures return at once. With la = 600 and need = 400, half of la is 300, so la
        // becomes 800. There is one retry at most, and its flag is final.
        if ((flag == 0 || flag == -3 || flag == 4) && la / 2 < need) {
            resize(2 * need);
            flag = analyseOnce();
        }
        return flag;
    }
    void resize(int newLa)
    {
        // Discards the contents of all three arrays, so a new analysis has to follow; keep, iw and
        // w depend on n only and stay.
        la = newLa;
        a.assign(la, 0.0);
        irn.assign(la, 0);
        jcn.assign(la, 0);
    }
    int analyseOnce()
    {
        load();
        const int job = 1;
        MA48AD(&n, &n, &ne, &job, &la, a.data(), irn.data(), jcn.data(), keep.data(),
               cntl.data(), icntl.data(), iw.data(), info.data(), rinfo.data());
        return info[0];
    }
    int factorize(const std::vector<double>& values)
    {
        // Values in the order of the triplets, one for each. Only a is refilled: the index arrays
        // and keep must still hold what the analysis left.
        std::copy(values.begin(), values.end(), a.begin());
        const int job = 1, e1 = 0, e2 = 100000000;
        const double e3 = 7.0;
        MA48BD(&n, &n, &ne, &job, &la, a.data(), irn.data(), jcn.data(), keep.data(),
               cntl.data(), icntl.data(), w.data(), iw.data(), info.data(), rinfo.data(), &e1,
               &e2, &e3);
        return info[0];
    }
    int factorize() { return factorize(t.val); }
    std::vector<double> solve(const std::vector<double>& b, bool transposed = false)
    {
        // The status is not returned: callers look at info[0], and x starts as zeros.
        std::vector<double> x(n, 0.0), error(3);
        const int job = 1, trans = transposed ? 1 : 0;
        MA48CD(&n, &n, &trans, &job, &la, a.data(), irn.data(), keep.data(), cntl.data(),
               icntl.data(), b.data(), x.data(), error.data(), w.data(), iw.data(),
               info.data());
        return x;
    }
};

// ||op(A) x - b||_inf / (||A||_inf ||x||_inf + ||b||_inf), duplicates summed.
inline double backwardError(const Triplets& t, const std::vector<double>& vals,
                            const std::vector<double>& x, const std::vector<double>& b,
                            bool transposed = false)
{
    std::vector<double> r(b), rowSum(t.n, 0.0);
    for (int e = 0; e < t.ne(); ++e) {
        // For the transposed system the two indices swap roles, so the residual and the row sums
        // are those of the transpose.
        const int i = transposed ? t.col[e] - 1 : t.row[e] - 1;
        const int j = transposed ? t.row[e] - 1 : t.col[e] - 1;
        r[i] -= vals[e] * x[j];
        // Duplicates add their absolute values separately: 1 and -0.5 at one place count 1.5 in
        // the norm but 0.5 in the residual's matrix.
        rowSum[i] += std::fabs(vals[e]);
    }
    double rn = 0, an = 0, xn = 0, bn = 0;
    for (int i = 0; i < t.n; ++i) {
        rn = std::max(rn, std::fabs(r[i]));
        an = std::max(an, rowSum[i]);
        xn = std::max(xn, std::fabs(x[i]));
        bn = std::max(bn, std::fabs(b[i]));
    }
    return rn / (an * xn + bn);
}
