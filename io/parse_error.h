#pragma once
#include <stdexcept>
#include <string>

namespace qoio {

// The one exception every reader throws for a file it cannot accept. The
// message reads "name:line: what was expected, found 'token'"; line is 0 when
// the fault is not on one line (a file that cannot be opened).
class ParseError : public std::runtime_error {
public:
    ParseError(const std::string& file, long line, const std::string& what);

    const std::string& file() const { return file_; }
    long line() const { return line_; }
    const std::string& reason() const { return reason_; }

private:
    std::string file_;
    long line_;
    std::string reason_;
};

} // namespace qoio
