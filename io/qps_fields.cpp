/*
 * Cuts one line of a QPS file into numbered fields, by column position or by blanks, and turns
 * single fields into numbers or row and column indices. Both cutters use the same field numbering,
 * so the lookups work for either format. The free cutter tells whether a set name was left out
 * partly by looking names up in the row and column maps, so these must be filled before the lines
 * that need them.
 */
#include "io/qps_parser.h"
#include "io/text_input.h"

#include <algorithm>
#include <cmath>

namespace qoio {
namespace detail {

// The tables hold 0-based offsets, with index 0 of start and width unused so that k is the field
// number. Gaps are tested first: a name of nine characters starting in column 5 reaches column 13
// and is refused rather than cut short. Fields past the end of the line are left unset.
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
    // The tooMany limits keep the last index at 6 or below: five tokens placed from field 2 fill 2
    // to 6.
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
            // Three tokens such as RHS R1 5 fill fields 2 to 4; four such as R1 5 R2 7 fill 3 to
            // 6.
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
        // With x a column and BND not one, UP x 4 has no set name, while UP BND x has one and
        // leaves field 4 empty. BV x 1 takes 1 as the value. FR x needs no value, so a third token
        // there means a set name.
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

double QpsParser::finiteNumber(const Fields& x, int k, const char* what) const
{
    const double v = number(x, k);
    if (!std::isfinite(v))
        fail(std::string("expected a finite ") + what + " in field " + std::to_string(k) + ", found " + quoted(x.f[k]));
    return v;
}

// Relies on fail not returning, since the iterator is used right after; the same holds in colOf.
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

// The first set name met is stored through the references and wins: with RHS1 chosen, a line of
// RHS2 gives false. A line without a name is accepted but fixes no choice.
bool QpsParser::inChosenSet(std::string_view set, std::string& chosen, bool& haveChosen) const
{
    if (set.empty()) return true;  // a line without a set name belongs to the one in use
    if (!haveChosen) {
        chosen = std::string(set);
        haveChosen = true;
    }
    return set == chosen;
}

} // namespace detail
} // namespace qoio
