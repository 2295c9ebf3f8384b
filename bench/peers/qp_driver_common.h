#pragma once
#include "model/qp_form.h"
#include "io/qp_model.h"

#include <string>
#include <vector>

// What every QP driver shares: the problem read and converted the same way
// for each solver, and one line of results on standard output.
namespace qobench {

struct ConvertedProblem {
    qoio::QpModel model;
    qoio::QpForm form;
};

ConvertedProblem loadProblem(const std::string& qpsPath);

// Writes x, one value per line with full precision.
void writeSolution(const std::string& path, const std::vector<double>& x);
std::vector<double> readSolution(const std::string& path);

// {"status": ..., "seconds": ..., "iterations": ...} on standard output.
void printResult(const std::string& status, double seconds, int iterations);

} // namespace qobench
