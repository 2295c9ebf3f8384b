#include "json_writer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace qomath_tool {

std::string jsonString(std::string_view text)
{
    std::string out = "\"";
    for (char ch : text) {
        unsigned char u = static_cast<unsigned char>(ch);
        switch (ch) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (u < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof buffer, "\\u%04x", u);
                out += buffer;
            } else {
                out += ch;  // bytes of UTF-8 sequences pass through unchanged
            }
        }
    }
    out += '"';
    return out;
}

std::string jsonNumber(double value)
{
    if (!std::isfinite(value)) return "null";
    if (value == 0.0) return "0";  // also for -0.0
    // The shortest of 15, 16 and 17 significant digits that reads back exactly.
    char buffer[32];
    for (int digits = 15; digits <= 17; ++digits) {
        std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
        if (std::strtod(buffer, nullptr) == value) break;
    }
    return buffer;
}

JsonObject& JsonObject::addRaw(const std::string& key, std::string json)
{
    members_.emplace_back(key, std::move(json));
    return *this;
}

JsonObject& JsonObject::add(const std::string& key, double value) { return addRaw(key, jsonNumber(value)); }
JsonObject& JsonObject::add(const std::string& key, int value) { return addRaw(key, std::to_string(value)); }
JsonObject& JsonObject::add(const std::string& key, bool value) { return addRaw(key, value ? "true" : "false"); }
JsonObject& JsonObject::add(const std::string& key, const std::string& value) { return addRaw(key, jsonString(value)); }
JsonObject& JsonObject::add(const std::string& key, const char* value) { return addRaw(key, jsonString(value)); }

JsonObject& JsonObject::add(const std::string& key, const std::vector<double>& values)
{
    std::string json = "[";
    for (size_t i = 0; i < values.size(); ++i) json += (i ? ", " : "") + jsonNumber(values[i]);
    return addRaw(key, json + "]");
}

JsonObject& JsonObject::add(const std::string& key, const std::vector<std::string>& values)
{
    std::string json = "[";
    for (size_t i = 0; i < values.size(); ++i) json += (i ? ", " : "") + jsonString(values[i]);
    return addRaw(key, json + "]");
}

JsonObject& JsonObject::add(const std::string& key, const JsonObject& value)
{
    return addRaw(key, value.str(2));
}

std::string JsonObject::str(int indent) const
{
    const std::string inner(static_cast<size_t>(indent) + 2, ' ');
    std::string out = "{";
    for (size_t i = 0; i < members_.size(); ++i) {
        out += (i ? ",\n" : "\n") + inner + jsonString(members_[i].first) + ": " + members_[i].second;
    }
    out += members_.empty() ? "}" : "\n" + std::string(static_cast<size_t>(indent), ' ') + "}";
    return out;
}

} // namespace qomath_tool
