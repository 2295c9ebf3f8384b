#pragma once
#include "io/parse_error.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// Reader of gain matrices as delimited text. The delimiter is the one of
// ',', ';' and tab that occurs most often in the first non-blank line (ties in
// that order); cells are trimmed and may be double-quoted ("" is a quote).
// A first row whose cells after the first are not all numbers is a header of
// column names; a first column holding a non-number below the header is a
// column of row names (when the first row is data, a non-number in its first
// cell makes it a row name). Blank lines are skipped; every row must have the
// same number of cells, and every data cell must be a finite number.
namespace qoio {

struct CsvMatrix {
    int rows = 0;
    int cols = 0;
    std::vector<double> values;  // column-major: (i, j) at values[i + j*rows]
    std::vector<std::string> rowNames;  // empty when the file has none
    std::vector<std::string> colNames;  // empty when the file has none
    std::string cornerName;             // first header cell above the row names

    double operator()(int i, int j) const { return values[static_cast<size_t>(i) + static_cast<size_t>(j) * static_cast<size_t>(rows)]; }
};

CsvMatrix parseCsv(std::string_view text, const std::string& name);
CsvMatrix readCsv(std::istream& in, const std::string& name);
CsvMatrix readCsvFile(const std::string& path);  // "-" reads standard input

} // namespace qoio
