// Depth-first branch and bound over QP relaxations. Every node is a box of
// variable bounds; its relaxation is the continuous QP with the rows
// [A; I; -I] x <= [b; ub; -lb], so the sparse matrices are made once and a
// node changes only the right-hand side. A branching step bisects the range
// of one variable, pushing the halves away from the relaxation value
// (farthest first) and descending into the integer nearest to it.
#include <cmath>

#include "containers/MatrixArithmetic.h"
#include "containers/SparseMatrix.h"
#include "containers/VectorArithmetic.h"
#include "mip/IntegerProgram.h"
#include "mip/NodeLog.h"
#include "mip/NodeStack.h"
#include "qp/QoQuadraticProgram.h"

namespace QoMathLA {

namespace {

const double kNoValue = 1e20;     // incumbent value and point before any is found
const double kIntegerTol = 1e-7;  // |x - round(x)| accepted as integral

double roundHalfUp(double v) { return std::floor(v + 0.5); }

// The relaxation shared by all nodes: Qs, Cs made once; d = [b; ub; -lb].
struct NodeRelaxation {
    SparseMatrix<double> Qs, Cs;
    Vector<double> d, x, lambda;
    int m = 0, n = 0, iterations = 0, status = 0;

    explicit NodeRelaxation(const IntegerProgram& p) : m(p.m_A.getRows()), n(p.m_c.getSize())
    {
        Matrix<double> identity;
        identity.setIdentity(n);
        Matrix<double> C;  // without general rows A may have any width
        if (m > 0)
            C = p.m_A.appendToBottom(identity).appendToBottom(-identity);
        else
            C = identity.appendToBottom(-identity);
        Qs = SparseMatrix<double>(p.m_Q);
        Cs = SparseMatrix<double>(C);
        d = Vector<double>(m + 2 * n);
        if (m > 0) d(Range(0, m - 1)).copyValues(p.m_b);
    }

    // Solves the relaxation of the box [lb, ub]; x and status are its result.
    void solve(Vector<double>& c, const Vector<double>& lb, const Vector<double>& ub)
    {
        for (int i = 0; i < n; ++i) {
            d[m + i] = ub[i];
            d[m + n + i] = -lb[i];
        }
        const int numEqualities = 0, printLevel = 0;
        QoQuadraticProgram::doqp(Qs, c, Cs, d, x, lambda, numEqualities, printLevel,
                                 iterations, status);
    }
};

// The fractional free variable whose rounding alone changes f the most, the
// lower index on a tie; -1 when every change is NaN. Qx is Q x. The change
// f(x + delta e_i) - f(x) = delta (g_i + delta Q_ii / 2), with g the gradient
// 1/2 (Q + Q')x + c, is f(x') - f(x) without the cancellation of the
// difference, at O(1) a candidate.
int branchingVariable(const Matrix<double>& Q, const Vector<double>& c, const Vector<double>& x,
                      const Vector<double>& Qx, const Vector<bool>& isFree)
{
    const VectorSoft<double> Qtx = Q.getTranspose() * x;
    double best = -1.0;
    int k = -1;
    for (int i = 0; i < x.getSize(); ++i) {
        if (!isFree[i]) continue;
        const double dist = std::fmin(x[i] - std::floor(x[i]), std::ceil(x[i]) - x[i]);
        if (!(dist > kIntegerTol)) continue;
        const double delta = roundHalfUp(x[i]) - x[i];
        const double g = 0.5 * (Qx[i] + Qtx[i]) + c[i];
        const double change = std::fabs(delta * (g + 0.5 * delta * Q(i, i)));
        if (change > best) {
            best = change;
            k = i;
        }
    }
    return k;
}

// Bisects the range of variable k at a node, pushing every half that does
// not contain xk and finally the single integer reached. A half without an
// integer (possible only when a bound is fractional) is not pushed, and the
// search of the range stops when the part kept has none. Returns false when
// the stack is full.
bool bisect(NodeStack& stack, const Vector<double>& lb, const Vector<double>& ub, int k,
            double xk)
{
    double lo = lb[k], hi = ub[k];
    while (lo < hi) {
        const double mid = (hi + lo) * 0.5;
        double pushLo, pushHi;
        if (mid > xk) {
            pushLo = std::floor(mid + 1.0);
            pushHi = hi;
            hi = std::floor(mid);
        } else {
            pushLo = lo;
            pushHi = std::floor(mid);
            lo = std::floor(mid + 1.0);
        }
        if (pushLo <= pushHi && !stack.push(lb, ub, k, pushLo, pushHi)) return false;
    }
    if (lo == hi) return stack.push(lb, ub, k, lo, lo);
    return true;
}

} // namespace

VectorSoft<double> IntegerProgram::solve(int& nodes)
{
    checkProblem();
    const int n = m_c.getSize();
    for (int i = 0; i < n; ++i)
        if (m_int[i] == 2) return semiSolve(nodes);

    NodeLog log;
    if (n < 1) return VectorSoft<double>(Vector<double>());  // nothing to relax

    // The root relaxation: the answer when no variable is integer (with
    // integer variables it is solved again as the first node).
    NodeRelaxation relaxation(*this);
    relaxation.solve(m_c, m_xlb, m_xub);

    Vector<double> bestPoint(n);
    bestPoint = kNoValue;
    double bestValue = kNoValue;
    int nInt = 0;
    for (int i = 0; i < n; ++i) nInt += m_int[i] != 0;
    if (nInt == 0) return VectorSoft<double>(relaxation.x);

    NodeStack stack(n, NodeStack::depthFor(m_xlb, m_xub, m_int));
    stack.push(m_xlb, m_xub);
    nodes = 0;

    Vector<double> lb(n), ub(n);
    Vector<bool> isFree(n);
    while (!stack.empty()) {
        ++nodes;
        stack.pop(lb, ub);
        relaxation.solve(m_c, lb, ub);
        const Vector<double>& x = relaxation.x;
        const int status = relaxation.status;
        const VectorSoft<double> Qx = m_Q * x;
        const double z = 0.5 * (x * Qx) + m_c * x;  // f(x)
        log.writeNode(status, z, ub, x, lb, m_int);

        bool integral = true;
        for (int i = 0; i < n; ++i) {
            isFree[i] = m_int[i] != 0 && !(lb[i] == ub[i]);
            if (isFree[i] && !(std::fabs(x[i] - roundHalfUp(x[i])) <= kIntegerTol)) integral = false;
        }
        if (status >= 1 || z > bestValue) continue;  // pruned (a NaN z is not)
        if (integral) {
            bestValue = z;
            bestPoint.copyValues(x);
            continue;
        }

        const int k = branchingVariable(m_Q, m_c, x, Qx, isFree);
        if (k < 0) throw -1;
        log.writeBranch(k);
        if (!bisect(stack, lb, ub, k, x[k])) return VectorSoft<double>(bestPoint);
    }
    log.close();

    for (int i = 0; i < n; ++i) {
        if (m_int[i] == 0) continue;
        const double r = roundHalfUp(bestPoint[i]);
        if (std::fabs(bestPoint[i] - r) < kIntegerTol) bestPoint[i] = r;
    }
    return VectorSoft<double>(bestPoint);
}

} // namespace QoMathLA
