/*
 * Drives the parse from text to model: run() walks the lines, hands headers to header() and data
 * lines to the handler of the current section, and calls finish() at ENDATA. header() keeps the
 * section state and enforces the order the handlers depend on. The entry points at the end read
 * the input whole, choose the format and build a fresh parser for each attempt, so a failed
 * attempt leaves no state for the next.
 */
#include "io/qps_reader.h"
#include "io/qps_parser.h"
#include "io/text_input.h"

#include <algorithm>
#include <utility>

namespace qoio {
namespace detail {

struct SectionName {
    const char* text;
    Section section;
};
// Names are compared exactly, so a header in lower case is refused as unknown.
const SectionName kSections[] = {
    {"NAME", Section::Name},       {"OBJSENSE", Section::ObjSense}, {"ROWS", Section::Rows},
    {"COLUMNS", Section::Columns}, {"RHS", Section::Rhs},           {"RANGES", Section::Ranges},
    {"BOUNDS", Section::Bounds},   {"QUADOBJ", Section::QuadObj},   {"QMATRIX", Section::QMatrix},
    {"ENDATA", Section::EndData},
};

// Works once per parser: the model is moved out at ENDATA and the section flags stay set. Text
// after ENDATA is not looked at.
QpModel QpsParser::run()
{
    std::vector<std::string_view> lines = splitLines(text_);
    for (size_t k = 0; k < lines.size(); ++k) {
        line_ = static_cast<long>(k) + 1;
        std::string_view line = lines[k];
        // trailing blanks carry no meaning in either format
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
        if (line.empty() || line[0] == '*') continue;
        // A header starts in the first column, a data line with a blank or tab. Trailing blanks
        // are already gone, so the line holds at least one token and tokens[0] exists.
        if (line[0] != ' ' && line[0] != '\t') {
            header(line);
            if (section_ == Section::EndData) {
                finish();
                return std::move(m_);
            }
            continue;
        }
        std::vector<std::string_view> tokens = splitBlanks(line);
        // Markers are recognised from plain tokens before the fields are split, so they read the
        // same in both formats.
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
    if (section_ == Section::Columns && inInteger_)
        fail("expected 'INTEND' to close the integer block opened on line " + std::to_string(integerOpenedAt_) +
             " before " + quoted(tokens[0]));
    if (section_ == Section::ObjSense && !haveObjSense_) fail("expected MIN or MAX after OBJSENSE, found nothing");
    if (seen_[static_cast<int>(next)]) fail("section " + quoted(tokens[0]) + " appears twice");
    seen_[static_cast<int>(next)] = true;
    if ((next == Section::QuadObj && seen_[static_cast<int>(Section::QMatrix)]) ||
        (next == Section::QMatrix && seen_[static_cast<int>(Section::QuadObj)]))
        fail("expected only one of QUADOBJ and QMATRIX");
    // rows are complete before columns name them, columns before anything refers to them
    auto seen = [&](Section s) { return seen_[static_cast<int>(s)]; };
    // These sections may follow each other in any order, but once one has appeared ROWS and
    // COLUMNS are closed. That keeps the row and column counts fixed for the arrays and Q keys
    // built from them.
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
    haveObjSense_ = true;
    if (word == "MAX" || word == "MAXIMIZE")
        m_.maximize = true;
    else if (word == "MIN" || word == "MINIMIZE")
        m_.maximize = false;
    else
        fail("expected MIN or MAX after OBJSENSE, found " + quoted(word));
}

} // namespace detail

QpModel parseQps(std::string_view text, const std::string& name, MpsFormat format)
{
    if (format == MpsFormat::Fixed) return detail::QpsParser(text, name, true).run();
    if (format == MpsFormat::Free) return detail::QpsParser(text, name, false).run();
    try {
        return detail::QpsParser(text, name, false).run();
    } catch (const ParseError& asFree) {
        try {
            return detail::QpsParser(text, name, true).run();
        } catch (const ParseError& asFixed) {
            if (asFixed.line() > asFree.line()) throw;
            throw asFree;
        }
    }
}

QpModel readQps(std::istream& in, const std::string& name, MpsFormat format)
{
    // The parser only views the text, and this temporary string lives until parseQps has returned.
    return parseQps(readAll(in, name), name, format);
}

QpModel readQpsFile(const std::string& path, MpsFormat format)
{
    return parseQps(readPath(path), path == "-" ? "<stdin>" : path, format);
}

} // namespace qoio
