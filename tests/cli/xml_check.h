/*
 * One pass with a single cursor checks the text and gathers the summary as it goes. At each '<'
 * the characters after it choose between comment, declaration, end tag and start tag, and a stack
 * of open element names ties every end tag to its start. Character data and attribute values go
 * through one shared scanner. The summary is returned only once the whole input has passed, since
 * a fault throws on the spot.
 */
#pragma once
// A well-formedness check of XML as the tool writes it (an optional
// declaration, elements, attributes in quotes, text with the five predefined
// entities or numeric references, comments). Returns the root element's name
// and counts elements by name; any fault throws std::runtime_error.
#include <cctype>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli_test {

struct XmlSummary {
    std::string root;
    // A name that never occurs has no entry, so operator[] yields 0 for it; self-closing elements
    // count as well.
    std::map<std::string, int> elements;  // element name -> how many
};

inline XmlSummary checkXml(const std::string& s)
{
    XmlSummary out;
    std::vector<std::string> open;
    size_t p = 0;
    // Reads p by reference, so the offset is where the cursor stands at the call; it throws, so
    // the code after a call can rely on the tested condition.
    auto fail = [&](const std::string& what) { throw std::runtime_error("XML: " + what + " at offset " + std::to_string(p)); };
    auto isName = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || c == ':' || c == '.'; };
    // Stops on the stop character without consuming it, or at the end of input; the caller has to
    // tell the two apart.
    auto text = [&](char stop, bool inAttribute) {
        while (p < s.size() && s[p] != stop) {
            if (s[p] == '<') fail("'<' in text");
            if (s[p] == '&') {
                size_t semi = s.find(';', p);
                if (semi == std::string::npos) fail("unterminated entity");
                std::string e = s.substr(p + 1, semi - p - 1);
                bool numeric = e.size() > 1 && e[0] == '#';
                if (!numeric && e != "amp" && e != "lt" && e != "gt" && e != "quot" && e != "apos") fail("unknown entity " + e);
                // Moves to the ';' and the ++p below steps over it: for "&lt;" at offset 0, semi
                // is 3, e is "lt" and scanning resumes at 4.
                p = semi;
            }
            if (inAttribute && s[p] == '\n') {}
            ++p;
        }
    };
    bool seenRoot = false;
    while (p < s.size()) {
        if (s[p] != '<') {
            if (open.empty() && !std::isspace(static_cast<unsigned char>(s[p]))) fail("text outside the root");
            text('<', false);
            continue;
        }
        if (s.compare(p, 4, "<!--") == 0) {
            size_t end = s.find("-->", p);
            if (end == std::string::npos) fail("unterminated comment");
            p = end + 3;
            continue;
        }
        if (s.compare(p, 2, "<?") == 0) {
            size_t end = s.find("?>", p);
            if (end == std::string::npos) fail("unterminated declaration");
            p = end + 2;
            continue;
        }
        if (s.compare(p, 2, "</") == 0) {
            p += 2;
            size_t start = p;
            while (p < s.size() && isName(s[p])) ++p;
            std::string name = s.substr(start, p - start);
            while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p]))) ++p;
            if (p >= s.size() || s[p] != '>') fail("'>' expected");
            ++p;
            if (open.empty() || open.back() != name) fail("mismatched end tag " + name);
            open.pop_back();
            continue;
        }
        ++p;
        size_t start = p;
        while (p < s.size() && isName(s[p])) ++p;
        std::string name = s.substr(start, p - start);
        if (name.empty()) fail("element name expected");
        if (open.empty()) {
            if (seenRoot) fail("second root element");
            // Needed besides the stack, which is empty again after a root such as <a/>.
            seenRoot = true;
            out.root = name;
        }
        out.elements[name]++;
        for (;;) {
            while (p < s.size() && std::isspace(static_cast<unsigned char>(s[p]))) ++p;
            if (p >= s.size()) fail("unterminated tag");
            // Only this form pushes the name; "/>" has no end tag to pop it.
            if (s[p] == '>') { ++p; open.push_back(name); break; }
            if (s.compare(p, 2, "/>") == 0) { p += 2; break; }
            size_t a = p;
            while (p < s.size() && isName(s[p])) ++p;
            if (p == a) fail("attribute name expected");
            if (p >= s.size() || s[p] != '=') fail("'=' expected");
            ++p;
            if (p >= s.size() || (s[p] != '"' && s[p] != '\'')) fail("quoted attribute value expected");
            // The value ends at the same kind of quote that opened it, so the other kind may
            // appear inside.
            char q = s[p++];
            text(q, true);
            if (p >= s.size()) fail("unterminated attribute value");
            ++p;
        }
    }
    if (!open.empty()) fail("unclosed element " + open.back());
    // Empty input ends here, including what readFile returns for a file that does not exist.
    if (!seenRoot) fail("no root element");
    return out;
}

} // namespace cli_test
