// A cheap exact first pass over 3 x 3 candidates: from the Gram matrix
// G = W'W, whose eigenvalues l1 >= l2 >= l3 are the squared singular
// values, bounds U >= l1 and L <= l3 that hold despite rounding prove
// cond = sqrt(l1 / l3) below the threshold for most candidates, which then
// need no decomposition, and so do candidates with an exactly zero row or
// column. The rest (findings, candidates near the threshold, nearly
// singular or far-scaled ones, entries that are not finite) go to the
// Jacobi lanes as before, so every finding and every failure is the one
// the decomposition gives.
//
// With c2 = trace G, c1 = the sum of G's principal 2 x 2 minors and
// c0 = det G = det(W)^2 (the characteristic coefficients):
//   upper: l1 <= (c2 + 2 sqrt(c2^2 - 3 c1)) / 3, equality when l2 = l3;
//   lower: l3 >= c0 / c1 = L1, and as l1 l2 = c1 - l3 (c2 - l3) with
//          l3 <= c2 / 2, L2 = c0 / (c1 - L1 (c2 - L1)) <= l3 as well,
//          close to l3 whenever l3 is well below l2.
// Each coefficient is widened by a bound on its rounding error before it is
// used, in the direction that keeps the bounds safe, and the decomposition's
// own error (a few eps times the condition number, relative) is left as
// a margin.
#include <cfloat>
#include <cmath>

#include "analysis/analysis_internal.h"

namespace QoMathLA {
namespace analysis_detail {

namespace {

constexpr double kEps = DBL_EPSILON;

// Relative margin for the decomposition's error on a condition number
// near `threshold`, or a negative number when the screen cannot help.
double decompositionMargin(double threshold)
{
    if (!(threshold >= 0.0)) return -1.0; // every candidate may be a finding (or none: NaN)
    const double margin = 256.0 * kEps * (1.0 + threshold);
    return margin < 1e-2 ? margin : -1.0;
}

} // namespace

double conditionScreenLimit(int k, double threshold)
{
    const double margin = decompositionMargin(threshold);
    if (k != 3 || margin < 0.0) return -1.0;
    // The decomposition's cond may exceed the true one by the margin.
    const double limit = threshold / (1.0 + margin);
    return limit * limit * (1.0 - 8.0 * kEps);
}

bool provenBelowThreshold(const double* w, double limitSquared)
{
    // Columns a, b, c of W (column-major).
    const double a0 = w[0], a1 = w[1], a2 = w[2];
    const double b0 = w[3], b1 = w[4], b2 = w[5];
    const double c0_ = w[6], c1_ = w[7], c2_ = w[8];
    const double gaa = a0 * a0 + a1 * a1 + a2 * a2;
    const double gbb = b0 * b0 + b1 * b1 + b2 * b2;
    const double gcc = c0_ * c0_ + c1_ * c1_ + c2_ * c2_;
    const double gab = a0 * b0 + a1 * b1 + a2 * b2;
    const double gac = a0 * c0_ + a1 * c1_ + a2 * c2_;
    const double gbc = b0 * c0_ + b1 * c1_ + b2 * c2_;
    const double trace = gaa + gbb + gcc;
    if (!(trace <= DBL_MAX)) return false; // NaN, infinity: the decomposition reports them

    // An exactly zero column is never rotated and leaves a smallest singular
    // value of exactly 0; an exactly zero row stays zero under every
    // rotation, so the three columns are rotated within a plane until one
    // of them underflows, and the ratio of the values is far beyond the
    // reported range. Either way the condition number is 0: no finding.
    if ((a0 == 0.0 && a1 == 0.0 && a2 == 0.0) || (b0 == 0.0 && b1 == 0.0 && b2 == 0.0) ||
        (c0_ == 0.0 && c1_ == 0.0 && c2_ == 0.0) || (a0 == 0.0 && b0 == 0.0 && c0_ == 0.0) ||
        (a1 == 0.0 && b1 == 0.0 && c1_ == 0.0) || (a2 == 0.0 && b2 == 0.0 && c2_ == 0.0))
        return true;

    // Far-scaled data: the squares and cubes below could leave the range;
    // the decomposition scales such candidates itself.
    if (!(trace >= 1e-80 && trace <= 1e80)) return false;

    const double diagProducts = gaa * gbb + gaa * gcc + gbb * gcc;
    const double minors = diagProducts - (gab * gab + gac * gac + gbc * gbc);
    const double minorsError = 32.0 * kEps * diagProducts; // each product and sum rounded
    const double det = a0 * (b1 * c2_ - b2 * c1_) - b0 * (a1 * c2_ - a2 * c1_) +
                       c0_ * (a1 * b2 - a2 * b1);
    // |det error| <= 8 eps perm(|W|) <= 8 eps 3^1.5 |a| |b| |c|.
    const double detError = 48.0 * kEps * std::sqrt(gaa * gbb * gcc) + DBL_MIN;
    const double detLow = std::fabs(det) - detError;
    if (!(detLow > 0.0)) return false; // (nearly) singular: leave it to the decomposition

    const double c2Low = trace * (1.0 - 4.0 * kEps), c2High = trace * (1.0 + 4.0 * kEps);
    const double c1High = minors + minorsError, c1Low = minors - minorsError;
    const double c0Low = detLow * detLow * (1.0 - 4.0 * kEps);
    if (!(c0Low >= DBL_MIN / kEps)) return false; // too close to underflow to be exact

    // First l1 <= trace and l3 >= c0 / c1 (within factors 3 of the truth,
    // enough for most candidates), without a division.
    if (c2High * c1High * (1.0 + 8.0 * kEps) < limitSquared * c0Low) return true;

    const double radicand = c2High * c2High - 3.0 * c1Low;
    const double upper =
        (c2High + 2.0 * std::sqrt(radicand > 0.0 ? radicand : 0.0)) / 3.0 * (1.0 + 16.0 * kEps);
    const double lower1 = c0Low / c1High;
    // rest >= l1 l2; used only without heavy cancellation (then l3 is near
    // l1 and l2 and the threshold far away anyway).
    const double rest = c1High - lower1 * (c2Low - lower1);
    const double lower2 = rest >= 0.5 * c1High ? c0Low / rest : lower1;
    const double lower = (lower2 > lower1 ? lower2 : lower1) * (1.0 - 16.0 * kEps);

    // cond^2 <= upper / lower.
    return upper < limitSquared * lower;
}

} // namespace analysis_detail
} // namespace QoMathLA
