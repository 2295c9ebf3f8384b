// Solves a 3 x 3 system through the installed library.
#include <QoMathNumerics.h>

#include <cmath>
#include <cstdio>

int main()
{
    using namespace QoMathLA;
    const double a[] = {4, 1, 0, 1, 3, 1, 0, 1, 2};  // column-major
    Matrix<double> A(3, 3, a);
    Vector<double> b(3);
    b[0] = 1.0; b[1] = 2.0; b[2] = 3.0;
    DenseGaussianSolver solver(A);
    solver.factorize();
    Vector<double> x(solver.solve(b));
    double r = 0.0;
    for (int i = 0; i < 3; ++i) {
        double s = -b[i];
        for (int j = 0; j < 3; ++j) s += A(i, j) * x[j];
        r = std::fmax(r, std::fabs(s));
    }
    std::printf("x = (%g, %g, %g), residual %g\n", x[0], x[1], x[2], r);
    return r < 1e-12 ? 0 : 1;
}
