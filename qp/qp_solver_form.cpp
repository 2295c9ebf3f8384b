// QpSolver's problem in the core's form, and the refresh of its values.
#include "qp/qp_solver_form.h"

#include <algorithm>
#include <cmath>

namespace QoMathLA {
namespace qp {

namespace {

// The side bits combine: a row with both sides finite gets 3 and later yields two form rows, a
// free row gets 0 and yields none. Equality stands alone, so l = u = 5 gives 4, not 7, and yields
// a single row in the leading block.
enum : unsigned char { lowerSide = 1, upperSide = 2, equality = 4 };
// sources() subtracts 1 from every tag, so the tag -1 arrives here as -2, distinct from -1 for a
// bound's coefficient.
constexpr int storedZero = -2;

// Limits at or beyond infinity count as absent, since both comparisons are strict. The equality
// test comes first and does not look at infinity; it relies on checkLimits having refused equal
// limits out there.
unsigned char sides(double lo, double up, double infinity)
{
    if (lo == up) return equality;
    return static_cast<unsigned char>((lo > -infinity ? lowerSide : 0) | (up < infinity ? upperSide : 0));
}

// The stored values of a matrix built from source numbers (entry + 1, 0 for
// a bound's 1, -1 for a stored zero) give, position by position, the entry
// behind each value.
std::vector<int> sources(const SparseMatrix<double>& ids)
{
    // Each position must have received just one triplet, because a tag can name only one entry.
    // The matrix must also keep a value of 0 as stored, as that is the tag of a bound's
    // coefficient.
    std::vector<int> s(static_cast<size_t>(ids.nonzeros));
    const double* v = ids.getValueData();
    for (int k = 0; k < ids.nonzeros; ++k) s[static_cast<size_t>(k)] = static_cast<int>(v[k]) - 1;
    return s;
}

} // namespace

// Only finiteness and equality matter: moving an upper limit from 3 to 7 keeps the pattern, unless
// the new value meets the lower one.
LimitPattern limitPattern(const QpProblem& p, double infinity)
{
    LimitPattern s;
    s.rowSides.resize(p.l.size());
    for (size_t i = 0; i < p.l.size(); ++i) s.rowSides[i] = sides(p.l[i], p.u[i], infinity);
    s.boundSides.resize(p.lb.size());
    for (size_t j = 0; j < p.lb.size(); ++j) s.boundSides[j] = sides(p.lb[j], p.ub[j], infinity);
    return s;
}

// The sizes are compared first so that the loops can index the pattern by the problem's own
// counts.
bool hasLimitPattern(const QpProblem& p, double infinity, const LimitPattern& pattern)
{
    if (pattern.rowSides.size() != p.l.size() || pattern.boundSides.size() != p.lb.size()) return false;
    for (size_t i = 0; i < p.l.size(); ++i)
        if (sides(p.l[i], p.u[i], infinity) != pattern.rowSides[i]) return false;
    for (size_t j = 0; j < p.lb.size(); ++j)
        if (sides(p.lb[j], p.ub[j], infinity) != pattern.boundSides[j]) return false;
    return true;
}

bool sameLimitPattern(const QpProblem& a, const QpProblem& b, double infinity)
{
    if (a.l.size() != b.l.size() || a.lb.size() != b.lb.size()) return false;
    for (size_t i = 0; i < a.l.size(); ++i)
        if (sides(a.l[i], a.u[i], infinity) != sides(b.l[i], b.u[i], infinity)) return false;
    for (size_t j = 0; j < a.lb.size(); ++j)
        if (sides(a.lb[j], a.ub[j], infinity) != sides(b.lb[j], b.ub[j], infinity)) return false;
    return true;
}

// The result is positive, so the fill functions can divide by it. q = (3, -4) gives 7, or 700 when
// no entry of P reaches 1e-6; q = 0 with an empty P gives 100.
double objectiveScale(const QpProblem& p)
{
    double s = 0.0;
    for (double v : p.q) s += std::fabs(v);
    s = s > 0.0 ? std::max(s, 1e-5) : 1.0;
    double largest = 0.0;
    for (double v : p.P.values) largest = std::max(largest, std::fabs(v));
    if (largest < 1e-6) s *= 100.0;
    return s;
}

// The pattern must be that of p, as it decides which rows exist. The matrices are first built with
// tags in place of values; the source maps are read from the tags, and only then do the fill
// functions write the real numbers.
void buildForm(const QpProblem& p, const LimitPattern& pattern, double scale, QpForm& f)
{
    const int n = p.variables(), m = p.rows();
    f.objectiveScale = scale;
    f.rows.clear();
    // meq is taken as the row count right after the two equality loops, so an equality added later
    // would be treated as an inequality.
    for (int i = 0; i < m; ++i)
        if (pattern.rowSides[static_cast<size_t>(i)] & equality) f.rows.push_back({FormRow::row, i, 1.0});
    for (int j = 0; j < n; ++j)
        if (pattern.boundSides[static_cast<size_t>(j)] & equality) f.rows.push_back({FormRow::bound, j, 1.0});
    f.meq = static_cast<int>(f.rows.size());
    // A two-sided row 1 <= a'x <= 4 becomes a'x <= 4 with sign 1 and -a'x <= -1 with sign -1.
    for (int i = 0; i < m; ++i) {
        const unsigned char s = pattern.rowSides[static_cast<size_t>(i)];
        if (s & upperSide) f.rows.push_back({FormRow::row, i, 1.0});
        if (s & lowerSide) f.rows.push_back({FormRow::row, i, -1.0});
    }
    for (int j = 0; j < n; ++j) {
        const unsigned char s = pattern.boundSides[static_cast<size_t>(j)];
        if (s & upperSide) f.rows.push_back({FormRow::bound, j, 1.0});
        if (s & lowerSide) f.rows.push_back({FormRow::bound, j, -1.0});
    }
    // The core needs an inequality row; 0'x <= 1 holds everywhere.
    if (static_cast<int>(f.rows.size()) == f.meq) f.rows.push_back({FormRow::empty, 0, 1.0});
    const int rows = static_cast<int>(f.rows.size());
    // Rows may exist even here: a model row with limits but no entries in A still makes form rows,
    // yet gives C no triplet.
    const bool noEntries = p.A.nonzeros() == 0 && pattern.boundSides.end() ==
        std::find_if(pattern.boundSides.begin(), pattern.boundSides.end(), [](unsigned char s) { return s != 0; });

    // C from triplets whose values name their source entry.
    std::vector<std::vector<int>> formRowsOf(static_cast<size_t>(m));
    std::vector<int> ri, ci;
    std::vector<double> id;
    for (int k = 0; k < rows; ++k) {
        const FormRow& r = f.rows[static_cast<size_t>(k)];
        if (r.kind == FormRow::row) formRowsOf[static_cast<size_t>(r.index)].push_back(k);
        if (r.kind == FormRow::bound) {
            ri.push_back(k);
            ci.push_back(r.index);
            id.push_back(0.0);
        }
    }
    for (int j = 0; j < n; ++j)
        for (int e = p.A.colStart[static_cast<size_t>(j)]; e < p.A.colStart[static_cast<size_t>(j) + 1]; ++e)
            for (int k : formRowsOf[static_cast<size_t>(p.A.rowIndex[static_cast<size_t>(e)])]) {
                ri.push_back(k);
                ci.push_back(j);
                // The shift by one leaves 0 free: entry 0 of A gets tag 1.
                id.push_back(e + 1.0);
            }
    if (noEntries && n > 0) {
        // a stored zero keeps C and its transpose from being empty
        ri.push_back(rows - 1);
        ci.push_back(0);
        // This tag becomes storedZero, so fillMatrixValues writes 0 here and the last row keeps
        // its meaning.
        id.push_back(-1.0);
    }
    f.C = SparseMatrix<double>::fromTriplets(rows, n, static_cast<int>(id.size()), ri.data(), ci.data(), id.data());
    // Transposing while C still holds tags carries them along, which gives Ct its own map without
    // a search.
    f.Ct = f.C.transpose();
    f.sourceC = sources(f.C);
    f.sourceCt = sources(f.Ct);
    f.rowOfC.resize(static_cast<size_t>(f.C.nonzeros));
    {
        // The index array is read as four leading integers followed by one entry count per row,
        // with values stored row by row. Counts (2, 1) give rowOfC = (0, 0, 1).
        const int* count = f.C.getIndexData() + 4;
        for (int i = 0, k = 0; i < rows; ++i)
            for (int e = 0; e < count[i]; ++e) f.rowOfC[static_cast<size_t>(k++)] = i;
    }

    // Q in full from P's upper triangle.
    ri.clear();
    ci.clear();
    id.clear();
    for (int j = 0; j < n; ++j)
        for (int e = p.P.colStart[static_cast<size_t>(j)]; e < p.P.colStart[static_cast<size_t>(j) + 1]; ++e) {
            const int i = p.P.rowIndex[static_cast<size_t>(e)];
            ri.push_back(i);
            ci.push_back(j);
            id.push_back(e + 1.0);
            // A diagonal entry is added once; any other goes to both triangles with one tag, so a
            // single new value of P updates both places.
            if (i != j) {
                ri.push_back(j);
                ci.push_back(i);
                id.push_back(e + 1.0);
            }
        }
    f.Q = SparseMatrix<double>::fromTriplets(n, n, static_cast<int>(id.size()), ri.data(), ci.data(), id.data());
    f.sourceQ = sources(f.Q);

    f.c = Vector<double>(n);
    f.d = Vector<double>(rows);
    fillMatrixValues(p, f);
    fillVectorValues(p, f);
}

// Every value is computed afresh from p, so repeated calls do not accumulate. The patterns of P
// and A and the finite sides must be those that buildForm saw, or the maps point at wrong entries.
void fillMatrixValues(const QpProblem& p, QpForm& f)
{
    const double invS = 1.0 / f.objectiveScale, invC = 1.0 / QpForm::constraintScale;
    double* q = f.Q.getValueData();
    for (size_t k = 0; k < f.sourceQ.size(); ++k) q[k] = p.P.values[static_cast<size_t>(f.sourceQ[k])] * invS;

    // An entry 4 of A in a lower-side row gives -4 / 2000 = -0.002; a bound's source -1 stands for
    // the coefficient 1 and gives plus or minus 0.0005.
    auto value = [&](int source, int formRow) {
        if (source == storedZero) return 0.0;
        const double a = source < 0 ? 1.0 : p.A.values[static_cast<size_t>(source)];
        return f.rows[static_cast<size_t>(formRow)].sign * a * invC;
    };
    double* c = f.C.getValueData();
    for (size_t k = 0; k < f.sourceC.size(); ++k) c[k] = value(f.sourceC[k], f.rowOfC[k]);
    // In C's transpose the form row is the column of the stored value.
    const int* count = f.Ct.getIndexData() + 4;
    // The column numbers follow the per-row counts and start at 1, hence the subtraction below.
    const int* col = count + f.Ct.rows;
    double* ct = f.Ct.getValueData();
    for (size_t k = 0; k < f.sourceCt.size(); ++k) ct[k] = value(f.sourceCt[k], col[k] - 1);
}

void fillVectorValues(const QpProblem& p, QpForm& f)
{
    const double invS = 1.0 / f.objectiveScale, invC = 1.0 / QpForm::constraintScale;
    for (int j = 0; j < p.variables(); ++j) f.c[j] = p.q[static_cast<size_t>(j)] * invS;
    for (size_t k = 0; k < f.rows.size(); ++k) {
        const FormRow& r = f.rows[k];
        const size_t i = static_cast<size_t>(r.index);
        // Stays 1 for the empty row, whose right-hand side becomes 1 / 2000. An equality has sign
        // +1 and so reads the upper limit, which equals the lower.
        double limit = 1.0;
        if (r.kind == FormRow::row) limit = r.sign > 0 ? p.u[i] : p.l[i];
        if (r.kind == FormRow::bound) limit = r.sign > 0 ? p.ub[i] : p.lb[i];
        // A lower bound of -3 gives -1 * -3 / 2000 = 0.0015. Adding 0.0 turns the -0.0 of a
        // negated zero limit into +0.0.
        f.d[static_cast<int>(k)] = r.sign * limit * invC + 0.0;
    }
}

} // namespace qp
} // namespace QoMathLA
