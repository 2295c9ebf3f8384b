#pragma once
// Internals of QpSolver: the problem in the core's form (equality rows
// first, then one less-or-equal row per finite side of a row and per finite
// bound), scaled as doqp scales (objective by s, rows by 2000), with the
// maps that let new values of P, A and the limits be written into the
// stored matrices without building them again.
#include <vector>

#include "containers/SparseMatrix.h"
#include "containers/Vector.h"
#include "qp/QpProblem.h"

namespace QoMathLA {
namespace qp {

// Where a row of the core's form comes from.
struct FormRow {
    enum Kind : unsigned char { row, bound, empty } kind;
    int index;    // model row or variable
    double sign;  // +1: upper side (or equality), -1: lower side, negated
};

// Which sides of the problem's limits are finite: the structure of the form.
struct LimitPattern {
    std::vector<unsigned char> rowSides, boundSides;  // bit 1 lower, bit 2 upper, 4 equality
    bool operator==(const LimitPattern& o) const
    {
        return rowSides == o.rowSides && boundSides == o.boundSides;
    }
};

LimitPattern limitPattern(const QpProblem& p, double infinity);
// limitPattern(p, infinity) == pattern, without building it.
bool hasLimitPattern(const QpProblem& p, double infinity, const LimitPattern& pattern);
// limitPattern(a, infinity) == limitPattern(b, infinity), likewise.
bool sameLimitPattern(const QpProblem& a, const QpProblem& b, double infinity);

struct QpForm {
    static constexpr double constraintScale = 2000.0;
    double objectiveScale = 1.0;
    int meq = 0;
    std::vector<FormRow> rows;
    SparseMatrix<double> Q, C, Ct;       // Q full (both triangles), scaled
    Vector<double> c, d;                 // scaled
    std::vector<int> sourceQ, sourceC, sourceCt;  // entry of P / A behind each stored value (-1: a bound's 1)
    std::vector<int> rowOfC;            // form row of each stored value of C
};

// The structure and every value of the form.
void buildForm(const QpProblem& p, const LimitPattern& pattern, double objectiveScale, QpForm& f);
// doqp's objective scale: ||q||_1 (at least 1e-5, 1 for q = 0), times 100
// when P is negligible.
double objectiveScale(const QpProblem& p);
// New values of P and A into Q, C, Ct (pattern unchanged).
void fillMatrixValues(const QpProblem& p, QpForm& f);
// New q and limits into c and d.
void fillVectorValues(const QpProblem& p, QpForm& f);

} // namespace qp
} // namespace QoMathLA

namespace QoMathLA {
struct QpResult;
namespace qp {

// y (m) and z (n) of the problem from the form's multipliers lam (scaled).
void problemMultipliers(const QpForm& f, const Vector<double>& lam, int m, int n,
                        std::vector<double>& y, std::vector<double>& z);
// Objective, residuals and duality gap of r.x, r.y, r.z in the problem's
// units.
void problemMeasures(const QpProblem& p, double infinity, QpResult& r);
// The products the measures are made of, kept by a caller that measures
// result after result.
struct MeasureScratch {
    std::vector<double> Px, bound, Ax, rowBound, g;
};
void problemMeasures(const QpProblem& p, double infinity, QpResult& r, MeasureScratch& scratch);
// The core's certificate checked again in the problem's units (it must show
// nothing feasible within 1000 times the size of the point, 1-norm); on
// success it is stored in r, scaled to max-norm 1.
bool primalCertificate(const QpProblem& p, const QpForm& f, const Vector<double>& formCertificate,
                       double infinity, QpResult& r);
bool dualCertificate(const QpProblem& p, const Vector<double>& formCertificate, double infinity,
                     QpResult& r);

} // namespace qp
} // namespace QoMathLA
