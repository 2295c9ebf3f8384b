/*
 * Handles one data line for each section, turning fields into rows, columns, matrix entries,
 * bounds and quadratic entries. rowLine gives constraint rows their indices, columnLine does the
 * same for columns, and the later handlers look names up through rowOf and colOf. Duplicates are
 * refused as they are read, while the line number is still at hand. Right-hand sides, ranges and
 * quadratic entries are only stored here, and finish() combines them.
 */
#include "io/qps_parser.h"
#include "io/text_input.h"

#include <algorithm>
#include <cmath>

namespace qoio {
namespace detail {

void QpsParser::rowLine(const Fields& x)
{
    if (x.f[1].empty()) fail("missing field 1: expected a row type (N, E, L or G)");
    if (x.f[2].empty()) fail("missing field 2: expected a row name");
    for (int k = 3; k <= 6; ++k)
        if (!x.f[k].empty()) fail("expected nothing after the row name, found " + quoted(x.f[k]));
    // A field of more than one character becomes '?', so "EQ" is refused instead of being read as
    // 'E'.
    char type = x.f[1].size() == 1 ? x.f[1][0] : '?';
    if (type != 'N' && type != 'E' && type != 'L' && type != 'G')
        fail("expected a row type N, E, L or G in field 1, found " + quoted(x.f[1]));
    std::string rowName(x.f[2]);
    if (rowMap_.count(rowName)) fail("duplicate row name " + quoted(rowName));
    if (type == 'N') {
        // N rows get a negative code and no row index, yet their names stay in the map, so later
        // entries on them are recognised and a reused name is refused.
        rowMap_.emplace(rowName, haveObjective_ ? kFreeRow : kObjective);
        if (!haveObjective_) m_.objectiveName = rowName;
        haveObjective_ = true;
        return;
    }
    // The index is taken before the row is appended, so the first constraint row gets 0 however
    // many N rows precede it.
    rowMap_.emplace(rowName, m_.numRows());
    m_.rowNames.push_back(rowName);
    m_.rowTypes.push_back(type);
}

void QpsParser::markerLine(const std::vector<std::string_view>& tokens)
{
    if (tokens[2] == "'INTORG'") {
        if (inInteger_)
            fail("expected 'INTEND' to close the integer block opened on line " + std::to_string(integerOpenedAt_) +
                 " before another 'INTORG'");
        // The markers only switch this flag; each column copies it when its first line is read.
        inInteger_ = true;
        integerOpenedAt_ = line_;
    } else if (tokens[2] == "'INTEND'") {
        if (!inInteger_) fail("found 'INTEND' without an open 'INTORG' marker");
        inInteger_ = false;
    } else
        fail("expected 'INTORG' or 'INTEND' after 'MARKER', found " + quoted(tokens[2]));
}

void QpsParser::columnLine(const Fields& x)
{
    if (x.f[2].empty()) fail("missing field 2: expected a column name");
    int j = m_.numCols() - 1;
    // A line continues the last column when the names match. Any other name must be new, so a
    // known one means the column was interrupted.
    if (j < 0 || x.f[2] != m_.colNames[static_cast<size_t>(j)]) {
        std::string colName(x.f[2]);
        if (colMap_.count(colName))
            fail("entries of column " + quoted(colName) + " are split by those of other columns");
        j = m_.numCols();
        colMap_.emplace(colName, j);
        // The per-column arrays grow together here, since all of them are indexed by j.
        m_.colNames.push_back(colName);
        m_.c.push_back(0.0);
        hasCost_.push_back(0);
        m_.colLower.push_back(0.0);
        m_.colUpper.push_back(kInf);
        m_.isInteger.push_back(inInteger_ ? 1 : 0);
        m_.isSemiContinuous.push_back(0);
    }
    if (x.f[3].empty()) fail("missing field 3: expected a row name");
    if (x.f[5].empty() && !x.f[6].empty()) fail("missing field 5: expected a row name");
    // Runs on the first COLUMNS line that finds constraint rows. The value -1 equals no column
    // index, so no row starts out marked.
    if (rowMark_.size() < m_.rowNames.size()) rowMark_.assign(m_.rowNames.size(), -1);
    for (int k = 3; k <= 5; k += 2) {
        if (x.f[k].empty()) break;
        int r = rowOf(x, k);
        // Parsed before dropped rows are skipped, so a malformed number on a free N row is still
        // an error.
        double v = finiteNumber(x, k + 1, r == kObjective ? "objective coefficient" : "matrix coefficient");
        if (r == kFreeRow) continue;
        // One mark per row is enough because a column's entries are contiguous: a row marked 3
        // while column 3 is being read has been given already. The objective has no row index and
        // uses hasCost_ instead.
        bool duplicate = r == kObjective ? hasCost_[static_cast<size_t>(j)] != 0 : rowMark_[static_cast<size_t>(r)] == j;
        if (duplicate) fail("duplicate entry of column " + quoted(x.f[2]) + " in row " + quoted(x.f[k]));
        if (r == kObjective) {
            m_.c[static_cast<size_t>(j)] = v;
            hasCost_[static_cast<size_t>(j)] = 1;
        } else {
            rowMark_[static_cast<size_t>(r)] = j;
            m_.A.add(r, j, v);
        }
    }
}

void QpsParser::rhsLine(const Fields& x, bool ranges)
{
    const size_t m = m_.rowNames.size();
    // RHS and RANGES share this sizing, so whichever comes first allocates for both and the second
    // does not wipe its values.
    if (rhs_.size() < m) {
        rhs_.assign(m, 0.0);
        range_.assign(m, 0.0);
        hasRhs_.assign(m, 0);
        hasRange_.assign(m, 0);
    }
    if (x.f[3].empty()) fail("missing field 3: expected a row name");
    if (x.f[5].empty() && !x.f[6].empty()) fail("missing field 5: expected a row name");
    bool use = ranges ? inChosenSet(x.f[2], rangeSet_, haveRangeSet_) : inChosenSet(x.f[2], rhsSet_, haveRhsSet_);
    for (int k = 3; k <= 5; k += 2) {
        if (x.f[k].empty()) break;
        int r = rowOf(x, k);
        // Lines of a set that is not used still have their row names and numbers checked; only the
        // storing is skipped.
        double v = number(x, k + 1);
        if (use && ranges && r == kObjective)
            fail("expected a range on a constraint row, found one on the objective row " + quoted(x.f[k]));
        if (!use || r == kFreeRow) continue;
        if (r == kObjective) {
            if (!std::isfinite(v))
                fail("expected a finite objective constant in field " + std::to_string(k + 1) + ", found " +
                     quoted(x.f[k + 1]));
            if (haveC0_) fail("duplicate RHS of the objective row " + quoted(x.f[k]));
            // An RHS of 5 on the objective row gives a constant of -5.
            m_.c0 = -v;
            haveC0_ = true;
            continue;
        }
        std::vector<unsigned char>& has = ranges ? hasRange_ : hasRhs_;
        if (has[static_cast<size_t>(r)]) fail(std::string("duplicate ") + (ranges ? "range" : "RHS") + " of row " + quoted(x.f[k]));
        has[static_cast<size_t>(r)] = 1;
        (ranges ? range_ : rhs_)[static_cast<size_t>(r)] = v;
    }
}

void QpsParser::boundLine(const Fields& x)
{
    std::string_view type = x.f[1];
    if (type.empty()) fail("missing field 1: expected a bound type");
    static const char* const known[] = {"UP", "LO", "FX", "FR", "MI", "PL", "BV", "LI", "UI", "SC"};
    if (std::find(std::begin(known), std::end(known), type) == std::end(known))
        fail("expected a bound type UP, LO, FX, FR, MI, PL, BV, LI, UI or SC in field 1, found " + quoted(type));
    bool use = inChosenSet(x.f[2], boundSet_, haveBoundSet_);
    int j = colOf(x, 3);
    bool valued = type == "UP" || type == "LO" || type == "FX" || type == "LI" || type == "UI";
    double v = 0.0;
    // BV and SC may come without a value; one given with BV must parse but does not affect the
    // bounds.
    if (valued || ((type == "BV" || type == "SC") && !x.f[4].empty())) v = number(x, 4);
    if (!use) return;
    double& lo = m_.colLower[static_cast<size_t>(j)];
    double& up = m_.colUpper[static_cast<size_t>(j)];
    if (type == "UP" || type == "UI") {
        // UP -5 on a column with bounds [0, inf) gives (-inf, -5], while a lower bound of -10 set
        // earlier stays. Bound lines therefore take effect in file order.
        if (type == "UP" && v < 0.0 && lo == 0.0) lo = -kInf;
        up = v;
    } else if (type == "LO" || type == "LI") {
        lo = v;
    } else if (type == "FX") {
        lo = up = v;
    } else if (type == "FR") {
        lo = -kInf;
        up = kInf;
    } else if (type == "MI") {
        lo = -kInf;
    } else if (type == "PL") {
        up = kInf;
    } else if (type == "BV") {
        lo = 0.0;
        up = 1.0;
    } else if (type == "SC") {
        up = x.f[4].empty() ? kInf : v;
        m_.isSemiContinuous[static_cast<size_t>(j)] = 1;
    }
    if (type == "BV" || type == "LI" || type == "UI") m_.isInteger[static_cast<size_t>(j)] = 1;
}

void QpsParser::quadLine(const Fields& x)
{
    int i = colOf(x, 2);
    int j = colOf(x, 3);
    double v = finiteNumber(x, 4, "Q entry");
    bool full = section_ == Section::QMatrix;
    uint64_t n = static_cast<uint64_t>(m_.numCols());
    // QUADOBJ names an unordered pair; QMATRIX an ordered position
    uint64_t a = static_cast<uint64_t>(full ? i : std::min(i, j)), b = static_cast<uint64_t>(full ? j : std::max(i, j));
    // With n = 10 in QUADOBJ, (5, 2) and (2, 5) both get key 25 and collide; in QMATRIX they get
    // 52 and 25. The stored value is the index the entry is about to take in quad_, which is also
    // its index in quadLine_.
    auto [it, fresh] = quadSeen_.emplace(a * n + b, quad_.size());
    if (!fresh)
        fail("duplicate Q entry for columns " + quoted(x.f[2]) + " and " + quoted(x.f[3]) + " (first given on line " +
             std::to_string(quadLine_[it->second]) + ")");
    quad_.add(i, j, v);
    quadLine_.push_back(line_);
}

} // namespace detail
} // namespace qoio
