#pragma once
#include <string>
#include <string_view>
#include <vector>

// The files of examples/, compiled into the tool at build time.
namespace qomath_tool {

struct EmbeddedFile {
    const char* name;       // file name in examples/, e.g. "mpc_qp.qps"
    std::string_view text;  // its bytes, exactly as in the file
};

const std::vector<EmbeddedFile>& embeddedExamples();

// The text of the example called name; throws std::logic_error when the
// build embedded no such file.
std::string_view embeddedExample(const std::string& name);

} // namespace qomath_tool
