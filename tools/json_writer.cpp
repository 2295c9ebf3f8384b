/*
 * Builds a JSON object in memory and turns it into text on request. The add overloads assign under
 * their key, so adding a key again replaces its value, and they return the object for chaining.
 * Nested objects are stored as copies, and text passes through one dump helper, which fixes how
 * strings are encoded.
 */
#include "json_writer.h"

#include <cmath>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace qomath_tool {

using Json = nlohmann::ordered_json;

namespace {

// Non-finite numbers become null (nlohmann-json writes them so as well;
// said here because JSON has no other choice).
Json number(double value)
{
    return std::isfinite(value) ? Json(value) : Json(nullptr);
}

// The replace handler matters: the library's default throws on invalid UTF-8. The false leaves
// non-ASCII characters unescaped, and an indent of -1 puts everything on one line.
std::string dump(const Json& j, int indent)
{
    return j.dump(indent, ' ', false, Json::error_handler_t::replace);
}

} // namespace

// Starts as an object because a default Json is null, and an empty JsonObject would then be
// written as null instead of {}.
struct JsonObject::Members {
    Json object = Json::object();
};

JsonObject::JsonObject() : members_(new Members) {}
JsonObject::JsonObject(const JsonObject& other) : members_(new Members(*other.members_)) {}
// The declared copy operations suppress implicit moves, so members_ is never null and can be
// dereferenced on both sides.
JsonObject& JsonObject::operator=(const JsonObject& other)
{
    *members_ = *other.members_;
    return *this;
}
// Defined here because unique_ptr can delete Members only where the type is complete.
JsonObject::~JsonObject() = default;

std::string jsonString(std::string_view text)
{
    return dump(Json(std::string(text)), -1);
}

std::string jsonNumber(double value)
{
    return dump(number(value), -1);
}

JsonObject& JsonObject::add(const std::string& key, double value)
{
    members_->object[key] = number(value);
    return *this;
}

JsonObject& JsonObject::add(const std::string& key, int value)
{
    members_->object[key] = value;
    return *this;
}

JsonObject& JsonObject::add(const std::string& key, bool value)
{
    members_->object[key] = value;
    return *this;
}

JsonObject& JsonObject::add(const std::string& key, const std::string& value)
{
    members_->object[key] = value;
    return *this;
}

// Without this overload a string literal would pick the bool one, as pointer to bool is a standard
// conversion and beats the one to std::string. A null pointer is stored as an empty string.
JsonObject& JsonObject::add(const std::string& key, const char* value)
{
    members_->object[key] = std::string(value ? value : "");
    return *this;
}

JsonObject& JsonObject::add(const std::string& key, const std::vector<double>& values)
{
    Json list = Json::array();
    for (double v : values) list.push_back(number(v));
    members_->object[key] = std::move(list);
    return *this;
}

JsonObject& JsonObject::add(const std::string& key, const std::vector<int>& values)
{
    members_->object[key] = values;
    return *this;
}

JsonObject& JsonObject::add(const std::string& key, const std::vector<std::string>& values)
{
    members_->object[key] = values;
    return *this;
}

JsonObject& JsonObject::add(const std::string& key, const JsonObject& value)
{
    members_->object[key] = value.members_->object;
    return *this;
}

JsonObject& JsonObject::add(const std::string& key, const std::vector<JsonObject>& values)
{
    Json list = Json::array();
    for (const JsonObject& v : values) list.push_back(v.members_->object);
    members_->object[key] = std::move(list);
    return *this;
}

JsonObject& JsonObject::addRaw(const std::string& key, std::string json)
{
    try {
        // The right side is evaluated first (C++17), so a failed parse does not leave the key
        // behind.
        members_->object[key] = Json::parse(json);
    } catch (const Json::exception& e) {
        throw std::invalid_argument(std::string("not a JSON text: ") + e.what());
    }
    return *this;
}

std::string JsonObject::str(int indent) const
{
    std::string text = dump(members_->object, 2);
    if (indent <= 0) return text;
    const std::string pad(static_cast<size_t>(indent), ' ');
    // Line breaks inside strings are escaped in the dump, so each newline found here is layout and
    // the padding cannot alter a value.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1))
        text.insert(at + 1, pad);
    return text;
}

} // namespace qomath_tool
