/*
 * Supplies the text layer under the readers: loading input under a size limit, cutting it into
 * lines and tokens, converting numbers and quoting text for messages. readPath checks what the
 * path refers to and then leaves the reading to readAll, which enforces the limit for every kind
 * of stream. The splitting functions return views into their argument, so the caller must keep
 * that text alive as long as the pieces are used.
 */
#include "io/text_input.h"
#include "io/parse_error.h"

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <sstream>

#include <sys/stat.h>

namespace qoio {

namespace {

std::atomic<unsigned long long> g_inputLimit{kDefaultInputLimit};

std::string tooLarge()
{
    // The shift turns bytes into units of 2^20, so the default limit prints as 2048 MB.
    return "more input than the readers take (" + std::to_string(inputLimit() >> 20) + " MB; see --max-input-size)";
}

} // namespace

void setInputLimit(unsigned long long bytes) { g_inputLimit = bytes; }

unsigned long long inputLimit() { return g_inputLimit; }

std::string readAll(std::istream& in, const std::string& name)
{
    // Read once, so a limit changed during the read does not affect this call.
    const unsigned long long limit = inputLimit();
    std::string text;
    char buffer[1 << 16];
    while (in) {
        in.read(buffer, sizeof buffer);
        // The last read usually comes up short and sets the fail state, so gcount decides how much
        // to append before the loop tests the stream again.
        text.append(buffer, static_cast<size_t>(in.gcount()));
        if (text.size() > limit) throw ParseError(name, 0, tooLarge());
    }
    if (in.bad()) {
        const int error = errno;
        throw ParseError(name, 0, std::string("read error") + (error ? std::string(" (") + std::strerror(error) + ")" : ""));
    }
    return text;
}

std::string readPath(const std::string& path)
{
    if (path == "-") return readAll(std::cin, "<stdin>");
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        throw ParseError(path, 0, std::string("cannot open file (") + std::strerror(errno) + ")");
    if (S_ISDIR(st.st_mode)) throw ParseError(path, 0, "is a directory, not a file");
    // Only a regular file has a size worth testing up front. Pipes and devices, or a file that
    // grows after this check, are caught by the count in readAll.
    if (S_ISREG(st.st_mode) && static_cast<unsigned long long>(st.st_size) > inputLimit())
        throw ParseError(path, 0, tooLarge());
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ParseError(path, 0, std::string("cannot open file (") + std::strerror(errno) + ")");
    // Clears errors left by earlier calls, so that readAll does not report a stale reason if the
    // read fails.
    errno = 0;
    return readAll(in, path);
}

std::vector<std::string_view> splitLines(std::string_view text)
{
    std::vector<std::string_view> lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        // Takes "\r\n" as one line end. Empty lines are kept, which lets callers derive line
        // numbers from the index.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

static bool isBlank(char ch) { return ch == ' ' || ch == '\t'; }

std::vector<std::string_view> splitBlanks(std::string_view line)
{
    std::vector<std::string_view> tokens;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) ++i;
        size_t start = i;
        while (i < line.size() && !isBlank(line[i])) ++i;
        if (i > start) tokens.push_back(line.substr(start, i - start));
    }
    return tokens;
}

std::string_view trim(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

static bool equalsNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only a is folded, so b must be given in lower case.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

bool parseNumber(std::string_view s, double& value)
{
    s = trim(s);
    bool negative = false;
    // The sign is taken off by hand because from_chars does not accept a leading '+'.
    if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
        negative = s[0] == '-';
        s.remove_prefix(1);
    }
    if (s.empty() || s[0] == '+' || s[0] == '-') return false;
    if (equalsNoCase(s, "inf") || equalsNoCase(s, "infinity")) {
        value = negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
        return true;
    }
    // from_chars would take "nan" and "inf" spellings; only digits and '.' may start a number here
    if (!((s[0] >= '0' && s[0] <= '9') || s[0] == '.')) return false;
    double v = 0.0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // values beyond the double range are refused rather than silently rounded to 0 or inf
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    // value is written only on success, so a caller's default survives a failed parse.
    value = negative ? -v : v;
    return true;
}

bool parseInteger(std::string_view s, long long& value)
{
    s = trim(s);
    if (!s.empty() && s[0] == '+') s.remove_prefix(1);
    if (s.empty() || s[0] == '+') return false;
    // Here value can change even when the result is false: "12x" stores 12 and is then rejected
    // for the trailing text.
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    return ec == std::errc() && end == s.data() + s.size();
}

std::string quoted(std::string_view s)
{
    const size_t limit = 40;
    std::string out = "'";
    for (size_t i = 0; i < s.size() && i < limit; ++i) {
        // Without the unsigned cast, bytes above 127 would be negative where char is signed and
        // would be shown as '?'.
        unsigned char ch = static_cast<unsigned char>(s[i]);
        out += (ch < 32 || ch == 127) ? '?' : static_cast<char>(ch);
    }
    if (s.size() > limit) out += "...";
    out += "'";
    return out;
}

} // namespace qoio
