#pragma once
#include <exception>
#include <string>

#include "Export.h"

namespace QoMathLA {

// The library's exception: an error kind and the name of the failing
// operation. Codes: 5 dimension mismatch, 6 Cholesky failure, 7 dense
// Gaussian failure, 9 transposed matrix handed to a kernel, 10 division by a
// zero scalar, 11 SVD failure, 12 an integer program whose integer or
// semi-continuous variable has no finite bounds.
//
// It is a std::exception, so `catch (const std::exception& e)` takes it too;
// what() gives the text of `message`.
class QOMATH_API xmsg : public std::exception {
public:
    int code;
    std::string message;

    xmsg(int code_, const char* text) : code(code_), message(text ? text : "") {}
    ~xmsg() override;

    const char* what() const noexcept override;
};

} // namespace QoMathLA
