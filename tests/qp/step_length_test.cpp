// Step-length rules, the step, the centring target and the corrector
// residuals, on hand-checked data.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "qp/interior_point.h"

using namespace QoMathLA;
using namespace QoMathLA::qp;

namespace {

// An iterate with one variable, meq equality rows and the given slacks and
// inequality multipliers (equality multipliers set to 7).
QpIterate iterate(int meq, const std::vector<double>& t, const std::vector<double>& lamIneq)
{
    QpIterate x(1, meq + static_cast<int>(t.size()), meq);
    x.w[0] = 0.0;
    for (int i = 0; i < meq; ++i) x.lam[i] = 7.0;
    for (size_t i = 0; i < t.size(); ++i) {
        x.t[i] = t[i];
        x.lam[meq + i] = lamIneq[i];
    }
    return x;
}

} // namespace

TEST(MaxStepToBoundary, RatioTestsOnSlacksAndInequalityMultipliers)
{
    struct Case {
        std::vector<double> t, dt, lam, dlam;
        double alphaP, alphaD;
    };
    const Case cases[] = {
        // nothing blocks: full steps
        {{1, 2}, {1, -1}, {3, 4}, {0, -2}, 1.0, 1.0},
        // t0 + dt0 = 0.5 stays positive; t1 blocks at 2/4
        {{1, 2}, {-0.5, -4}, {3, 4}, {-6, -2}, 0.5, 0.5},
        // the smallest ratio wins whatever its position
        {{4, 1}, {-8, -4}, {1, 1}, {-4, -2}, 0.25, 0.25},
    };
    for (const Case& c : cases) {
        const int meq = 1;
        QpIterate x = iterate(meq, c.t, c.lam);
        QpIterate d = iterate(meq, c.dt, c.dlam);
        d.lam[0] = -1e9;  // equality multipliers take no part
        double aP, aD;
        maxStepToBoundary(x, d, meq, aP, aD);
        EXPECT_EQ(aP, c.alphaP) << "t " << c.t[0] << "," << c.t[1];
        EXPECT_EQ(aD, c.alphaD) << "lam " << c.lam[0] << "," << c.lam[1];
    }
}

TEST(FinalStepLengths, NoBlockingGivesExactlyTau)
{
    QpIterate x = iterate(0, {1, 2}, {3, 4});
    QpIterate d = iterate(0, {1, -1}, {0.5, -1});
    double aP, aD;
    finalStepLengths(x, d, tau, 0, aP, aD);
    EXPECT_EQ(aP, 0.995);
    EXPECT_EQ(aD, 0.995);
}

TEST(FinalStepLengths, BlockedStepIsAtLeastTauOfTheRatioStep)
{
    // t0 blocks at aP = 0.5; the dual step is free. After the steps
    // t = (0, 2), lam = (1, 1), so mu_t = 0.005 * 2 / 2 = 0.005 and
    // f_P = (0.005 / 1 - 1) / -2 = 0.4975 < 0.995: alpha_P = 0.995 * 0.5.
    QpIterate x = iterate(0, {1, 4}, {1, 1});
    QpIterate d = iterate(0, {-2, -1}, {0, 0});
    double aP, aD;
    finalStepLengths(x, d, tau, 0, aP, aD);
    EXPECT_DOUBLE_EQ(aP, 0.995 * 0.5);
    EXPECT_EQ(aD, 0.995);
}

TEST(FinalStepLengths, BlockingVariableMovedToTheTargetProduct)
{
    // t0 blocks at aP = 1/1.001; mu_t = 0.005 * (0 + 1) / 2 = 0.0025 and
    // f_P = (0.0025 - 1) / -1.001 = 0.9975 / 1.001 > 0.995, so
    // alpha_P = f_P * aP. The dual side is the mirror image.
    QpIterate x = iterate(0, {1, 1}, {1, 1});
    QpIterate d = iterate(0, {-1.001, 0}, {0, 0});
    double aP, aD;
    finalStepLengths(x, d, tau, 0, aP, aD);
    EXPECT_NEAR(aP, 0.9975 / 1.001 / 1.001, 4e-16);
    EXPECT_EQ(aD, 0.995);

    QpIterate y = iterate(0, {1, 1}, {1, 1});
    QpIterate e = iterate(0, {0, 0}, {0, -1.001});
    finalStepLengths(y, e, tau, 0, aP, aD);
    EXPECT_EQ(aP, 0.995);
    EXPECT_NEAR(aD, 0.9975 / 1.001 / 1.001, 4e-16);
}

TEST(FinalStepLengths, TieOnTheRatioUsesTheLowestIndex)
{
    // Slacks 0 and 1 both block at ratio 0.5; slack 2 does not block. After
    // the ratio steps t = (0, 0, 1.5), lam = (1, 100, 1), so with gamma 0
    // mu_t = 1.5 / 3 = 0.5 and alpha_P = f_P * 0.5 with
    //   p = 0: f_P = (0.5 / 1 - 1) / -2 = 0.25,
    //   p = 1: f_P = (0.5 / 100 - 3) / -6 = 0.49916...
    QpIterate x = iterate(0, {1, 3, 1.5}, {1, 100, 1});
    QpIterate d = iterate(0, {-2, -6, 0}, {0, 0, 0});
    double aP, aD;
    finalStepLengths(x, d, 0.0, 0, aP, aD);
    EXPECT_DOUBLE_EQ(aP, 0.25 * 0.5) << "the lowest blocking index decides f_P";

    // the same on the dual side: multipliers 0 and 1 tie at ratio 0.5
    QpIterate y = iterate(0, {1, 100, 1}, {1, 3, 1.5});
    QpIterate e = iterate(0, {0, 0, 0}, {-2, -6, 0});
    finalStepLengths(y, e, 0.0, 0, aP, aD);
    EXPECT_DOUBLE_EQ(aD, 0.25 * 0.5);
}

TEST(TakeStep, PrimalLengthForWAndTDualLengthForAllOfLam)
{
    QpIterate x = iterate(1, {1, 2}, {3, 4});
    x.w[0] = 1.0;
    QpIterate d = iterate(1, {1, 1}, {2, 2});
    d.w[0] = 4.0;
    d.lam[0] = 8.0;
    takeStep(x, d, 0.5, 0.25);
    EXPECT_EQ(x.w[0], 3.0);
    EXPECT_EQ(x.t[0], 1.5);
    EXPECT_EQ(x.t[1], 2.5);
    EXPECT_EQ(x.lam[0], 7.0 + 2.0) << "the equality multiplier moves with alpha_D";
    EXPECT_EQ(x.lam[1], 3.5);
    EXPECT_EQ(x.lam[2], 4.5);
}

TEST(ReplaceExactZeros, BothSignsOfZeroInSlacksAndInequalityMultipliers)
{
    QpIterate x = iterate(1, {0.0, -0.0, 1e-300}, {-0.0, 2.0, 0.0});
    x.lam[0] = 0.0;  // an equality multiplier may be zero
    replaceExactZeros(x, 1);
    EXPECT_EQ(x.t[0], 1e-30);
    EXPECT_EQ(x.t[1], 1e-30);
    EXPECT_EQ(x.t[2], 1e-300) << "only exact zeros";
    EXPECT_EQ(x.lam[1], 1e-30);
    EXPECT_EQ(x.lam[2], 2.0);
    EXPECT_EQ(x.lam[3], 1e-30);
    EXPECT_EQ(x.lam[0], 0.0);
}

TEST(CenteringTarget, SigmaIsCappedAndVanishesForAFullStep)
{
    // mu_trial = (2 * 1 + 2 * 3) / 2 = 4
    const QpIterate trial = iterate(1, {2, 2}, {1, 3});
    struct Case { double aP, aD, sigma; };
    const Case cases[] = {
        {1.0, 1.0, 0.0},              // full predictor step
        {0.5, 0.8, 1.0 / 9.0},        // ((0.5 - 1) / 1.5)^2
        {0.0, 0.3, 0.25},             // (-1 / 1)^2 = 1 capped at 0.25
        {0.2, 0.1, 0.25},             // (0.9 / 1.1)^2 = 0.669 capped
        {0.45, 0.6, 0.55 * 0.55 / (1.45 * 1.45)},
    };
    for (const Case& c : cases) {
        const double target = centeringTarget(trial, c.aP, c.aD, 1);
        EXPECT_NEAR(target, c.sigma * 4.0, 1e-15) << "alpha " << c.aP << ", " << c.aD;
        EXPECT_LE(target, 0.25 * 4.0);
    }
}

// The target along a direction, without the trial point, is the target of
// the trial point made by takeStep, to the last digit: random iterates and
// directions of several sizes and step lengths.
TEST(CenteringTarget, AlongADirectionEqualsTheTargetOfTheSteppedTrialPoint)
{
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int nineq : {1, 2, 7, 64, 301})
        for (int meq : {0, 3}) {
            QpIterate x(4, meq + nineq, meq), d(4, meq + nineq, meq);
            for (int i = 0; i < nineq; ++i) {
                x.t[i] = std::exp(10.0 * (u(gen) - 0.5));
                x.lam[meq + i] = std::exp(10.0 * (u(gen) - 0.5));
                d.t[i] = (u(gen) - 0.6) * x.t[i] * 3.0;
                d.lam[meq + i] = (u(gen) - 0.6) * x.lam[meq + i] * 3.0;
            }
            for (int i = 0; i < meq; ++i) x.lam[i] = d.lam[i] = u(gen) - 0.5;
            for (int j = 0; j < 4; ++j) x.w[j] = d.w[j] = u(gen);
            double aP, aD;
            maxStepToBoundary(x, d, meq, aP, aD);
            QpIterate trial(x);
            takeStep(trial, d, aP, aD);
            EXPECT_EQ(centeringTargetAlong(x, d, aP, aD, meq), centeringTarget(trial, aP, aD, meq))
                << nineq << " inequality rows, " << meq << " equality rows: expected the stepped trial's target";
        }
}

TEST(CorrectorResiduals, OnlyTheSecondOrderComplementarityTermRemains)
{
    QpResiduals res(2, 3, 1);
    res.primal.fill(5.0);
    res.dual.fill(6.0);
    res.complementarity.fill(9.0);
    QpIterate pred = iterate(1, {2, -3}, {4, 5});
    pred.lam[0] = 100.0;  // equality part unused
    correctorResiduals(res, pred, 0.5, 1);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(res.primal[i], 0.0);
    for (int j = 0; j < 2; ++j) EXPECT_EQ(res.dual[j], 0.0);
    EXPECT_EQ(res.complementarity[0], -(2.0 * 4.0) + 0.5);
    EXPECT_EQ(res.complementarity[1], -(-3.0 * 5.0) + 0.5);
}
