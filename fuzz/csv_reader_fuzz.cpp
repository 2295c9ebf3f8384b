// CSV gain-matrix reader on arbitrary text; every accepted cell is read back.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "io/csv_reader.h"

// Parses arbitrary bytes as CSV and aborts when an accepted matrix contradicts itself: wrong value
// count, a non-empty name list of the wrong length, or a cell that is not finite. A ParseError
// counts as a normal refusal.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const qoio::CsvMatrix m = qoio::parseCsv(text, "fuzz");
        // Widening each factor first keeps the product out of int arithmetic.
        if (m.values.size() != static_cast<size_t>(m.rows) * static_cast<size_t>(m.cols)) std::abort();
        if (!m.rowNames.empty() && m.rowNames.size() != static_cast<size_t>(m.rows)) std::abort();
        if (!m.colNames.empty() && m.colNames.size() != static_cast<size_t>(m.cols)) std::abort();
        for (int j = 0; j < m.cols; ++j)
            for (int i = 0; i < m.rows; ++i)
                if (!std::isfinite(m(i, j))) std::abort();
    } catch (const qoio::ParseError&) {
    }
    return 0;
}
