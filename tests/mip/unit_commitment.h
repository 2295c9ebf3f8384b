#pragma once
// On/off scheduling as a test problem: units i = 0..2 over periods
// t = 0..3, with u_it in {0, 1} (on), p_it >= 0 its output,
//
//   minimise   sum a_i p_it^2 + b_i p_it + f_i u_it
//   subject to Pmin_i u_it <= p_it <= Pmax_i u_it,   sum_i p_it = D_t.
//
// Variables: u first (unit-major, u_00 u_01 ... u_23), then p in the same
// order. Rows: the two output rows of every (i, t), then the demand of every
// period, as an equality or as the pair of its sides.
#include <vector>

#include "QoMathNumerics.h"

namespace unit_commitment {

constexpr int units = 3, periods = 4;
constexpr double pMin[units] = {10.0, 20.0, 5.0};
constexpr double pMax[units] = {60.0, 80.0, 40.0};
constexpr double a[units] = {0.02, 0.01, 0.05};
constexpr double b[units] = {2.0, 1.6, 3.0};
constexpr double fixedCost[units] = {30.0, 60.0, 10.0};
constexpr double demand[periods] = {50.0, 110.0, 150.0, 70.0};

inline int u(int i, int t) { return i * periods + t; }
inline int p(int i, int t) { return units * periods + i * periods + t; }

// demandAsEquality: one equality row per period (the first rows, as the
// settings' equalityRows expect); otherwise sum p <= D and -sum p <= -D last.
inline QoMathLA::IntegerProgram problem(bool demandAsEquality)
{
    using namespace QoMathLA;
    const int n = 2 * units * periods;
    const int m = 2 * units * periods + (demandAsEquality ? 1 : 2) * periods;
    Matrix<double> Q(n, n), A(m, n);
    Q = 0.0;
    A = 0.0;
    Vector<double> c(n), xub(n), xlb(n), rhs(m);
    Vector<int> kind(n);
    rhs = 0.0;
    int r = 0;
    if (demandAsEquality)
        for (int t = 0; t < periods; ++t, ++r) {
            for (int i = 0; i < units; ++i) A(r, p(i, t)) = 1.0;
            rhs[r] = demand[t];
        }
    for (int i = 0; i < units; ++i)
        for (int t = 0; t < periods; ++t) {
            Q(p(i, t), p(i, t)) = 2.0 * a[i];
            c[p(i, t)] = b[i];
            c[u(i, t)] = fixedCost[i];
            xlb[u(i, t)] = 0.0;
            xub[u(i, t)] = 1.0;
            kind[u(i, t)] = 1;
            xlb[p(i, t)] = 0.0;
            xub[p(i, t)] = pMax[i];
            kind[p(i, t)] = 0;
            A(r, p(i, t)) = 1.0;  // p <= Pmax u
            A(r++, u(i, t)) = -pMax[i];
            A(r, p(i, t)) = -1.0;  // Pmin u <= p
            A(r++, u(i, t)) = pMin[i];
        }
    if (!demandAsEquality)
        for (int t = 0; t < periods; ++t) {
            for (int i = 0; i < units; ++i) {
                A(r, p(i, t)) = 1.0;
                A(r + 1, p(i, t)) = -1.0;
            }
            rhs[r] = demand[t];
            rhs[r + 1] = -demand[t];
            r += 2;
        }
    return IntegerProgram(Q, c, xub, xlb, A, rhs, kind);
}

} // namespace unit_commitment
