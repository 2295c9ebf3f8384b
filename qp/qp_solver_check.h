#pragma once
// Argument checks of QpSolver (std::invalid_argument "QpSolver <where>:
// <argument>: <what>").
#include <string>
#include <vector>

#include "qp/QpProblem.h"

namespace QoMathLA {
namespace qp {

[[noreturn]] void refuseArgument(const std::string& where, const std::string& name,
                                 const std::string& what);

// rows x cols, consistent starts, ascending in-range row indices, finite
// values; with `upper`, nothing below the diagonal.
void checkMatrix(const CscMatrix& a, int rows, int cols, bool upper, const char* where,
                 const char* name);
void checkSamePattern(const CscMatrix& a, const CscMatrix& b, const char* where,
                      const char* name);
// `size` entries, all finite.
void checkFinite(const std::vector<double>& v, size_t size, const char* where,
                 const char* name);
// `size` entries each, no NaN, lo <= up, no equality beyond infinity, no
// required side beyond it.
void checkLimits(const std::vector<double>& lo, const std::vector<double>& up, size_t size,
                 double infinity, const char* where, const char* loName, const char* upName);

} // namespace qp
} // namespace QoMathLA
