#pragma once
#include "io/matrix_market.h"

#include <string>
#include <vector>

// A square linear system A X = B from Matrix Market data, solved by one of
// the library's four solvers, with the normwise backward error of each
// solution column,
//
//     eta = ||b - A x||_inf / (||A||_inf ||x||_inf + ||b||_inf),
//
// the smallest relative change of A and b for which x is the exact
// solution. Values near the unit roundoff mean the solver did its job.
namespace qomath_tool {

enum class LinearMethod { Gauss, Cholesky, DenseGauss, DenseCholesky };

// The method's name on the command line ("gauss", ...), and back; the
// latter throws UsageError for an unknown name.
const char* methodName(LinearMethod method);
LinearMethod methodFromName(const std::string& name);
bool methodAvailable(LinearMethod method);  // built into this library version
std::vector<std::string> availableMethodNames();

struct LinearSystem {
    std::string name;            // the matrix's file name, for messages
    int n = 0;
    qoio::Triplets entries;      // all entries of A (duplicates summed), 0-based
    std::vector<double> rhs;     // n x rhsColumns, column-major
    int rhsColumns = 0;
};

struct LinearSolution {
    std::vector<double> x;               // n x rhsColumns, column-major
    std::vector<double> backwardError;   // one per column; NaN when x or A x is not finite
    std::vector<double> relativeResidual;  // ||b - A x|| / ||b||, one per column
    double seconds = 0.0;                // factorization and solves
};

// A from a Matrix Market matrix; throws ParseError (naming `name` and the
// size line) for a matrix that is not square.
LinearSystem systemFromMatrix(const qoio::MatrixMarket& a, const std::string& name, long sizeLine);
// Throws NoResult naming the first empty row or column: such a matrix is
// singular whatever its values. Needs memory for the entries only.
void checkStructure(const LinearSystem& system);
// B from a Matrix Market matrix of n rows (ParseError otherwise); without
// one, B = A * ones, whose exact solution is all ones.
void setRightHandSide(LinearSystem& system, const qoio::MatrixMarket& b, const std::string& name, long sizeLine);
void setOnesSolutionRightHandSide(LinearSystem& system);

// Solves with the method; throws UsageError when a Cholesky method is asked
// for a matrix that is not symmetric, NoResult when the factorization fails
// (singular, or not positive definite).
LinearSolution solveLinearSystem(const LinearSystem& system, LinearMethod method);

// The line number of a Matrix Market text's size line (the first line after
// the header and comments), for messages about the matrix as a whole.
long matrixMarketSizeLine(const std::string& text);

} // namespace qomath_tool
