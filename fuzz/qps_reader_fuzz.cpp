// QPS/MPS reader on arbitrary text, in all three format modes; an accepted
// model is also converted to the solver's form.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/qp_form.h"
#include "io/qps_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (qoio::MpsFormat format : {qoio::MpsFormat::Automatic, qoio::MpsFormat::Fixed, qoio::MpsFormat::Free}) {
        try {
            const qoio::QpModel model = qoio::parseQps(text, "fuzz", format);
            const qoio::QpForm form = qoio::toQpForm(model);
            (void)form;
        } catch (const qoio::ParseError&) {
        }
    }
    return 0;
}
