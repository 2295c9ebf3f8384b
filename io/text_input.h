#pragma once
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

// Helpers shared by the readers: whole-stream input, line splitting,
// locale-independent number parsing and safe quoting of offending text.
namespace qoio {

// The most bytes a reader takes from one input; more (an endless pipe,
// /dev/zero) is refused with a ParseError naming the input. 2 GiB unless set.
constexpr unsigned long long kDefaultInputLimit = 2ULL << 30;
void setInputLimit(unsigned long long bytes);
unsigned long long inputLimit();

// Reads the whole stream; throws ParseError naming `name` when reading fails
// or the stream holds more than inputLimit() bytes.
std::string readAll(std::istream& in, const std::string& name);

// Reads a file, or standard input when path is "-". A directory, a file that
// cannot be opened and a file larger than the limit are refused by name.
std::string readPath(const std::string& path);

// Splits text into lines without their end-of-line characters ("\n", "\r\n"
// or a lone "\r"); a final line without a terminator is kept.
std::vector<std::string_view> splitLines(std::string_view text);

// Splits on blanks and tabs.
std::vector<std::string_view> splitBlanks(std::string_view line);

std::string_view trim(std::string_view s);

// Parses the whole of s (surrounding blanks allowed) as a decimal number;
// accepts a leading '+', "inf" and "infinity" (any case, signed), rejects
// "nan", hexadecimal and trailing text. Does not depend on the C locale.
bool parseNumber(std::string_view s, double& value);

// Parses a whole decimal integer (optional sign) that fits a long long.
bool parseInteger(std::string_view s, long long& value);

// The text quoted for a message: at most 40 characters, control characters
// shown as '?', so that a binary file cannot garble the report.
std::string quoted(std::string_view s);

} // namespace qoio
