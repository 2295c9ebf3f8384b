// Solves a 3 x 3 system through the installed library, and catches a
// dimension error both as the library's xmsg and as a std::exception.
#include <QoMathNumerics/QoMathNumerics.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>

// The exit code carries the verdict: 0 only if the residual is small and both exceptions arrive
// with the expected text.
int main()
{
    using namespace QoMathLA;
    // With b = (1, 2, 3) the solution is (2/9, 1/9, 13/9).
    const double a[] = {4, 1, 0, 1, 3, 1, 0, 1, 2};  // column-major
    Matrix<double> A(3, 3, a);
    Vector<double> b(3);
    b[0] = 1.0; b[1] = 2.0; b[2] = 3.0;
    DenseGaussianSolver solver(A);
    solver.factorize();
    Vector<double> x(solver.solve(b));
    double r = 0.0;
    for (int i = 0; i < 3; ++i) {
        // Starting from -b[i], s ends as row i of A x - b; r keeps the largest absolute value over
        // the rows.
        double s = -b[i];
        for (int j = 0; j < 3; ++j) s += A(i, j) * x[j];
        r = std::fmax(r, std::fabs(s));
    }
    std::printf("x = (%g, %g, %g), residual %g\n", x[0], x[1], x[2], r);
    if (!(r < 1e-12)) return 1;

    Vector<double> shorter(2);
    shorter.fill(1.0);
    bool asStd = false, asXmsg = false;
    try {
        // A has 3 columns and shorter has 2 elements, so the product must throw before y exists.
        Vector<double> y = A * shorter;
    } catch (const std::exception& e) {
        asStd = std::strcmp(e.what(), "Matrix * Vector") == 0;
        std::printf("caught as std::exception: %s\n", e.what());
    }
    try {
        Vector<double> y = b + shorter;
    } catch (const xmsg& e) {
        asXmsg = e.code == 5 && e.message == "Vector + Vector";
        std::printf("caught as xmsg %d: %s\n", e.code, e.what());
    }
    // A flag also stays false when its statement throws nothing, so a missing error fails here
    // too.
    if (!asStd || !asXmsg) {
        std::printf("expected xmsg 5 \"Matrix * Vector\" as std::exception and \"Vector + Vector\" as xmsg\n");
        return 1;
    }
    return 0;
}
