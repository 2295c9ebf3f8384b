#pragma once
#include "io/qp_model.h"

#include <vector>

// A QpModel in the form the interior-point solver takes:
//
//     minimise  1/2 w'Qw + c'w          (plus `constant`)
//     subject to  C_i w  = d_i  for i < numEqualities,
//                 C_i w <= d_i  for the other rows,
//
// with free variables. The rows of C, in order:
//   1. equalities: every model row with rowLower == rowUpper, in row order,
//      then every column with colLower == colUpper, as  x_j = value;
//   2. inequalities, per model row in row order: the upper side  a_i x <= up
//      when finite, then the lower side  -a_i x <= -lo  when finite;
//   3. inequalities, per column in column order:  x_j <= up, then  -x_j <= -lo,
//      each when finite (single-entry rows).
// A value of magnitude >= `infinity` counts as absent. Integrality is
// ignored; a semi-continuous column is relaxed to [min(lo, 0), max(up, 0)].
// A maximised model is turned into minimisation: Q, c and the constant are
// negated and `objectiveSign` is -1, so that the model's objective is
// objectiveSign * (1/2 w'Qw + c'w + constant).
//
// The solver needs at least one inequality row; a model without finite
// inequalities or bounds gives C.rows == numEqualities, which the caller must
// check.
//
// Multipliers: with the Lagrangian 1/2 w'Qw + c'w + lambda'(Cw - d), the row
// multiplier of model row i is  y_i = sum of origin[k].sign * lambda_k  over
// the converted rows k with origin[k] = (row i), and likewise z_j for the
// bounds of column j, so that  Qw + c + A'y + z = 0  at a solution.
namespace qoio {

// A sparse matrix in compressed rows: row i holds positions
// rowStart[i] .. rowStart[i+1]-1 of colIndex/value, columns ascending.
struct CsrMatrix {
    int rows = 0;
    int cols = 0;
    std::vector<int> rowStart{0};
    std::vector<int> colIndex;
    std::vector<double> value;
};

// Where a converted row comes from.
struct RowOrigin {
    bool isColumnBound;  // a bound of column `index` rather than model row `index`
    int index;
    double sign;         // +1: upper side or equality; -1: lower side, negated
};

struct QpForm {
    CsrMatrix Q;
    std::vector<double> c;
    CsrMatrix C;
    std::vector<double> d;
    int numEqualities = 0;
    double constant = 0.0;
    double objectiveSign = 1.0;
    std::vector<RowOrigin> origin;  // one per row of C
};

QpForm toQpForm(const QpModel& model, double infinity = 1e20);

// The model's objective c0 + c'x + 1/2 x'Qx at x, in the model's own units.
double evaluateObjective(const QpModel& model, const std::vector<double>& x);

// objectiveSign * (1/2 w'Qw + c'w + constant): the same value from the form.
double evaluateObjective(const QpForm& form, const std::vector<double>& w);

// Row multipliers y (one per model row) and bound multipliers z (one per
// column) from the multipliers lambda of the converted rows.
void modelMultipliers(const QpForm& form, const std::vector<double>& lambda, int numRows, int numCols,
                      std::vector<double>& y, std::vector<double>& z);

} // namespace qoio
