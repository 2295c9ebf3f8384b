#pragma once
#include "io/parse_error.h"
#include "io/qp_model.h"

#include <iosfwd>
#include <string>
#include <string_view>

// Reader of (Q)MPS files: sections NAME, OBJSENSE, ROWS, COLUMNS (with
// 'MARKER' 'INTORG'/'INTEND' lines), RHS, RANGES, BOUNDS, QUADOBJ (one
// triangle of Q) or QMATRIX (all of Q), ENDATA. Lines starting with '*' and
// blank lines are comments.
//
// Conventions:
//  - the first N row is the objective; other N rows and their entries are dropped;
//  - an RHS entry on the objective row is -c0;
//  - only the first RHS, RANGES and BOUNDS set named in the file is used
//    (lines without a set name are always used);
//  - a range R turns an E row into [b, b+|R|] (R > 0) or [b-|R|, b] (R < 0),
//    an L row into [b-|R|, b], a G row into [b, b+|R|];
//  - columns default to 0 <= x < +inf; UP with a negative value on a column
//    whose lower bound is 0 also sets the lower bound to -inf; BV is [0, 1]
//    and integer; LI/UI set a bound and make the column integer; SC sets the
//    upper bound (+inf without a value) and makes the column semi-continuous;
//  - "inf"/"infinity" (signed, any case) read as infinite values; large finite
//    values such as 1e30 are kept as written;
//  - a duplicate entry (same row and column, the same Q pair twice, a second
//    RHS or range of a row) is refused, as is a column whose entries are split
//    by another column's; QMATRIX must list both triangles with equal values.
//
// Fixed format takes the fields from columns 2-3, 5-12, 15-22, 25-36, 40-47
// and 50-61, so names may contain blanks; free format splits on blanks and
// lets RHS/RANGES/BOUNDS lines omit the set name. Automatic tries free format
// and then fixed; when both fail, the error of the reading that got further
// is reported.
namespace qoio {

enum class MpsFormat { Automatic, Fixed, Free };

QpModel parseQps(std::string_view text, const std::string& name, MpsFormat format = MpsFormat::Automatic);
QpModel readQps(std::istream& in, const std::string& name, MpsFormat format = MpsFormat::Automatic);
// path "-" reads standard input
QpModel readQpsFile(const std::string& path, MpsFormat format = MpsFormat::Automatic);

} // namespace qoio
