// concatenate(a, b): a fresh vector holding a's elements, then b's.
#include "containers/VectorArithmetic.h"

namespace QoMathLA {

VectorSoft<double> concatenate(const Vector<double>& a, const Vector<double>& b)
{
    const int na = a.getSize(), nb = b.getSize();
    Vector<double> r(na + nb);
    r.typeCode = a.typeCode;
    r(Range(0, na - 1)).copyValues(a);  // DCOPY into views of the fresh block
    r(Range(na, na + nb - 1)).copyValues(b);
    return VectorSoft<double>(r);
}

} // namespace QoMathLA
