/*
 * Turns a JSON text into a tree of tagged nodes by recursive descent. parseJson sets up a parser
 * over the string, and parseDocument reads one value and accepts nothing but blanks after it. The
 * value reader chooses by the first character and calls itself for nested elements, and all steps
 * advance one shared position. An error leaves by exception with the offset reached, so no partial
 * tree is returned. The parser only refers to the text, which must outlive it, while the finished
 * tree owns its data.
 */
#pragma once
// A small, strict JSON reader for checking the tool's --json output: any
// syntax error (or trailing text) throws std::runtime_error.
#include <cctype>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace cli_test {

// The kind tells which field holds the value; the others keep their defaults.
struct Json {
    enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0.0;
    std::string text;
    std::vector<Json> items;
    std::map<std::string, Json> members;

    // Throws for a missing key or a node that is not an object, where the subscript of std::map
    // would insert an empty entry.
    const Json& operator[](const std::string& key) const
    {
        auto it = members.find(key);
        if (kind != Object || it == members.end()) throw std::runtime_error("no member " + key);
        return it->second;
    }
    bool has(const std::string& key) const { return kind == Object && members.count(key) != 0; }
    // Reads the number field of each element without looking at its kind, so an element that is
    // not a number contributes 0. A node without items gives an empty vector.
    std::vector<double> numbers() const
    {
        std::vector<double> v;
        for (const Json& j : items) v.push_back(j.number);
        return v;
    }
};

class JsonParser {
public:
    explicit JsonParser(const std::string& s) : s_(s) {}

    Json parseDocument()
    {
        Json v = value();
        blanks();
        if (p_ != s_.size()) fail("trailing text");
        return v;
    }

private:
    [[noreturn]] void fail(const std::string& what) const
    {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(p_));
    }
    void blanks()
    {
        while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
    }
    // Moves the position only on a full match, so the caller can try one word after another. What
    // follows the word is not examined: in "truex" the x is left for the caller to reject.
    bool literal(const char* word)
    {
        std::string w(word);
        if (s_.compare(p_, w.size(), w) != 0) return false;
        p_ += w.size();
        return true;
    }
    // Expects the position at the opening quote and leaves it just after the closing one.
    std::string str()
    {
        if (s_[p_] != '"') fail("string expected");
        ++p_;
        std::string out;
        // An escape is consumed as a pair in one pass, so an escaped quote never reaches this test
        // and does not end the string.
        while (p_ < s_.size() && s_[p_] != '"') {
            char c = s_[p_++];
            // Where char is signed, bytes from 0x80 up are negative and would count as control
            // characters without the cast. With it, UTF-8 text is copied byte by byte.
            if (static_cast<unsigned char>(c) < 0x20) fail("control character in string");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (p_ >= s_.size()) fail("bad escape");
            char e = s_[p_++];
            switch (e) {
            case '"': out += '"'; break;
            case '\\': out += '\\'; break;
            case '/': out += '/'; break;
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u':
                if (p_ + 4 > s_.size()) fail("bad \\u escape");
                out += static_cast<char>(std::strtol(s_.substr(p_, 4).c_str(), nullptr, 16));
                p_ += 4;
                break;
            default: fail("bad escape");
            }
        }
        if (p_ >= s_.size()) fail("unterminated string");
        ++p_;
        return out;
    }
    Json value()
    {
        blanks();
        if (p_ >= s_.size()) fail("value expected");
        Json v;
        char c = s_[p_];
        if (c == '{') {
            v.kind = Json::Object;
            ++p_;
            blanks();
            // At the end of the text, indexing a const std::string yields a null character, so
            // truncated input reaches a fail call. The empty object is handled here because the
            // loop insists on a key.
            if (s_[p_] == '}') return ++p_, v;
            for (;;) {
                blanks();
                std::string key = str();
                blanks();
                if (s_[p_++] != ':') fail("':' expected");
                // A repeated key overwrites the earlier value.
                v.members[key] = value();
                blanks();
                if (s_[p_] == ',') { ++p_; continue; }
                if (s_[p_] == '}') { ++p_; return v; }
                fail("',' or '}' expected");
            }
        }
        if (c == '[') {
            v.kind = Json::Array;
            ++p_;
            blanks();
            if (s_[p_] == ']') return ++p_, v;
            for (;;) {
                // After a comma another value is required: in [1,] the bracket falls through to
                // the number branch and fails with "digit expected".
                v.items.push_back(value());
                blanks();
                if (s_[p_] == ',') { ++p_; continue; }
                if (s_[p_] == ']') { ++p_; return v; }
                fail("',' or ']' expected");
            }
        }
        if (c == '"') {
            v.kind = Json::String;
            v.text = str();
            return v;
        }
        if (literal("true")) { v.kind = Json::Bool; v.boolean = true; return v; }
        if (literal("false")) { v.kind = Json::Bool; return v; }
        if (literal("null")) return v;
        // A number in JSON's grammar: -?(0|[1-9]d*)(.d+)?([eE][+-]?d+)?
        size_t start = p_;
        if (s_[p_] == '-') ++p_;
        auto digits = [&] {
            size_t d = p_;
            while (p_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[p_]))) ++p_;
            if (p_ == d) fail("digit expected");
        };
        // A leading zero stands alone: 012 is read as 0, and the caller then fails on the
        // remaining 12.
        if (p_ < s_.size() && s_[p_] == '0') ++p_;
        else digits();
        if (p_ < s_.size() && s_[p_] == '.') { ++p_; digits(); }
        if (p_ < s_.size() && (s_[p_] == 'e' || s_[p_] == 'E')) {
            ++p_;
            if (p_ < s_.size() && (s_[p_] == '+' || s_[p_] == '-')) ++p_;
            digits();
        }
        v.kind = Json::Number;
        // The syntax is checked first because strtod by itself would also accept forms such as inf
        // or hexadecimal.
        v.number = std::strtod(s_.substr(start, p_ - start).c_str(), nullptr);
        return v;
    }

    const std::string& s_;
    size_t p_ = 0;
};

inline Json parseJson(const std::string& s) { return JsonParser(s).parseDocument(); }

} // namespace cli_test
