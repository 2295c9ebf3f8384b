// Text output of vectors and matrices: each number in a field of the given
// width, a tab between fields, a newline after the last of a line.
#include "containers/Matrix.h"

#include <ostream>

namespace QoMathLA {

namespace {

template <class T>
void printSlice(const Vector<T>& v, std::ostream& os, int width)
{
    const int n = v.getSize();
    for (int i = 0; i < n; ++i) {
        os.width(width);
        os << v[i];
        os.put(i + 1 < n ? '\t' : '\n');  // unpadded separator
    }
}

} // namespace

template <>
void Vector<int>::print(std::ostream& os, int width) const
{
    printSlice(*this, os, width);
}

template <>
void Vector<double>::print(std::ostream& os, int width) const
{
    printSlice(*this, os, width);
}

template <>
void Matrix<double>::print(std::ostream& os, int width) const
{
    const int m = getRows(), n = getColumns();
    if (m < 1 || n < 1) return;
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            os.width(width);
            os << (*this)(i, j);
            os.put(j + 1 < n ? '\t' : '\n');
        }
    }
}

} // namespace QoMathLA
