/*
 * Formats a reader's error as one message, leaving out the line number unless it is positive, and
 * keeps its parts for separate access.
 */
#include "io/parse_error.h"

namespace qoio {

static std::string formatMessage(const std::string& file, long line, const std::string& what)
{
    if (line > 0) return file + ":" + std::to_string(line) + ": " + what;
    return file + ": " + what;
}

ParseError::ParseError(const std::string& file, long line, const std::string& what)
    : std::runtime_error(formatMessage(file, line, what)), file_(file), line_(line), reason_(what)
{
}

} // namespace qoio
