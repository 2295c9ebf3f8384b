// qomath: command-line front end of the library.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "QoMathNumerics.h"

using namespace QoMathLA;

namespace {

int runDemo()
{
    // A small symmetric positive-definite system, solved both ways.
    const int n = 4;
    const double a[n * n] = {4, 1, 0, 0, 1, 4, 1, 0, 0, 1, 4, 1, 0, 0, 1, 4};
    Matrix<double> A(n, n, a);
    Vector<double> b(n);
    for (int i = 0; i < n; ++i) b[i] = i + 1.0;

    DenseGaussianSolver gauss(A);
    gauss.factorize();
    Vector<double> x(gauss.solve(b));
    DenseCholeskySolver chol(A);
    int block = 0;
    chol.factorize(block);
    Vector<double> y(chol.solve(b));

    double diff = 0.0;
    std::printf("Dense solve of a 4 x 4 system\n");
    for (int i = 0; i < n; ++i) {
        std::printf("  x[%d] = %.12f   (Cholesky %.12f)\n", i, x[i], y[i]);
        diff = std::fmax(diff, std::fabs(x[i] - y[i]));
    }
    std::printf("  largest difference %.3g\n", diff);
    return diff < 1e-12 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::strcmp(argv[1], "demo") == 0) return runDemo();
    std::fprintf(stderr, "usage: qomath [demo]\n");
    return 2;
}
