// The node log's own fixed-point conversion against the C library's
// snprintf: the same text for every value, on both sides of each rounding
// tie, at exact ties, at signed zeros, beyond the exact range and for
// non-finite values, and the same truncation into a short buffer.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "mip/fixed_text.h"

namespace {

struct Format {
    int width, decimals;
};
const Format kFormats[] = {{7, 2}, {15, 8}, {0, 0}, {3, 1}, {12, 5}};

// Expects writeFixed to give snprintf's text and return value for v; false
// (after reporting it) when it does not, so that a loop can stop there.
bool asSnprintf(double v, const Format& f, int size = 400)
{
    char expected[400], got[400];
    const int e = std::snprintf(expected, static_cast<size_t>(size), "%*.*f", f.width, f.decimals, v);
    const int g = QoMathLA::writeFixed(got, size, v, f.width, f.decimals);
    const bool same = g == e && (size == 0 || std::string(got) == std::string(expected));
    if (!same) {
        char bits[40];
        std::snprintf(bits, sizeof bits, "%a", v);
        ADD_FAILURE() << "%" << f.width << "." << f.decimals << "f of " << bits << " into " << size
                      << " bytes: expected \"" << (size ? expected : "") << "\" (" << e << "), got \""
                      << (size ? got : "") << "\" (" << g << ")";
    }
    return same;
}

TEST(FixedText, SpecialValuesAsTheCLibrary)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double values[] = {0.0, -0.0, 1e-320, -1e-320, -0.001, -0.004999, 0.005, -0.005, 0.125, 0.375,
                             -0.125, 2.675, 1.005, 1e20, -1e20, 123456789012.5, 4.5e13, -4.5e13,
                             4503599627370495.0, 4503599627370497.0, 1e300, -1e300, inf, -inf,
                             std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::max(),
                             std::numeric_limits<double>::denorm_min(), 99.995, 999999.995, 0.5, 1.5, 2.5};
    for (const Format& f : kFormats)
        for (double v : values) asSnprintf(v, f);
}

TEST(FixedText, BothSidesOfEveryRoundingTie)
{
    // (k + 1/2) / 10^D and its neighbours: the decimal ties are almost never
    // exact in binary, so the side is decided by the last bits.
    for (const Format& f : kFormats) {
        const double scale = std::pow(10.0, f.decimals);
        for (int k = -3000; k <= 3000; ++k) {
            const double tie = (k + 0.5) / scale;
            double v = tie;
            for (int step = 0; step < 3; ++step) v = std::nextafter(v, -HUGE_VAL);
            for (int step = 0; step < 7; ++step, v = std::nextafter(v, HUGE_VAL))
                if (!asSnprintf(v, f)) return;
        }
    }
    // Exact binary ties m / 8 (with 2 decimals), m / 2^9 (with 8).
    for (int m = -4000; m <= 4000; ++m) {
        if (!asSnprintf(m / 8.0, kFormats[0]) || !asSnprintf(m / 512.0, kFormats[1])) return;
    }
}

TEST(FixedText, RandomValuesOfManyMagnitudes)
{
    std::mt19937_64 rng(20261224);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 60);
    for (int i = 0; i < 200000; ++i) {
        const double v = std::ldexp(mantissa(rng), exponent(rng));
        if (!asSnprintf(v, kFormats[i % 5])) return;
    }
    // Random bit patterns, NaNs and subnormals included.
    for (int i = 0; i < 20000; ++i) {
        const unsigned long long b = rng();
        double v;
        static_assert(sizeof v == sizeof b, "64-bit double");
        std::memcpy(&v, &b, sizeof v);
        if (!asSnprintf(v, kFormats[i % 5])) return;
    }
}

TEST(FixedText, ShortBuffersTruncateAsTheCLibrary)
{
    for (int size = 0; size < 12; ++size) {
        asSnprintf(-12.345, kFormats[0], size);
        asSnprintf(3.14159, kFormats[1], size);
        asSnprintf(1e30, kFormats[0], size);
    }
}

TEST(FixedText, OtherRoundingModesAsTheCLibrary)
{
    // snprintf follows the rounding mode; so does the conversion.
    const int modes[] = {FE_UPWARD, FE_DOWNWARD, FE_TOWARDZERO};
    const int old = std::fegetround();
    for (int mode : modes) {
        ASSERT_EQ(std::fesetround(mode), 0);
        bool same = true;
        for (double v : {0.125, -0.125, 2.675, -2.675, 1.0 / 3.0, -0.0})
            for (const Format& f : kFormats) same = asSnprintf(v, f) && same;
        std::fesetround(old);
        if (!same) return;
    }
}

} // namespace
