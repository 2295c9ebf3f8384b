// LAPACK's DLARAN uniform (0, 1) generator.
#include "qp/interior_point.h"

namespace QoMathLA {
namespace qp {

// x <- a x mod 2^48 on 12-bit limbs (seed[0] most significant), with the
// multiplier a = (494, 322, 2508, 2549); the result is x / 2^48. A value
// that rounds to exactly 1.0 is replaced by the next draw.
double dlaran(int seed[4])
{
    const int m1 = 494, m2 = 322, m3 = 2508, m4 = 2549;
    const int ipw2 = 4096;
    const double r = 1.0 / ipw2;
    double value;
    do {
        int it4 = seed[3] * m4;
        int it3 = it4 / ipw2;
        it4 -= ipw2 * it3;
        it3 += seed[2] * m4 + seed[3] * m3;
        int it2 = it3 / ipw2;
        it3 -= ipw2 * it2;
        it2 += seed[1] * m4 + seed[2] * m3 + seed[3] * m2;
        int it1 = it2 / ipw2;
        it2 -= ipw2 * it1;
        it1 += seed[0] * m4 + seed[1] * m3 + seed[2] * m2 + seed[3] * m1;
        it1 %= ipw2;
        seed[0] = it1;
        seed[1] = it2;
        seed[2] = it3;
        seed[3] = it4;
        value = r * (it1 + r * (it2 + r * (it3 + r * it4)));
    } while (value == 1.0);
    return value;
}

} // namespace qp
} // namespace QoMathLA
