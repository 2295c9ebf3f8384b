/*
 * Turns delimited text into a column-major matrix of finite doubles with optional row and column
 * names. Non-blank lines are split into cells with the delimiter picked from the first of them,
 * then checked for equal width. Only then does the code judge whether the first row and the first
 * column are labels, because the column test must know whether to skip a header. The stream and
 * path readers load the text and hand it to the parser.
 */
#include "io/csv_reader.h"
#include "io/text_input.h"

#include <cmath>

namespace qoio {

namespace {

// Keeps the 1-based line of the text beside its cells, because skipped blank lines make the record
// index useless in messages.
struct Record {
    long line;
    std::vector<std::string> cells;
};

// Counts each candidate outside quotes; a doubled quote flips the flag twice and so leaves it as
// it was. For a;b;c,d the counts are 1, 2 and 0, so ';' wins. The strict comparison lets the
// earlier candidate win a tie, and a line with none of them gets ','.
char chooseDelimiter(std::string_view line)
{
    const char candidates[3] = {',', ';', '\t'};
    size_t counts[3] = {0, 0, 0};
    bool quoted = false;
    for (char ch : line) {
        if (ch == '"') quoted = !quoted;
        for (int k = 0; k < 3; ++k)
            if (!quoted && ch == candidates[k]) ++counts[k];
    }
    int best = 0;
    for (int k = 1; k < 3; ++k)
        if (counts[k] > counts[best]) best = k;
    return candidates[best];
}

// Works on a single line, so a quoted cell must close on the line it opens. Each pass of the outer
// loop stores one cell, and the end of the line is tested only after that, which is why a trailing
// delimiter gives a last empty cell: 1,2, has three.
std::vector<std::string> splitCells(std::string_view line, char delimiter, const std::string& name, long lineNo)
{
    std::vector<std::string> cells;
    size_t i = 0;
    while (true) {
        std::string cell;
        while (i < line.size() && (line[i] == ' ' || (line[i] == '\t' && delimiter != '\t'))) ++i;
        if (i < line.size() && line[i] == '"') {
            ++i;
            while (true) {
                if (i >= line.size())
                    throw ParseError(name, lineNo, "expected a closing quote in cell " + std::to_string(cells.size() + 1));
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        cell += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                cell += line[i++];
            }
            // Only blanks may follow the closing quote. The delimiter test comes first, so a tab
            // that is the delimiter ends the cell instead of being skipped.
            while (i < line.size() && line[i] != delimiter) {
                if (line[i] != ' ' && line[i] != '\t')
                    throw ParseError(name, lineNo, "expected a delimiter after the quoted cell " +
                                                       std::to_string(cells.size() + 1) + ", found " + quoted(line.substr(i)));
                ++i;
            }
        } else {
            size_t start = i;
            while (i < line.size() && line[i] != delimiter) ++i;
            cell = std::string(trim(line.substr(start, i - start)));
        }
        cells.push_back(std::move(cell));
        if (i >= line.size()) break;
        ++i;  // past the delimiter
    }
    return cells;
}

bool isNumber(const std::string& cell)
{
    double v;
    return parseNumber(cell, v) && std::isfinite(v);
}

} // namespace

CsvMatrix parseCsv(std::string_view text, const std::string& name)
{
    std::vector<std::string_view> lines = splitLines(text);
    // a byte-order mark is not part of the first cell
    if (!lines.empty() && lines[0].substr(0, 3) == "\xEF\xBB\xBF") lines[0].remove_prefix(3);
    std::vector<Record> records;
    char delimiter = 0;
    for (size_t k = 0; k < lines.size(); ++k) {
        if (trim(lines[k]).empty()) continue;
        if (!delimiter) delimiter = chooseDelimiter(lines[k]);
        long lineNo = static_cast<long>(k) + 1;
        records.push_back({lineNo, splitCells(lines[k], delimiter, name, lineNo)});
    }
    if (records.empty()) throw ParseError(name, 1, "expected a matrix of numbers, found an empty file");

    const size_t width = records[0].cells.size();
    for (const Record& r : records)
        if (r.cells.size() != width)
            throw ParseError(name, r.line, "expected " + std::to_string(width) + " cells as on line " +
                                               std::to_string(records[0].line) + ", found " + std::to_string(r.cells.size()));

    // Names are taken only from a row (column) none of whose cells is a
    // number; a row or column that mixes names and numbers is data, so that
    // a typo in one cell is reported rather than turning it into labels.
    const std::vector<std::string>& first = records[0].cells;
    bool header;
    // The corner cell first[0] is left out of the test, so name,a,b and 1,a,b are both headers,
    // while name,a,2 is data.
    if (width > 1) {
        header = true;
        for (size_t j = 1; j < width; ++j) header = header && !isNumber(first[j]);
    } else {
        // With one column, a lone text cell is not taken as a header, so the data loop reports it
        // as a bad number.
        header = !isNumber(first[0]) && records.size() > 1;
    }
    bool rowNames = width > 1;
    // One finite number in the first column below the header is enough to make that column data,
    // and the loop then stops.
    for (size_t r = header ? 1 : 0; r < records.size() && rowNames; ++r) rowNames = !isNumber(records[r].cells[0]);
    if (header && records.size() == 1) rowNames = false;

    CsvMatrix out;
    const size_t firstData = header ? 1 : 0, firstCol = rowNames ? 1 : 0;
    if (firstData >= records.size()) throw ParseError(name, records[0].line, "expected rows of numbers after the header");
    if (firstCol >= width) throw ParseError(name, records[0].line, "expected columns of numbers after the row names");
    out.rows = static_cast<int>(records.size() - firstData);
    out.cols = static_cast<int>(width - firstCol);
    out.values.resize(static_cast<size_t>(out.rows) * static_cast<size_t>(out.cols));
    if (header) {
        if (rowNames) out.cornerName = first[0];
        out.colNames.assign(first.begin() + static_cast<long>(firstCol), first.end());
    }
    for (size_t r = firstData; r < records.size(); ++r) {
        const Record& rec = records[r];
        size_t i = r - firstData;
        if (rowNames) out.rowNames.push_back(rec.cells[0]);
        for (size_t j = firstCol; j < width; ++j) {
            double v;
            if (!parseNumber(rec.cells[j], v) || !std::isfinite(v))
                throw ParseError(name, rec.line, "expected a finite number in column " + std::to_string(j + 1) +
                                                     ", found " + quoted(rec.cells[j]));
            // With a header, row names and two data rows, the second row's cell at j = 2 lands at
            // 1 + 1 * 2 = 3.
            out.values[i + (j - firstCol) * static_cast<size_t>(out.rows)] = v;
        }
    }
    return out;
}

CsvMatrix readCsv(std::istream& in, const std::string& name) { return parseCsv(readAll(in, name), name); }

CsvMatrix readCsvFile(const std::string& path)
{
    return parseCsv(readPath(path), path == "-" ? "<stdin>" : path);
}

} // namespace qoio
