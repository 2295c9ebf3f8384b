// Semi-continuous variables by indicators: each x_i with kind 2 becomes a
// continuous variable in [0, xub_i] tied to a new 0/1 integer y by
//   x_i - xub_i y <= 0   and   -x_i + xlb_i y <= 0,
// so that y = 0 forces x_i = 0 and y = 1 restores xlb_i <= x_i <= xub_i
// (the usual range has 0 <= xlb_i; a range below zero works alike).
// The enlarged problem is a program of its own: this object is never
// changed, so no failure of the inner solve (memory included) can leave it
// half rebuilt.
#include <cmath>

#include "mip/IntegerProgram.h"
#include "mip/branch_and_bound.h"

namespace QoMathLA {

IntegerProgram indicatorProblem(const IntegerProgram& p)
{
    const Matrix<double>& m_Q = p.m_Q;
    const Matrix<double>& m_A = p.m_A;
    const Vector<double>& m_c = p.m_c;
    const Vector<double>& m_xub = p.m_xub;
    const Vector<double>& m_xlb = p.m_xlb;
    const Vector<double>& m_b = p.m_b;
    const Vector<int>& m_int = p.m_int;
    const int n = m_xub.getSize();
    const int m = m_A.getRows();
    int s = 0;
    for (int i = 0; i < n; ++i) s += m_int[i] == 2;
    const int N = n + s, M = m + 2 * s;
    const Range leadN(0, n - 1), leadM(0, m - 1), tail(n, N - 1);

    // The old fields written into zero-filled containers through views.
    Matrix<double> Q(N, N), A(M, N);
    Vector<double> c(N), xub(N), xlb(N), b(M);
    Vector<int> kinds(N);
    Q = 0.0;
    A = 0.0;
    c = 0.0;
    xub = 0.0;
    xlb = 0.0;
    b = 0.0;
    kinds.fill(0);
    Q(leadN, leadN).copyValues(m_Q);
    c(leadN).copyValues(m_c);
    xub(leadN).copyValues(m_xub);
    xlb(leadN).copyValues(m_xlb);
    kinds(leadN).copyValues(m_int);
    if (m > 0) {
        A(leadM, leadN).copyValues(m_A);
        b(leadM).copyValues(m_b);
    }

    // A semi-continuous variable becomes continuous in [0, xub], widened to
    // take in its range when that lies (partly) below zero; its indicator is
    // integer in [0, 1].
    for (int i = 0; i < n; ++i)
        if (kinds[i] == 2) {
            kinds[i] = 0;
            xlb[i] = std::fmin(0.0, m_xlb[i]);
            xub[i] = std::fmax(0.0, m_xub[i]);
        }
    xub(tail).fill(1.0);
    kinds(tail).fill(1);
    for (int i = 0, k = 0; i < n; ++i) {
        if (m_int[i] != 2) continue;
        const int j = n + k, r = m + 2 * k;
        A(r, i) = 1.0;
        A(r, j) = -m_xub[i];
        A(r + 1, i) = -1.0;
        A(r + 1, j) = m_xlb[i];
        ++k;
    }

    return IntegerProgram(Q, c, xub, xlb, A, b, kinds);
}

VectorSoft<double> IntegerProgram::semiSolve(int& nodes)
{
    checkProblem();
    const int n = m_xub.getSize();
    int s = 0;
    for (int i = 0; i < n; ++i) s += m_int[i] == 2;
    if (s == 0) return solve(nodes);

    const IntegerProgram enlarged = indicatorProblem(*this);
    IntegerProgram inner(enlarged);
    const VectorSoft<double> r = inner.solve(nodes);
    Vector<double> head(n);
    head.copyValues(r);
    head.typeCode = r.typeCode;
    return VectorSoft<double>(head);
}

} // namespace QoMathLA
