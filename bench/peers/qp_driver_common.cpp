/*
 * Loads a QPS problem as both model and converted form, stores solutions as plain text and prints
 * a solver's result as one JSON line.
 */
#include "qp_driver_common.h"

#include "io/qps_reader.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace qobench {

ConvertedProblem loadProblem(const std::string& qpsPath)
{
    ConvertedProblem p;
    p.model = qoio::readQpsFile(qpsPath);
    p.form = qoio::toQpForm(p.model);
    return p;
}

void writeSolution(const std::string& path, const std::vector<double>& x)
{
    FILE* f = std::fopen(path.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + path);
    // Seventeen significant digits bring a double back unchanged when it is read again.
    for (double v : x) std::fprintf(f, "%.17g\n", v);
    std::fclose(f);
}

std::vector<double> readSolution(const std::string& path)
{
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    // An empty file gives an empty vector; checking the length is left to the caller, as qp_check
    // does.
    std::vector<double> x;
    double v;
    while (in >> v) x.push_back(v);
    return x;
}

void printResult(const std::string& status, double seconds, int iterations)
{
    std::printf("{\"status\": \"%s\", \"seconds\": %.9g, \"iterations\": %d}\n", status.c_str(), seconds,
                iterations);
}

} // namespace qobench
