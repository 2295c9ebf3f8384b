// The integer program as a value: construction, copies, and the checks made
// before a solve.
#include <cmath>
#include <string>

#include "mip/IntegerProgram.h"

namespace QoMathLA {

IntegerProgram::IntegerProgram(Matrix<double>& Q, Vector<double>& c, Vector<double>& xub,
                               Vector<double>& xlb, Matrix<double>& A, Vector<double>& b,
                               Vector<int>& kinds)
{
    m_Q = Q;
    m_c = c;
    m_xub = xub;
    m_xlb = xlb;
    m_A = A;
    m_b = b;
    m_int = kinds;
}

IntegerProgram::IntegerProgram(const IntegerProgram& other)
    : m_Q(other.m_Q, true),
      m_c(other.m_c, true),
      m_xub(other.m_xub, true),
      m_xlb(other.m_xlb, true),
      m_A(other.m_A, true),
      m_b(other.m_b, true),
      m_int(other.m_int, true)
{
}

IntegerProgram& IntegerProgram::operator=(const IntegerProgram& other)
{
    m_Q = other.m_Q;
    m_c = other.m_c;
    m_xub = other.m_xub;
    m_xlb = other.m_xlb;
    m_A = other.m_A;
    m_b = other.m_b;
    m_int = other.m_int;
    return *this;
}

// n comes from m_c and m from the rows of m_A; a problem without general
// rows may give m_A with any number of columns. The bounds of integer and
// semi-continuous variables size the search (and the indicator rows), so
// they must be finite and ordered, with a width that is finite too.
void IntegerProgram::checkProblem() const
{
    const int n = m_c.getSize();
    const int m = m_A.getRows();
    const bool sizesAgree = m_Q.getRows() == n && m_Q.getColumns() == n &&
                            m_xub.getSize() == n && m_xlb.getSize() == n &&
                            m_int.getSize() == n && m_b.getSize() == m &&
                            (m == 0 || m_A.getColumns() == n);
    if (!sizesAgree) throw xmsg(5, "IntegerProgram solve");

    for (int i = 0; i < n; ++i) {
        if (m_int[i] == 0) continue;
        const double lo = m_xlb[i], hi = m_xub[i];
        if (std::isfinite(hi - lo) && lo <= hi) continue;  // also rules out NaN
        const std::string text = "IntegerProgram solve: variable " + std::to_string(i + 1) +
                                 (m_int[i] == 2 ? " (semi-continuous)" : " (integer)") +
                                 " needs finite bounds with lower <= upper";
        throw xmsg(12, text.c_str());
    }
}

} // namespace QoMathLA
