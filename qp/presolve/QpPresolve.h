#pragma once
// Presolve and postsolve of a QpProblem (qp/QpProblem.h).
//
// presolve() takes the caller's problem (never changed) and applies, pass
// after pass until nothing changes or maxPasses is reached, the rules below;
// it returns a smaller problem of the same form, or the finding that the
// problem is infeasible (with the rule and the row or column named), or that
// nothing is left (every column fixed: the problem is solved). postsolve()
// turns a primal-dual solution (x, y, z) of the reduced problem into one of
// the original problem, in the sign convention of QpProblem.h
// (P x + q + A'y + z = 0).
//
// Rules:
//   empty row                a row without entries: its sides must hold 0
//   empty column             a column in no row and coupled to no other column
//                            through P: set to its minimiser over its bounds
//   fixed column             lb = ub: substituted into rows and objective
//   singleton row            one entry: turned into a bound of its column
//   redundant row            its activity bounds imply a side (side dropped) or
//                            both sides (row dropped)
//   forcing row              its activity bounds meet a side: every column of
//                            the row fixed at the bound that gives that side
//   duplicate row            a multiple of another row: the sides merged into
//                            the other one
//   dependent equality row   linearly dependent on other equality rows (a
//                            rank-revealing sparse QR of the equality block):
//                            dropped when consistent, infeasible otherwise
//   free column singleton    a free column with one entry and no Hessian
//                            entry: the row becomes the column's definition
//
// Before them the data are checked for a bound or side above its partner
// ("bounds check"; crossings within the tolerance are closed).
//
// The object keeps what postsolve needs; a copy goes on by itself.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "qp/QpProblem.h"

namespace QoMathLA {

enum class PresolveRule {
    EmptyRow,
    EmptyColumn,
    FixedColumn,
    SingletonRow,
    RedundantRow,
    ForcingRow,
    DuplicateRow,
    DependentRow,
    FreeColumnSingleton,
    BoundsCheck,  // not a reduction: a lower bound or side above its upper one in the data
};
constexpr int presolveRuleCount = 10;

// "empty row", "fixed column", ...
const char* presolveRuleName(PresolveRule rule);

struct QpPresolveSettings {
    std::array<bool, presolveRuleCount> enabled;  // per rule, all on by default
    int maxPasses = 10;
    // Sides and bounds violated by more than this (relative to max(1, |side|))
    // make the problem infeasible; smaller crossings are closed.
    double feasibilityTolerance = 1e-9;

    QpPresolveSettings() { enabled.fill(true); }
    bool on(PresolveRule rule) const { return enabled[static_cast<int>(rule)]; }
    void set(PresolveRule rule, bool value) { enabled[static_cast<int>(rule)] = value; }
};

enum class QpPresolveStatus {
    Reduced,          // the reduced problem is to be solved (it may equal the original)
    SolvedToNothing,  // no column left: postsolve of empty vectors gives the solution
    Infeasible,       // the constraints cannot hold; see the report's finding
};

struct QpPresolveReport {
    std::array<int, presolveRuleCount> rowsRemoved{};
    std::array<int, presolveRuleCount> columnsRemoved{};
    int boundsTightened = 0;  // column bounds made tighter by singleton rows
    int sidesDropped = 0;     // row sides found implied by the activity bounds
    int passes = 0;
    double seconds = 0.0;
    int originalRows = 0, originalColumns = 0;
    int reducedRows = 0, reducedColumns = 0;

    // When infeasible: the rule that found it and the row or column (-1 if
    // none), and a sentence saying what does not hold.
    PresolveRule infeasibleRule = PresolveRule::EmptyRow;
    int infeasibleRow = -1;
    int infeasibleColumn = -1;
    std::string finding;

    // A few lines: rows and columns removed per rule, the time.
    std::string summary() const;
};

struct QpPresolveResult {
    QpPresolveStatus status = QpPresolveStatus::Reduced;
    QpProblem reduced;
};

// A primal-dual point: x (columns), y (rows), z (bounds).
struct QpPoint {
    std::vector<double> x, y, z;
};

// One step of the presolve, undone by postsolve in reverse order.
struct PresolveStep {
    PresolveRule rule = PresolveRule::EmptyRow;
    int row = -1;        // the removed row (or the row of the step)
    int col = -1;        // the removed column (or the column of the step)
    int other = -1;      // duplicate row: the row kept
    double value = 0.0;  // fixed value; the side used by a free column singleton
    double coef = 0.0;   // singleton entry; duplicate ratio; free singleton entry
    double qStage = 0.0; // the column's linear cost when it was removed
    double lower = 0.0, upper = 0.0;  // the row's sides when it was removed
    bool lowerTightened = false, upperTightened = false;
    int side = 0;        // forcing row: +1 at its upper side, -1 at its lower side
    int first = 0, count = 0;  // forcing row: its columns in forcedColumns (-j-1: fixed before)
};

// What the last search for dependent equality rows was given (the scaled
// equality block exactly as factorized) when it found them independent: the
// same block again needs no new factorization.
struct DependentRowsMemo {
    bool independent = false;
    std::int64_t rows = 0, cols = 0;
    std::vector<std::int64_t> start, index;
    std::vector<double> values;
};

// The searches for duplicate rows of the last runs on the same A that found
// none: the rows that took part and the live columns. The same search again
// finds none again.
struct DuplicateRowsMemo {
    struct Search {
        std::vector<char> rows, columns;
    };
    std::vector<Search> none;
};

// The original problem's upper triangle of P and its A by rows, for the
// gradients and row activities of postsolve; made again only when P or A
// changed.
struct PresolveRows {
    std::vector<int> rowStart, rowCol;  // the upper triangle by rows
    std::vector<double> rowVal;
    std::vector<int> aRowStart, aRowCol;  // A by rows
    std::vector<double> aRowVal;
    void build(const QpProblem& p);
};

namespace presolve {
struct Work;
}

// The presolve's working copy, kept from run to run for its storage only: a
// copy of the holder starts without one, so copies never share it.
class PresolveWorkHolder {
public:
    PresolveWorkHolder();
    PresolveWorkHolder(const PresolveWorkHolder&);
    PresolveWorkHolder& operator=(const PresolveWorkHolder&);
    ~PresolveWorkHolder();
    presolve::Work& work();

private:
    std::unique_ptr<presolve::Work> work_;
};

class QpPresolve {
public:
    QpPresolve() = default;
    explicit QpPresolve(const QpPresolveSettings& settings) : settings_(settings) {}

    // Throws std::invalid_argument for a problem whose sizes disagree or
    // which holds a NaN or infinite coefficient (or a NaN side or bound).
    QpPresolveResult presolve(const QpProblem& problem);
    // The same with the reduced problem written into `reduced` (its storage
    // reused; left empty unless the status is Reduced).
    QpPresolveStatus presolve(const QpProblem& problem, QpProblem& reduced);

    // (x, y, z) of the reduced problem -> the original problem. Throws
    // std::invalid_argument when the lengths do not match the reduced
    // problem or presolve has not run.
    QpPoint postsolve(const std::vector<double>& x, const std::vector<double>& y,
                      const std::vector<double>& z) const;
    // The same into `point` (its storage reused; not one of x, y, z).
    void postsolve(const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& z,
                   QpPoint& point) const;

    const QpPresolveReport& report() const { return report_; }
    const QpPresolveSettings& settings() const { return settings_; }
    // Reduced index -> original index.
    const std::vector<int>& rowMap() const { return rowMap_; }
    const std::vector<int>& columnMap() const { return columnMap_; }

private:
    QpPresolveSettings settings_;
    QpPresolveReport report_;
    QpProblem original_;
    std::vector<PresolveStep> steps_;
    std::vector<int> forcedColumns_;
    std::vector<int> rowMap_, columnMap_;
    bool presolved_ = false;
    DependentRowsMemo dependentMemo_;
    DuplicateRowsMemo duplicateMemo_;
    PresolveRows rows_;
    bool presolvedOnce_ = false;  // rows_ made (for original_)
    PresolveWorkHolder work_;
};

} // namespace QoMathLA
