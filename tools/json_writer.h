#pragma once
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// One JSON object built key by key and written in insertion order. Numbers
// are written with the fewest digits (15 to 17) that read back exactly; a NaN or
// infinite number, which JSON cannot hold, is written as null.
namespace qomath_tool {

std::string jsonString(std::string_view text);
std::string jsonNumber(double value);

class JsonObject {
public:
    JsonObject& add(const std::string& key, double value);
    JsonObject& add(const std::string& key, int value);
    JsonObject& add(const std::string& key, bool value);
    JsonObject& add(const std::string& key, const std::string& value);
    JsonObject& add(const std::string& key, const char* value);
    JsonObject& add(const std::string& key, const std::vector<double>& values);
    JsonObject& add(const std::string& key, const std::vector<std::string>& values);
    JsonObject& add(const std::string& key, const JsonObject& value);
    JsonObject& addRaw(const std::string& key, std::string json);

    // The object on one line per member, indented by `indent` spaces.
    std::string str(int indent = 0) const;

private:
    std::vector<std::pair<std::string, std::string>> members_;
};

} // namespace qomath_tool
