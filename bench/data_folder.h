#pragma once
// The folder of the public data sets that the benchmarks read (the whole
// Maros-Meszaros set in <folder>/maros-meszaros): `--data DIR` on the
// command line, else the environment variable QOMATH_SHARED_DATA_DIR, else
// the folder configured at build time (../shared/data beside the checkout).
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace bench_data {

inline std::string& folder()
{
    static std::string dir = [] {
        const char* env = std::getenv("QOMATH_SHARED_DATA_DIR");
        return std::string(env && *env ? env : QOMATH_DEFAULT_DATA_DIR);
    }();
    return dir;
}

// Takes `--data DIR` (or `--data=DIR`) out of argv, so that the rest can go
// to Google Benchmark.
inline void takeDataArgument(int& argc, char** argv)
{
    int out = 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--data") && i + 1 < argc) {
            folder() = argv[++i];
        } else if (!std::strncmp(argv[i], "--data=", 7)) {
            folder() = argv[i] + 7;
        } else {
            argv[out++] = argv[i];
        }
    }
    argc = out;
    argv[argc] = nullptr;
}

// <folder>/maros-meszaros; when it is missing, says so and how to give it,
// and ends the program with status 2.
inline std::string marosMeszaros()
{
    const std::string dir = folder() + "/maros-meszaros";
    struct stat s;
    if (stat((dir + "/00README.QP").c_str(), &s) != 0) {
        std::fprintf(stderr,
                     "The Maros-Meszaros set is missing: no %s/00README.QP.\n"
                     "Give the folder that holds maros-meszaros/ with --data DIR or in the\n"
                     "environment variable QOMATH_SHARED_DATA_DIR.\n",
                     dir.c_str());
        std::exit(2);
    }
    return dir;
}

} // namespace bench_data
