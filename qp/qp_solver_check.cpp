// The argument checks of QpSolver: each throws std::invalid_argument naming
// the argument before anything is changed.
#include "qp/qp_solver_check.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace QoMathLA {
namespace qp {

// Vets the matrices, vectors and limits handed to the solver; the functions only read their
// arguments and keep no state. In the matrix check the order matters, since each test makes the
// indexing of the next one valid: dimensions, then column starts, then array lengths, then
// entries. The pattern check compares structure alone and leaves the numbers to the finiteness
// check. Limits have a check of their own because infinite values are legal there. Every refusal
// goes through refuseArgument, which does not return.
[[noreturn]] void refuseArgument(const std::string& where, const std::string& name,
                                 const std::string& what)
{
    throw std::invalid_argument("QpSolver " + where + ": " + name + ": " + what);
}

void checkMatrix(const CscMatrix& a, int rows, int cols, bool upper, const char* where,
                 const char* name)
{
    if (a.rows != rows || a.cols != cols)
        refuseArgument(where, name, "is " + std::to_string(a.rows) + " x " + std::to_string(a.cols) +
                                        ", expected " + std::to_string(rows) + " x " + std::to_string(cols));
    // The size is tested first, so colStart[0] is read only when it exists.
    if (a.colStart.size() != static_cast<size_t>(cols) + 1 || a.colStart[0] != 0)
        refuseArgument(where, name, "column starts must have cols + 1 entries from 0");
    for (int j = 0; j < cols; ++j)
        if (a.colStart[static_cast<size_t>(j) + 1] < a.colStart[static_cast<size_t>(j)])
            refuseArgument(where, name, "column starts decrease at column " + std::to_string(j));
    // Starts that begin at 0 and never decrease make the last one non-negative and the largest, so
    // the conversion cannot wrap and no column range reaches beyond nnz.
    const size_t nnz = static_cast<size_t>(a.colStart.back());
    if (a.rowIndex.size() != nnz || a.values.size() != nnz)
        refuseArgument(where, name, "row index and value arrays must have " + std::to_string(nnz) + " entries");
    for (int j = 0; j < cols; ++j)
        for (int p = a.colStart[static_cast<size_t>(j)]; p < a.colStart[static_cast<size_t>(j) + 1]; ++p) {
            const int i = a.rowIndex[static_cast<size_t>(p)];
            if (i < 0 || i >= rows)
                refuseArgument(where, name, "row index " + std::to_string(i) + " out of range in column " + std::to_string(j));
            // The first entry of a column has no predecessor to compare with. Equal neighbours are
            // refused as well, so rows 1, 3, 3 fail at the second 3.
            if (p > a.colStart[static_cast<size_t>(j)] && i <= a.rowIndex[static_cast<size_t>(p) - 1])
                refuseArgument(where, name, "row indices not strictly increasing in column " + std::to_string(j));
            // Applies only to a matrix wanted as an upper triangle: (1, 1) and (0, 1) pass, (2, 1)
            // is refused.
            if (upper && i > j)
                refuseArgument(where, name, "entry (" + std::to_string(i) + ", " + std::to_string(j) +
                                                ") below the diagonal: give the upper triangle");
            if (!std::isfinite(a.values[static_cast<size_t>(p)]))
                refuseArgument(where, name, "value not finite in column " + std::to_string(j));
        }
}

void checkSamePattern(const CscMatrix& a, const CscMatrix& b, const char* where,
                      const char* name)
{
    // Both index arrays must agree exactly, since values are later matched by position alone. The
    // values of a are not looked at here.
    if (a.rows != b.rows || a.cols != b.cols || a.colStart != b.colStart || a.rowIndex != b.rowIndex)
        refuseArgument(where, name, "the pattern differs from the one given to setup");
}

void checkFinite(const std::vector<double>& v, size_t size, const char* where,
                 const char* name)
{
    // Must come before the loop, which indexes v up to the expected size.
    if (v.size() != size)
        refuseArgument(where, name, "has " + std::to_string(v.size()) + " entries, expected " + std::to_string(size));
    for (size_t i = 0; i < size; ++i)
        if (!std::isfinite(v[i])) refuseArgument(where, name, "entry " + std::to_string(i) + " is not finite");
}

// A side at or beyond the infinity value means no limit. With infinity 1e20, the pair -1e30 and 5
// has only an upper limit and passes, and 3 and 3 is an equality and passes; 1e20 as a lower limit
// is refused.
void checkLimits(const std::vector<double>& lo, const std::vector<double>& up, size_t size,
                 double infinity, const char* where, const char* loName, const char* upName)
{
    if (lo.size() != size)
        refuseArgument(where, loName, "has " + std::to_string(lo.size()) + " entries, expected " + std::to_string(size));
    if (up.size() != size)
        refuseArgument(where, upName, "has " + std::to_string(up.size()) + " entries, expected " + std::to_string(size));
    for (size_t i = 0; i < size; ++i) {
        // the message is made only for an entry that is refused
        const bool bad = std::isnan(lo[i]) || std::isnan(up[i]) || lo[i] > up[i] ||
                         (lo[i] == up[i] && std::fabs(lo[i]) >= infinity) || lo[i] >= infinity ||
                         up[i] <= -infinity;
        if (!bad) continue;
        const std::string at = " at " + std::to_string(i);
        // NaN has its own tests because it compares false with everything and would slip through
        // the others.
        if (std::isnan(lo[i])) refuseArgument(where, loName, "NaN" + at);
        if (std::isnan(up[i])) refuseArgument(where, upName, "NaN" + at);
        if (lo[i] > up[i])
            refuseArgument(where, std::string(loName) + ", " + upName, "lower limit above upper limit" + at);
        // Such a pair would also fail one of the two tests below; caught here, the message names
        // both limits.
        if (lo[i] == up[i] && std::fabs(lo[i]) >= infinity)
            refuseArgument(where, std::string(loName) + ", " + upName, "equality beyond the infinity value" + at);
        // Reached with lo below up, for example 1e20 and 2e20 for infinity 1e20: no finite value
        // could satisfy the limit.
        if (lo[i] >= infinity) refuseArgument(where, loName, "a required lower limit at or beyond +infinity" + at);
        if (up[i] <= -infinity) refuseArgument(where, upName, "a required upper limit at or beyond -infinity" + at);
    }
}

} // namespace qp
} // namespace QoMathLA
