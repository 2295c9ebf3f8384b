/*
 * Finds an example by a linear, case-sensitive scan; the returned view refers to the table's own
 * text.
 */
#include "embedded_examples.h"

#include <stdexcept>

namespace qomath_tool {

std::string_view embeddedExample(const std::string& name)
{
    for (const EmbeddedFile& file : embeddedExamples())
        if (name == file.name) return file.text;
    throw std::logic_error("no embedded example " + name);
}

} // namespace qomath_tool
