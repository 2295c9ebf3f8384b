/*
 * Converts between Matrix Market text and a matrix held either as a dense column-major array or as
 * a list of 0-based triplets. Reading follows a strict order: the header line fixes format, field
 * and symmetry, these decide what the size line must hold, and the sizes bound the entries that
 * follow. A symmetric or skew-symmetric matrix stays one triangle until its expansion is asked
 * for. The writers take the same two layouts and check their input before the first output.
 */
#include "io/matrix_market.h"
#include "io/text_input.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <climits>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <ostream>

namespace qoio {

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF, which bytes above 127 have where char is signed.
std::string lower(std::string_view s)
{
    std::string out(s);
    for (char& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

long long sizeField(std::string_view token, const char* what, const std::string& name, long line)
{
    long long v;
    if (!parseInteger(token, v) || v < 0)
        throw ParseError(name, line, std::string("expected a nonnegative integer ") + what + ", found " + quoted(token));
    return v;
}

} // namespace

// Works on a copy, so the loop runs over the stored entries while the mirrored ones are appended
// behind them. A skew-symmetric entry (2, 0) = 5 adds (0, 2) = -5. Diagonal entries are not
// mirrored, as that would count them twice when duplicates are summed.
Triplets MatrixMarket::expanded() const
{
    Triplets all = entries;
    if (symmetry == Symmetry::General) return all;
    double sign = symmetry == Symmetry::SkewSymmetric ? -1.0 : 1.0;
    for (size_t k = 0; k < entries.size(); ++k)
        if (entries.row[k] != entries.col[k]) all.add(entries.col[k], entries.row[k], sign * entries.value[k]);
    return all;
}

MatrixMarket parseMatrixMarket(std::string_view text, const std::string& name)
{
    std::vector<std::string_view> lines = splitLines(text);
    if (lines.empty()) throw ParseError(name, 1, "expected a %%MatrixMarket header, found an empty file");
    std::vector<std::string_view> h = splitBlanks(lines[0]);
    if (h.empty() || lower(h[0]) != "%%matrixmarket")
        throw ParseError(name, 1, "expected a %%MatrixMarket header, found " + quoted(lines[0]));
    // The count of 5 includes the banner word itself, and the indexing up to h[4] below depends on
    // it.
    if (h.size() != 5) throw ParseError(name, 1, "expected 4 words after %%MatrixMarket (object format field symmetry)");
    if (lower(h[1]) != "matrix") throw ParseError(name, 1, "expected the object 'matrix', found " + quoted(h[1]));
    MatrixMarket mm;
    std::string format = lower(h[2]), field = lower(h[3]), symmetry = lower(h[4]);
    if (format != "coordinate" && format != "array")
        throw ParseError(name, 1, "expected the format 'coordinate' or 'array', found " + quoted(h[2]));
    mm.isArray = format == "array";
    // Pattern means positions without values, so it is accepted for coordinate files only; an
    // array line would have nothing left to hold.
    if (field != "real" && field != "integer" && !(field == "pattern" && !mm.isArray))
        throw ParseError(name, 1, std::string("expected the field real or integer") + (mm.isArray ? "" : " or pattern") +
                                      ", found " + quoted(h[3]));
    mm.isPattern = field == "pattern";
    const bool integer = field == "integer";
    if (symmetry == "general")
        mm.symmetry = MatrixMarket::Symmetry::General;
    else if (symmetry == "symmetric" && !mm.isArray)
        mm.symmetry = MatrixMarket::Symmetry::Symmetric;
    else if (symmetry == "skew-symmetric" && !mm.isArray)
        mm.symmetry = MatrixMarket::Symmetry::SkewSymmetric;
    else
        throw ParseError(name, 1, std::string("expected the symmetry general") +
                                      (mm.isArray ? "" : ", symmetric or skew-symmetric") + ", found " + quoted(h[4]));

    // the size line: first line after the comments
    size_t k = 1;
    while (k < lines.size() && (trim(lines[k]).empty() || lines[k][0] == '%')) ++k;
    if (k == lines.size())
        throw ParseError(name, static_cast<long>(lines.size()), "unexpected end of file: expected the size line");
    long sizeLine = static_cast<long>(k) + 1;
    std::vector<std::string_view> s = splitBlanks(lines[k]);
    size_t wanted = mm.isArray ? 2 : 3;
    if (s.size() != wanted)
        throw ParseError(name, sizeLine, "expected " + std::to_string(wanted) + " sizes (" +
                                             (mm.isArray ? "rows columns" : "rows columns entries") + "), found " +
                                             std::to_string(s.size()) + " fields");
    long long m = sizeField(s[0], "row count", name, sizeLine);
    long long n = sizeField(s[1], "column count", name, sizeLine);
    // Must come before the casts to int and the product: with both counts at most 2^31 - 1, m * n
    // stays below 2^62 and fits in a long long.
    if (m > INT_MAX || n > INT_MAX)
        throw ParseError(name, sizeLine, "matrix of " + std::to_string(m) + " x " + std::to_string(n) +
                                             " is larger than the reader's index range");
    mm.rows = static_cast<int>(m);
    mm.cols = static_cast<int>(n);
    if (mm.symmetry != MatrixMarket::Symmetry::General && m != n)
        throw ParseError(name, sizeLine, "expected a square matrix for symmetry " + quoted(h[4]) + ", found " +
                                             std::to_string(m) + " x " + std::to_string(n));
    // positions the matrix can hold: m*n, a triangle when symmetric (overflow-safe: both below 2^31)
    long long positions = m * n;
    // For m = 4 a symmetric file has 4 * 5 / 2 = 10 positions and a skew-symmetric one, which
    // stores no diagonal, 4 * 3 / 2 = 6.
    if (mm.symmetry == MatrixMarket::Symmetry::Symmetric) positions = m * (m + 1) / 2;
    if (mm.symmetry == MatrixMarket::Symmetry::SkewSymmetric) positions = m * (m - 1) / 2;
    // An array file announces no count, so every position must be given; a coordinate file may
    // announce fewer.
    long long count = mm.isArray ? positions : sizeField(s[2], "entry count", name, sizeLine);
    if (!mm.isArray && count > positions)
        throw ParseError(name, sizeLine, "header announces " + std::to_string(count) + " entries, more than the " +
                                             std::to_string(positions) + " positions of the matrix");
    if (count > kMatrixMarketMaxEntries)
        throw ParseError(name, sizeLine, "header announces " + std::to_string(count) +
                                             " entries, more than the reader stores (" +
                                             std::to_string(kMatrixMarketMaxEntries) + ")");

    // storage grows with the entries actually read, so a lying header costs nothing
    const size_t reserve = static_cast<size_t>(std::min<long long>(count, 1 << 20));
    if (mm.isArray)
        mm.dense.reserve(reserve);
    else {
        mm.entries.row.reserve(reserve);
        mm.entries.col.reserve(reserve);
        mm.entries.value.reserve(reserve);
    }
    long long read = 0;
    for (++k; k < lines.size(); ++k) {
        long line = static_cast<long>(k) + 1;
        std::vector<std::string_view> t = splitBlanks(lines[k]);
        // Blank lines and comments are skipped before the count is tested, so they may also follow
        // the last entry.
        if (t.empty() || t[0][0] == '%') continue;
        if (read == count)
            throw ParseError(name, line, "expected no more than the " + std::to_string(count) + " entries announced");
        // The value is the last field: t[0] in an array file, t[2] in a coordinate file. A pattern
        // line has only its two indices and keeps v = 1.0.
        size_t need = mm.isArray ? 1 : (mm.isPattern ? 2 : 3);
        if (t.size() != need)
            throw ParseError(name, line, "expected " + std::to_string(need) + " fields, found " + std::to_string(t.size()));
        double v = 1.0;
        if (!mm.isPattern) {
            std::string_view vt = t[need - 1];
            long long iv;
            bool ok = integer ? parseInteger(vt, iv) : parseNumber(vt, v);
            if (integer) v = static_cast<double>(iv);
            if (!ok)
                throw ParseError(name, line, std::string("expected ") + (integer ? "an integer" : "a number") +
                                                 " in field " + std::to_string(need) + ", found " + quoted(vt));
            if (!std::isfinite(v))
                throw ParseError(name, line, "expected a finite number in field " + std::to_string(need) + ", found " +
                                                 quoted(vt));
        }
        if (mm.isArray) {
            mm.dense.push_back(v);
        } else {
            long long i, j;
            // Indices are compared with m and n as long long, before the narrowing to int below;
            // the order of the tests keeps i from being read when parsing failed.
            if (!parseInteger(t[0], i) || i < 1 || i > m)
                throw ParseError(name, line, "expected a row index in 1.." + std::to_string(m) + ", found " + quoted(t[0]));
            if (!parseInteger(t[1], j) || j < 1 || j > n)
                throw ParseError(name, line, "expected a column index in 1.." + std::to_string(n) + ", found " + quoted(t[1]));
            // Only the lower triangle is accepted, because expanded() adds the other one; an entry
            // given on both sides would appear twice.
            if (mm.symmetry == MatrixMarket::Symmetry::Symmetric && i < j)
                throw ParseError(name, line, "expected an entry on or below the diagonal of a symmetric matrix");
            if (mm.symmetry == MatrixMarket::Symmetry::SkewSymmetric && i <= j)
                throw ParseError(name, line, "expected an entry below the diagonal of a skew-symmetric matrix");
            mm.entries.add(static_cast<int>(i - 1), static_cast<int>(j - 1), v);
        }
        ++read;
    }
    if (read < count)
        throw ParseError(name, static_cast<long>(lines.size()), "unexpected end of file: expected " +
                                                                    std::to_string(count) + " entries, found " +
                                                                    std::to_string(read));
    return mm;
}

MatrixMarket readMatrixMarket(std::istream& in, const std::string& name)
{
    return parseMatrixMarket(readAll(in, name), name);
}

MatrixMarket readMatrixMarketFile(const std::string& path)
{
    return parseMatrixMarket(readPath(path), path == "-" ? "<stdin>" : path);
}

// Puts '%' before each line of the comment, so that text with line breaks cannot be read as the
// size line or an entry.
static void writeComment(std::ostream& out, const std::string& comment)
{
    for (std::string_view line : splitLines(comment)) out << '%' << (line.empty() ? "" : " ") << line << '\n';
}

// The longest finite result, such as -1.2345678901234567e-308, takes 24 characters plus the
// terminator, so 32 is enough.
static std::string exact(double v)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.17g", v);
    return buffer;
}

// Values are written in the order given, one per line, which is the order the reader stores them
// in. The size check comes before any output, so a mismatch leaves the stream untouched. std::max
// stops a negative dimension from wrapping to a huge size_t.
void writeMatrixMarketArray(std::ostream& out, int rows, int cols, const std::vector<double>& columnMajor,
                            const std::string& comment)
{
    size_t count = static_cast<size_t>(std::max(rows, 0)) * static_cast<size_t>(std::max(cols, 0));
    if (columnMajor.size() != count)
        throw std::invalid_argument("writeMatrixMarketArray: " + std::to_string(columnMajor.size()) +
                                    " values for a " + std::to_string(rows) + " x " + std::to_string(cols) + " matrix");
    out << "%%MatrixMarket matrix array real general\n";
    writeComment(out, comment);
    out << rows << ' ' << cols << '\n';
    for (double v : columnMajor) out << exact(v) << '\n';
}

void writeMatrixMarketCoordinate(std::ostream& out, int rows, int cols, const Triplets& entries,
                                 MatrixMarket::Symmetry symmetry, const std::string& comment)
{
    // Indexed by the enum value, so the words must stay in the order of Symmetry's enumerators.
    const char* names[] = {"general", "symmetric", "skew-symmetric"};
    // The whole list is checked before the first line is written, so a refused entry leaves no
    // partial output. Indices are still 0-based here: in a symmetric 3 x 3 matrix (2, 0) and (1,
    // 1) pass, while (0, 2) does not.
    for (size_t k = 0; k < entries.size(); ++k) {
        int i = entries.row[k], j = entries.col[k];
        bool inside = i >= 0 && i < rows && j >= 0 && j < cols &&
                      (symmetry == MatrixMarket::Symmetry::General || i > j ||
                       (symmetry == MatrixMarket::Symmetry::Symmetric && i == j));
        if (!inside)
            throw std::invalid_argument("writeMatrixMarketCoordinate: entry (" + std::to_string(i) + ", " +
                                        std::to_string(j) + ") outside the stored part of the matrix");
    }
    // The field is written as real whatever was read, so a pattern matrix comes out with an
    // explicit 1 on each entry line.
    out << "%%MatrixMarket matrix coordinate real " << names[static_cast<int>(symmetry)] << '\n';
    writeComment(out, comment);
    out << rows << ' ' << cols << ' ' << entries.size() << '\n';
    for (size_t k = 0; k < entries.size(); ++k)
        out << entries.row[k] + 1 << ' ' << entries.col[k] + 1 << ' ' << exact(entries.value[k]) << '\n';
}

// The isArray flag picks the member to write: dense if set, otherwise entries with the matrix's
// symmetry; the other member is ignored.
void writeMatrixMarketFile(const std::string& path, const MatrixMarket& matrix, const std::string& comment)
{
    std::ofstream out(path);
    if (!out) throw std::runtime_error(path + ": cannot open for writing");
    if (matrix.isArray)
        writeMatrixMarketArray(out, matrix.rows, matrix.cols, matrix.dense, comment);
    else
        writeMatrixMarketCoordinate(out, matrix.rows, matrix.cols, matrix.entries, matrix.symmetry, comment);
    if (!out) throw std::runtime_error(path + ": write failed");
}

} // namespace qoio
