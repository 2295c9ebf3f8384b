#pragma once
#include "io/parse_error.h"
#include "io/qp_model.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// Matrix Market files: "coordinate" with field real, integer or pattern and
// symmetry general, symmetric or skew-symmetric; "array" real or integer
// general. Indices in the file are 1-based; in memory 0-based.
namespace qoio {

struct MatrixMarket {
    enum class Symmetry { General, Symmetric, SkewSymmetric };
    int rows = 0;
    int cols = 0;
    bool isArray = false;
    bool isPattern = false;      // pattern entries read as 1.0
    Symmetry symmetry = Symmetry::General;
    Triplets entries;            // coordinate: the entries as stored (one triangle when symmetric)
    std::vector<double> dense;   // array: rows*cols values, column-major

    // All entries of the matrix: the stored ones plus the mirrored
    // off-diagonal ones of a symmetric or skew-symmetric file. Duplicates, which
    // the format allows, are kept.
    Triplets expanded() const;
};

// Entries beyond this count are refused before anything is allocated for them.
constexpr long long kMatrixMarketMaxEntries = 1LL << 31;

MatrixMarket parseMatrixMarket(std::string_view text, const std::string& name);
MatrixMarket readMatrixMarket(std::istream& in, const std::string& name);
MatrixMarket readMatrixMarketFile(const std::string& path);  // "-" reads standard input

// Writers; values are written with 17 significant digits, so they read back exactly.
void writeMatrixMarketArray(std::ostream& out, int rows, int cols, const std::vector<double>& columnMajor,
                            const std::string& comment = "");
void writeMatrixMarketCoordinate(std::ostream& out, int rows, int cols, const Triplets& entries,
                                 MatrixMarket::Symmetry symmetry = MatrixMarket::Symmetry::General,
                                 const std::string& comment = "");
void writeMatrixMarketFile(const std::string& path, const MatrixMarket& matrix, const std::string& comment = "");

} // namespace qoio
