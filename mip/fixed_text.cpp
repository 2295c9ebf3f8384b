// printf's fixed-point conversion of a double, exact for the values a node
// log holds (|v| 10^D < 2^52) and handed to snprintf for the others.
#include "mip/fixed_text.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace QoMathLA {

namespace {

const double kPowers[] = {1.0, 10.0, 100.0, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
const double kExactLimit = 4503599627370496.0;  // 2^52: an integer step of p is a multiple of its ulp

// round(v * scale) to nearest, ties to even, of the exact product. p is the
// rounded product and e its exact error (fma), so v * scale = p + e. With
// |p| < 2^52 an integer is a multiple of p's ulp u, so d = p - rint(p) is
// exact and |e| <= u / 2: when |d| < 1/2 the rounding of p is the rounding
// of p + e, and when |d| = 1/2 the sign of e decides the tie that rint
// broke to even.
double roundedProduct(double v, double scale)
{
    const double p = v * scale;
    const double e = std::fma(v, scale, -p);
    double r = std::nearbyint(p);
    const double d = p - r;
    if (d == 0.5 && e > 0.0) r += 1.0;
    if (d == -0.5 && e < 0.0) r -= 1.0;
    return r;
}

} // namespace

int writeFixed(char* out, int size, double v, int width, int decimals)
{
    const double scale = kPowers[decimals];
    if (!(std::fabs(v) * scale < kExactLimit) || std::fegetround() != FE_TONEAREST)
        return std::snprintf(out, static_cast<size_t>(size), "%*.*f", width, decimals, v);

    // The digits, least significant first: the decimals, the point, the
    // integer part (at least one digit), the sign of v (also of -0.00).
    char digits[32];
    int k = 0;
    std::uint64_t a = static_cast<std::uint64_t>(std::fabs(roundedProduct(v, scale)));
    for (int i = 0; i < decimals; ++i, a /= 10) digits[k++] = static_cast<char>('0' + a % 10);
    if (decimals > 0) digits[k++] = '.';
    do {
        digits[k++] = static_cast<char>('0' + a % 10);
        a /= 10;
    } while (a > 0);
    if (std::signbit(v)) digits[k++] = '-';

    const int length = k < width ? width : k;
    if (size > 0) {
        // as much as fits, and the terminating zero
        const int kept = length < size ? length : size - 1;
        int at = 0;
        for (; at < length - k && at < kept; ++at) out[at] = ' ';
        for (int j = k - 1; at < kept; --j) out[at++] = digits[j];
        out[at] = '\0';
    }
    return length;
}

} // namespace QoMathLA
