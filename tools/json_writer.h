#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One JSON object built key by key and written in insertion order, through
// nlohmann-json. Numbers read back exactly; a NaN or infinite number, which
// JSON cannot hold, is written as null. Text that is not valid UTF-8 (a name
// read from a file with a stray byte) has each bad byte replaced by U+FFFD,
// so the output is valid JSON for every input.
namespace qomath_tool {

std::string jsonString(std::string_view text);
std::string jsonNumber(double value);

class JsonObject {
public:
    JsonObject();
    JsonObject(const JsonObject& other);
    JsonObject& operator=(const JsonObject& other);
    ~JsonObject();

    JsonObject& add(const std::string& key, double value);
    JsonObject& add(const std::string& key, int value);
    JsonObject& add(const std::string& key, bool value);
    JsonObject& add(const std::string& key, const std::string& value);
    JsonObject& add(const std::string& key, const char* value);
    JsonObject& add(const std::string& key, const std::vector<double>& values);
    JsonObject& add(const std::string& key, const std::vector<int>& values);
    JsonObject& add(const std::string& key, const std::vector<std::string>& values);
    JsonObject& add(const std::string& key, const JsonObject& value);
    JsonObject& add(const std::string& key, const std::vector<JsonObject>& values);
    // `json` must be a JSON text (e.g. another object's str()); throws
    // std::invalid_argument otherwise.
    JsonObject& addRaw(const std::string& key, std::string json);

    // The object, two spaces a level, every line after the first indented
    // by `indent` more spaces.
    std::string str(int indent = 0) const;

private:
    struct Members;
    std::unique_ptr<Members> members_;
};

} // namespace qomath_tool
