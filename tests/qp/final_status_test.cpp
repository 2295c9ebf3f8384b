// The end-of-run decision with the stops of the certificate, convexity and
// time tests: each ends with status 2 even when the best iterate meets the
// required tolerances, and so does a run whose objective ran off to -1e15
// without a certificate.
#include <gtest/gtest.h>

#include "qp/interior_point.h"
#include "qp/ip_core.h"
#include "qp/report.h"

using namespace QoMathLA;
using namespace QoMathLA::qp;

TEST(FinalStatus, ConclusiveStopsAndRunawayObjectivesEndWithStatusTwo)
{
    struct Case { int S; int k; double bestP; int status; };
    const Case cases[] = {
        {stopPrimalInfeasible, 4, -1.0, 2},
        {stopDualInfeasible, 3, -1e20, 2},
        {stopNonConvex, 0, 0.0, 2},
        {stopTimeLimit, 7, -1.0, 2},
        {stopTimeLimit, 2000, -1.0, 2},   // the clock, not the iteration limit
        {stopSmallGap, 40, -1e16, 2},     // far out along a ray: not usable
        {stopSmallGap, 40, -1e14, -1},    // an ordinary early stop
        {stopConverged, 12, -1e16, 2},
        {stopContinue, 2000, -1e16, 2},
        {stopContinue, 2000, -1.0, 1},
    };
    for (const Case& c : cases) {
        QpBestIterate best;
        best.bestP = c.bestP;
        best.bestRelMu = 1e-9;  // the required tolerances are met
        best.bestPinf = 1e-12;
        best.bestDinf = 1.0;
        QpReport silent(0);
        EXPECT_EQ(finalStatus(best, c.S, c.k, CoreSettings(), silent), c.status)
            << "stop " << c.S << ", k " << c.k << ", best P " << c.bestP;
    }
}
