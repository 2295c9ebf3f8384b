// Every input kept in fuzz/regressions/<target>/ (each once crashed or
// tripped a sanitizer) and the example files, replayed through the fuzz
// targets' own entry points; the targets abort on any undocumented outcome.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#define LLVMFuzzerTestOneInput qpsReaderInput
#include "../../fuzz/qps_reader_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput csvReaderInput
#include "../../fuzz/csv_reader_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput matrixMarketInput
#include "../../fuzz/matrix_market_fuzz.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput smallProblemInput
#include "../../fuzz/small_problem_fuzz.cpp"
#undef LLVMFuzzerTestOneInput

namespace {

namespace fs = std::filesystem;
using Target = int (*)(const uint8_t*, size_t);

// Runs the target on every regular file of dir (a missing dir holds none)
// and on the named extra files; returns how many inputs it ran.
int replay(Target target, const fs::path& dir, const std::vector<fs::path>& extra = {})
{
    std::vector<fs::path> files = extra;
    if (fs::is_directory(dir))
        for (const auto& e : fs::directory_iterator(dir))
            if (e.is_regular_file()) files.push_back(e.path());
    for (const fs::path& f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        SCOPED_TRACE(f.string());
        target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
    return static_cast<int>(files.size());
}

const fs::path kSource = QOMATH_SOURCE_DIR;
const fs::path kRegressions = kSource / "fuzz" / "regressions";
const fs::path kExamples = kSource / "examples";

TEST(FuzzRegressions, ReadersReplayTheirInputs)
{
    EXPECT_GE(replay(qpsReaderInput, kRegressions / "qps_reader_fuzz",
                     {kExamples / "mpc_qp.qps", kExamples / "small_miqp.mps"}),
              2);
    EXPECT_GE(replay(csvReaderInput, kRegressions / "csv_reader_fuzz", {kExamples / "gains_6x6.csv"}), 1);
    EXPECT_GE(replay(matrixMarketInput, kRegressions / "matrix_market_fuzz",
                     {kExamples / "system.mtx", kExamples / "rhs.mtx"}),
              2);
}

TEST(FuzzRegressions, SmallProblemsReplayTheirInputs)
{
    EXPECT_GE(replay(smallProblemInput, kRegressions / "small_problem_fuzz"), 1);
}

}  // namespace
