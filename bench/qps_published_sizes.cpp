// The QPS reader on the whole Maros-Meszaros set: every file reads, and its
// sizes are those of the set's published table (the unit tests check the
// same on the few problems kept in tests/data).
//
//   bench_qps_published_sizes [--data DIR]
//
// Prints one line per difference and ends with status 1 when there is any.
#include "bench/data_folder.h"
#include "io/qps_reader.h"
#include "support/qps_published.h"

#include <cstdio>
#include <exception>
#include <string>

int main(int argc, char** argv)
{
    bench_data::takeDataArgument(argc, argv);
    const std::string dir = bench_data::marosMeszaros();
    const auto table = qps_published::table(dir);
    const auto files = qps_published::files(dir);
    int bad = 0;
    for (const std::string& file : files) {
        const auto row = table.find(qps_published::key(file));
        if (row == table.end()) {
            std::printf("%s: no row in the published table\n", file.c_str());
            ++bad;
            continue;
        }
        try {
            const qoio::QpModel model = qoio::readQpsFile(dir + "/" + file);
            for (const std::string& d : qps_published::sizeMismatches(model, row->second)) {
                std::printf("%s: %s\n", file.c_str(), d.c_str());
                ++bad;
            }
        } catch (const std::exception& e) {
            std::printf("%s: does not read: %s\n", file.c_str(), e.what());
            ++bad;
        }
    }
    std::printf("%zu problems of %s checked against the published table: %d differences\n", files.size(),
                dir.c_str(), bad);
    return bad == 0 ? 0 : 1;
}
