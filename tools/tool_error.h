#pragma once
#include <stdexcept>
#include <string>

// Failures of the tool itself. main turns each into one message on standard
// error and the exit status below; the readers' qoio::ParseError is reported
// like a UsageError.
namespace qomath_tool {

enum ExitStatus {
    kExitUsable = 0,    // a usable result
    kExitNoResult = 1,  // the solver ended without one
    kExitBadInput = 2,  // bad usage or bad input
};

// Bad usage or an input the tool cannot accept: exit 2.
class UsageError : public std::runtime_error {
public:
    explicit UsageError(const std::string& what) : std::runtime_error(what) {}
};

// The computation ran but produced nothing usable: exit 1.
class NoResult : public std::runtime_error {
public:
    explicit NoResult(const std::string& what) : std::runtime_error(what) {}
};

} // namespace qomath_tool
