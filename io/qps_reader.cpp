#include "io/qps_reader.h"
#include "io/text_input.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>
#include <utility>

namespace qoio {

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const int kObjective = -1;   // row-map code of the objective row
const int kFreeRow = -2;     // row-map code of any other N row

enum class Section { None, Name, ObjSense, Rows, Columns, Rhs, Ranges, Bounds, QuadObj, QMatrix, EndData };

struct SectionName {
    const char* text;
    Section section;
};
const SectionName kSections[] = {
    {"NAME", Section::Name},       {"OBJSENSE", Section::ObjSense}, {"ROWS", Section::Rows},
    {"COLUMNS", Section::Columns}, {"RHS", Section::Rhs},           {"RANGES", Section::Ranges},
    {"BOUNDS", Section::Bounds},   {"QUADOBJ", Section::QuadObj},   {"QMATRIX", Section::QMatrix},
    {"ENDATA", Section::EndData},
};

// The fields of one data line at their MPS positions 1..6 (index 0 unused).
struct Fields {
    std::string_view f[7];
};

class QpsParser {
public:
    QpsParser(std::string_view text, const std::string& name, bool fixed)
        : text_(text), name_(name), fixed_(fixed)
    {
    }
    QpModel run();

private:
    [[noreturn]] void fail(const std::string& what) const { throw ParseError(name_, line_, what); }

    void header(std::string_view line);
    Fields fixedFields(std::string_view line) const;
    Fields freeFields(std::string_view line) const;

    void rowLine(const Fields& x);
    void columnLine(const Fields& x);
    void markerLine(const std::vector<std::string_view>& tokens);
    void rhsLine(const Fields& x, bool ranges);
    void boundLine(const Fields& x);
    void quadLine(const Fields& x);
    void objSenseValue(std::string_view word);
    void finish();

    double number(const Fields& x, int k) const;
    int rowOf(const Fields& x, int k) const;
    int colOf(const Fields& x, int k) const;
    bool inChosenSet(std::string_view set, std::string& chosen, bool& haveChosen) const;

    std::string_view text_;
    const std::string& name_;
    bool fixed_;
    long line_ = 0;
    Section section_ = Section::None;
    bool seen_[11] = {};

    QpModel m_;
    std::unordered_map<std::string, int> rowMap_;
    std::unordered_map<std::string, int> colMap_;
    std::vector<double> rhs_, range_;
    std::vector<unsigned char> hasRhs_, hasRange_, hasCost_;
    std::vector<int> rowMark_;  // last column with an entry in each row (duplicate check)
    bool haveC0_ = false;
    bool haveObjective_ = false;
    bool inInteger_ = false;
    std::string rhsSet_, rangeSet_, boundSet_;
    bool haveRhsSet_ = false, haveRangeSet_ = false, haveBoundSet_ = false;
    std::unordered_map<uint64_t, size_t> quadSeen_;  // Q position -> index of its entry in quad_
    Triplets quad_;                                  // Q entries as read
    std::vector<long> quadLine_;
};

QpModel QpsParser::run()
{
    std::vector<std::string_view> lines = splitLines(text_);
    for (size_t k = 0; k < lines.size(); ++k) {
        line_ = static_cast<long>(k) + 1;
        std::string_view line = lines[k];
        // trailing blanks carry no meaning in either format
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.empty() || line[0] == '*') continue;
        if (line[0] != ' ' && line[0] != '\t') {
            header(line);
            if (section_ == Section::EndData) {
                finish();
                return std::move(m_);
            }
            continue;
        }
        std::vector<std::string_view> tokens = splitBlanks(line);
        if (section_ == Section::Columns && tokens.size() >= 3 && tokens[1] == "'MARKER'") {
            markerLine(tokens);
            continue;
        }
        if (section_ == Section::ObjSense) {
            objSenseValue(tokens[0]);
            continue;
        }
        if (section_ == Section::None || section_ == Section::Name)
            fail("expected a section header, found " + quoted(tokens[0]));
        Fields x = fixed_ ? fixedFields(line) : freeFields(line);
        switch (section_) {
        case Section::Rows: rowLine(x); break;
        case Section::Columns: columnLine(x); break;
        case Section::Rhs: rhsLine(x, false); break;
        case Section::Ranges: rhsLine(x, true); break;
        case Section::Bounds: boundLine(x); break;
        case Section::QuadObj:
        case Section::QMatrix: quadLine(x); break;
        default: break;
        }
    }
    line_ = std::max<long>(1, static_cast<long>(lines.size()));
    fail("unexpected end of file: expected ENDATA");
}

void QpsParser::header(std::string_view line)
{
    std::vector<std::string_view> tokens = splitBlanks(line);
    Section next = Section::None;
    for (const SectionName& s : kSections)
        if (tokens[0] == s.text) next = s.section;
    if (next == Section::None) fail("unknown section " + quoted(tokens[0]));
    if (seen_[static_cast<int>(next)]) fail("section " + quoted(tokens[0]) + " appears twice");
    seen_[static_cast<int>(next)] = true;
    if ((next == Section::QuadObj && seen_[static_cast<int>(Section::QMatrix)]) ||
        (next == Section::QMatrix && seen_[static_cast<int>(Section::QuadObj)]))
        fail("expected only one of QUADOBJ and QMATRIX");
    // rows are complete before columns name them, columns before anything refers to them
    auto seen = [&](Section s) { return seen_[static_cast<int>(s)]; };
    bool afterColumns = seen(Section::Rhs) || seen(Section::Ranges) || seen(Section::Bounds) ||
                        seen(Section::QuadObj) || seen(Section::QMatrix);
    if (next == Section::Rows && (seen(Section::Columns) || afterColumns))
        fail("expected ROWS before COLUMNS, RHS, RANGES, BOUNDS and QUADOBJ");
    if (next == Section::Columns && (!seen(Section::Rows) || afterColumns))
        fail("expected COLUMNS after ROWS and before RHS, RANGES, BOUNDS and QUADOBJ");
    section_ = next;
    if (next == Section::Name) {
        // the rest of the line, whatever its blanks: names such as "PILOTS   INTEGRATED MODEL"
        m_.name = std::string(trim(line.substr(4)));
    } else if (next == Section::ObjSense && tokens.size() > 1) {
        objSenseValue(tokens[1]);
    }
}

void QpsParser::objSenseValue(std::string_view word)
{
    if (word == "MAX" || word == "MAXIMIZE")
        m_.maximize = true;
    else if (word == "MIN" || word == "MINIMIZE")
        m_.maximize = false;
    else
        fail("expected MIN or MAX after OBJSENSE, found " + quoted(word));
}

Fields QpsParser::fixedFields(std::string_view line) const
{
    static const size_t start[7] = {0, 1, 4, 14, 24, 39, 49};
    static const size_t width[7] = {0, 2, 8, 8, 12, 8, 12};
    static const size_t gapFrom[6] = {3, 12, 22, 36, 47, 61};
    static const size_t gapTo[6] = {3, 13, 23, 38, 48, std::string_view::npos};
    for (int g = 0; g < 6; ++g) {
        for (size_t i = gapFrom[g]; i < line.size() && i <= gapTo[g]; ++i) {
            if (line[i] == ' ') continue;
            std::string cols = gapTo[g] == std::string_view::npos ? "beyond column 61"
                             : gapFrom[g] == gapTo[g]              ? "in column " + std::to_string(gapFrom[g] + 1)
                                                                   : "in columns " + std::to_string(gapFrom[g] + 1) +
                                                                         "-" + std::to_string(gapTo[g] + 1);
            fail("expected blanks " + cols + " (fixed format), found " + quoted(line.substr(i, 12)));
        }
    }
    Fields x;
    for (int k = 1; k <= 6; ++k)
        if (start[k] < line.size()) x.f[k] = trim(line.substr(start[k], width[k]));
    return x;
}

Fields QpsParser::freeFields(std::string_view line) const
{
    std::vector<std::string_view> t = splitBlanks(line);
    const size_t n = t.size();
    Fields x;
    auto place = [&](int firstField, size_t firstToken) {
        for (size_t i = firstToken; i < n; ++i) x.f[firstField + (i - firstToken)] = t[i];
    };
    auto tooMany = [&](size_t most) {
        if (n > most) fail("expected at most " + std::to_string(most) + " fields, found " + std::to_string(n));
    };
    switch (section_) {
    case Section::Rows:
        tooMany(2);
        place(1, 0);
        break;
    case Section::Columns:
        tooMany(5);
        place(2, 0);
        break;
    case Section::Rhs:
    case Section::Ranges:
        tooMany(5);
        // an odd count has a set name; so has "set row" with its value missing
        if (n % 2 == 1 || (n == 2 && !rowMap_.count(std::string(t[0])) && rowMap_.count(std::string(t[1])))) {
            x.f[2] = t[0];
            place(3, 1);
        } else {
            place(3, 0);  // no set name
        }
        break;
    case Section::Bounds: {
        tooMany(4);
        x.f[1] = t[0];
        std::string_view type = t[0];
        bool valued = type == "UP" || type == "LO" || type == "FX" || type == "LI" || type == "UI";
        bool optional = type == "BV" || type == "SC";
        // the set name may be left out; the count of fields tells, except for
        // "BV name x" lines, read as column and value when they can be
        double v;
        bool withSet = valued ? n >= 4 || (n == 3 && !colMap_.count(std::string(t[1])) && colMap_.count(std::string(t[2])))
                     : optional ? n == 4 || (n == 3 && !(parseNumber(t[2], v) && colMap_.count(std::string(t[1]))))
                                : n >= 3;
        if (withSet) {
            x.f[2] = t[1];
            place(3, 2);
        } else {
            place(3, 1);
        }
        break;
    }
    case Section::QuadObj:
    case Section::QMatrix:
        tooMany(3);
        place(2, 0);
        break;
    default: break;
    }
    return x;
}

double QpsParser::number(const Fields& x, int k) const
{
    if (x.f[k].empty()) fail("missing field " + std::to_string(k) + ": expected a number");
    double v;
    if (!parseNumber(x.f[k], v))
        fail("expected a number in field " + std::to_string(k) + ", found " + quoted(x.f[k]));
    return v;
}

int QpsParser::rowOf(const Fields& x, int k) const
{
    if (x.f[k].empty()) fail("missing field " + std::to_string(k) + ": expected a row name");
    auto it = rowMap_.find(std::string(x.f[k]));
    if (it == rowMap_.end()) fail("unknown row " + quoted(x.f[k]) + " in field " + std::to_string(k));
    return it->second;
}

int QpsParser::colOf(const Fields& x, int k) const
{
    if (x.f[k].empty()) fail("missing field " + std::to_string(k) + ": expected a column name");
    auto it = colMap_.find(std::string(x.f[k]));
    if (it == colMap_.end()) fail("unknown column " + quoted(x.f[k]) + " in field " + std::to_string(k));
    return it->second;
}

bool QpsParser::inChosenSet(std::string_view set, std::string& chosen, bool& haveChosen) const
{
    if (set.empty()) return true;  // a line without a set name belongs to the one in use
    if (!haveChosen) {
        chosen = std::string(set);
        haveChosen = true;
    }
    return set == chosen;
}

void QpsParser::rowLine(const Fields& x)
{
    if (x.f[1].empty()) fail("missing field 1: expected a row type (N, E, L or G)");
    if (x.f[2].empty()) fail("missing field 2: expected a row name");
    for (int k = 3; k <= 6; ++k)
        if (!x.f[k].empty()) fail("expected nothing after the row name, found " + quoted(x.f[k]));
    char type = x.f[1].size() == 1 ? x.f[1][0] : '?';
    if (type != 'N' && type != 'E' && type != 'L' && type != 'G')
        fail("expected a row type N, E, L or G in field 1, found " + quoted(x.f[1]));
    std::string rowName(x.f[2]);
    if (rowMap_.count(rowName)) fail("duplicate row name " + quoted(rowName));
    if (type == 'N') {
        rowMap_.emplace(rowName, haveObjective_ ? kFreeRow : kObjective);
        if (!haveObjective_) m_.objectiveName = rowName;
        haveObjective_ = true;
        return;
    }
    rowMap_.emplace(rowName, m_.numRows());
    m_.rowNames.push_back(rowName);
    m_.rowTypes.push_back(type);
}

void QpsParser::markerLine(const std::vector<std::string_view>& tokens)
{
    if (tokens[2] == "'INTORG'")
        inInteger_ = true;
    else if (tokens[2] == "'INTEND'")
        inInteger_ = false;
    else
        fail("expected 'INTORG' or 'INTEND' after 'MARKER', found " + quoted(tokens[2]));
}

void QpsParser::columnLine(const Fields& x)
{
    if (x.f[2].empty()) fail("missing field 2: expected a column name");
    int j = m_.numCols() - 1;
    if (j < 0 || x.f[2] != m_.colNames[static_cast<size_t>(j)]) {
        std::string colName(x.f[2]);
        if (colMap_.count(colName))
            fail("entries of column " + quoted(colName) + " are split by those of other columns");
        j = m_.numCols();
        colMap_.emplace(colName, j);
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
    if (rowMark_.size() < m_.rowNames.size()) rowMark_.assign(m_.rowNames.size(), -1);
    for (int k = 3; k <= 5; k += 2) {
        if (x.f[k].empty()) break;
        int r = rowOf(x, k);
        double v = number(x, k + 1);
        if (r == kFreeRow) continue;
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
        double v = number(x, k + 1);
        if (!use || r == kFreeRow || (ranges && r == kObjective)) continue;
        if (r == kObjective) {
            if (haveC0_) fail("duplicate RHS of the objective row " + quoted(x.f[k]));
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
    if (valued || ((type == "BV" || type == "SC") && !x.f[4].empty())) v = number(x, 4);
    if (!use) return;
    double& lo = m_.colLower[static_cast<size_t>(j)];
    double& up = m_.colUpper[static_cast<size_t>(j)];
    if (type == "UP" || type == "UI") {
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
    double v = number(x, 4);
    bool full = section_ == Section::QMatrix;
    uint64_t n = static_cast<uint64_t>(m_.numCols());
    // QUADOBJ names an unordered pair; QMATRIX an ordered position
    uint64_t a = static_cast<uint64_t>(full ? i : std::min(i, j)), b = static_cast<uint64_t>(full ? j : std::max(i, j));
    auto [it, fresh] = quadSeen_.emplace(a * n + b, quad_.size());
    if (!fresh)
        fail("duplicate Q entry for columns " + quoted(x.f[2]) + " and " + quoted(x.f[3]) + " (first given on line " +
             std::to_string(quadLine_[it->second]) + ")");
    quad_.add(i, j, v);
    quadLine_.push_back(line_);
}

void QpsParser::finish()
{
    const size_t m = m_.rowNames.size();
    rhs_.resize(m, 0.0);
    range_.resize(m, 0.0);
    hasRange_.resize(m, 0);
    m_.rowLower.assign(m, 0.0);
    m_.rowUpper.assign(m, 0.0);
    for (size_t r = 0; r < m; ++r) {
        double b = rhs_[r], R = std::fabs(range_[r]);
        double& lo = m_.rowLower[r];
        double& up = m_.rowUpper[r];
        switch (m_.rowTypes[r]) {
        case 'E':
            lo = up = b;
            if (hasRange_[r] && range_[r] > 0.0) up = b + R;
            if (hasRange_[r] && range_[r] < 0.0) lo = b - R;
            break;
        case 'L':
            up = b;
            lo = hasRange_[r] ? b - R : -kInf;
            break;
        default:  // 'G'
            lo = b;
            up = hasRange_[r] ? b + R : kInf;
            break;
        }
    }

    // Q to both triangles; QMATRIX must already hold both, with equal values
    const uint64_t n = static_cast<uint64_t>(m_.numCols());
    bool full = seen_[static_cast<int>(Section::QMatrix)];
    std::vector<std::pair<uint64_t, double>> entries;
    entries.reserve(2 * quad_.size());
    for (size_t k = 0; k < quad_.size(); ++k) {
        uint64_t i = static_cast<uint64_t>(quad_.row[k]), j = static_cast<uint64_t>(quad_.col[k]);
        double v = quad_.value[k];
        if (full && i != j) {
            auto it = quadSeen_.find(j * n + i);
            bool found = it != quadSeen_.end();
            double w = found ? quad_.value[it->second] : 0.0;
            if (!found || std::fabs(v - w) > 1e-12 * std::max(std::fabs(v), std::fabs(w))) {
                line_ = quadLine_[k];
                fail("QMATRIX is not symmetric: expected an entry for columns " + quoted(m_.colNames[j]) + " and " +
                     quoted(m_.colNames[i]) + " equal to " + std::to_string(v));
            }
        }
        entries.emplace_back(i * n + j, v);
        if (!full && i != j) entries.emplace_back(j * n + i, v);
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& p, const auto& q) { return p.first < q.first; });
    for (const auto& e : entries)
        m_.Q.add(static_cast<int>(e.first / n), static_cast<int>(e.first % n), e.second);
}

} // namespace

QpModel parseQps(std::string_view text, const std::string& name, MpsFormat format)
{
    if (format == MpsFormat::Fixed) return QpsParser(text, name, true).run();
    if (format == MpsFormat::Free) return QpsParser(text, name, false).run();
    try {
        return QpsParser(text, name, false).run();
    } catch (const ParseError& asFree) {
        try {
            return QpsParser(text, name, true).run();
        } catch (const ParseError& asFixed) {
            if (asFixed.line() > asFree.line()) throw;
            throw asFree;
        }
    }
}

QpModel readQps(std::istream& in, const std::string& name, MpsFormat format)
{
    return parseQps(readAll(in, name), name, format);
}

QpModel readQpsFile(const std::string& path, MpsFormat format)
{
    return parseQps(readPath(path), path == "-" ? "<stdin>" : path, format);
}

} // namespace qoio
