/*
 * Feeds cut-off and randomly altered copies of good inputs to the QPS, CSV and Matrix Market
 * parsers. Each test gives damage() a text and a lambda that parses it. ParseError is the one
 * exception swallowed there, so another kind leaves the helper and fails the test.
 */
#include "io/csv_reader.h"
#include "io/matrix_market.h"
#include "io/qps_reader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>
#include <sstream>

namespace {

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every prefix and many random corruptions of a good file either read or
// throw ParseError: nothing else escapes, nothing reads out of bounds (the
// sanitizer builds run this too).
void damage(const std::string& good, const std::function<void(const std::string&)>& read)
{
    // The step caps the number of prefixes near 400: a text of 1000 characters is cut every 3, one
    // under 400 at every length.
    for (size_t n = 0; n < good.size(); n += 1 + good.size() / 400) {
        try {
            read(good.substr(0, n));
        } catch (const qoio::ParseError&) {
        }
    }
    // The fixed seed repeats the same corruptions on each run.
    std::mt19937 rng(12345);
    const char alphabet[] = " \t\n\r-+.eE0123456789'*%,;\"xNLGEUPFR";
    for (int trial = 0; trial < 400; ++trial) {
        std::string text = good;
        // Positions may repeat, so a trial changes at most three characters. The modulus needs a
        // non-empty text, and the -1 keeps the terminating NUL out of the draw.
        for (int k = 0; k < 3; ++k)
            text[rng() % text.size()] = alphabet[rng() % (sizeof alphabet - 1)];
        try {
            read(text);
        } catch (const qoio::ParseError&) {
        }
    }
}

} // namespace

TEST(DamagedFiles, QpsNeverCrashes)
{
    std::string good = fileText(std::string(QOMATH_SOURCE_DIR) + "/examples/small_miqp.mps");
    // fileText returns an empty string when the file cannot be opened.
    ASSERT_FALSE(good.empty());
    for (qoio::MpsFormat f : {qoio::MpsFormat::Automatic, qoio::MpsFormat::Fixed})
        damage(good, [f](const std::string& t) { qoio::parseQps(t, "d.mps", f); });
    std::string matrix = "NAME q\nROWS\n N o\n E e\nCOLUMNS\n x o 1 e 1\n y e 1\nRHS\n r e 1\nQMATRIX\n x x 1\n x y 2\n y x 2\nENDATA\n";
    damage(matrix, [](const std::string& t) { qoio::parseQps(t, "d.qps"); });
}

TEST(DamagedFiles, CsvAndMatrixMarketNeverCrash)
{
    damage(fileText(std::string(QOMATH_SOURCE_DIR) + "/examples/gains_6x6.csv"),
           [](const std::string& t) { qoio::parseCsv(t, "d.csv"); });
    damage(fileText(std::string(QOMATH_SOURCE_DIR) + "/examples/system.mtx"),
           [](const std::string& t) { qoio::parseMatrixMarket(t, "d.mtx"); });
    damage(fileText(std::string(QOMATH_SOURCE_DIR) + "/examples/rhs.mtx"),
           [](const std::string& t) { qoio::parseMatrixMarket(t, "d.mtx"); });
}
