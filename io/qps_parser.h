#pragma once
// The QPS/MPS parser behind parseQps, shared by the files that implement it:
// qps_reader.cpp (lines and sections), qps_fields.cpp (fields of a data line
// in fixed or free format), qps_sections.cpp (one data line of each section)
// and qps_finish.cpp (row bounds and the full Q once ENDATA is read).
#include "io/parse_error.h"
#include "io/qp_model.h"

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace qoio {
namespace detail {

const double kInf = std::numeric_limits<double>::infinity();
const int kObjective = -1;   // row-map code of the objective row
const int kFreeRow = -2;     // row-map code of any other N row

enum class Section { None, Name, ObjSense, Rows, Columns, Rhs, Ranges, Bounds, QuadObj, QMatrix, EndData };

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
    // A number that must be finite: a coefficient, not a bound.
    double finiteNumber(const Fields& x, int k, const char* what) const;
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
    long integerOpenedAt_ = 0;  // line of the open 'INTORG' marker
    bool haveObjSense_ = false;
    std::string rhsSet_, rangeSet_, boundSet_;
    bool haveRhsSet_ = false, haveRangeSet_ = false, haveBoundSet_ = false;
    std::unordered_map<uint64_t, size_t> quadSeen_;  // Q position -> index of its entry in quad_
    Triplets quad_;                                  // Q entries as read
    std::vector<long> quadLine_;
};

} // namespace detail
} // namespace qoio
