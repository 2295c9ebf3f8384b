// Matrix Market reader on arbitrary text; accepted entries must lie inside
// the stated dimensions.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "io/matrix_market.h"

// Parses arbitrary bytes as Matrix Market text and aborts when an accepted result breaks its own
// dimensions, in either the dense or the triplet form. A ParseError counts as a normal refusal.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const qoio::MatrixMarket mm = qoio::parseMatrixMarket(text, "fuzz");
        if (mm.isArray) {
            if (mm.dense.size() != static_cast<size_t>(mm.rows) * static_cast<size_t>(mm.cols)) std::abort();
        } else {
            // Expanded indices are 0-based, so an entry with row equal to mm.rows already fails.
            const qoio::Triplets all = mm.expanded();
            for (size_t k = 0; k < all.size(); ++k)
                if (all.row[k] < 0 || all.row[k] >= mm.rows || all.col[k] < 0 || all.col[k] >= mm.cols)
                    std::abort();
        }
    } catch (const qoio::ParseError&) {
    }
    return 0;
}
