#pragma once
#include "qp_log.h"

#include "io/qp_form.h"
#include "io/qp_model.h"

#include <string>
#include <vector>

// One QP from a file, solved by doqp and reported in the problem's own units.
namespace qomath_tool {

struct QpRunOptions {
    int printLevel = 1;             // handed to doqp
    OutputTee::PassOn logTo = OutputTee::PassOn::StandardOutput;
    bool wantTable = false;         // keep the iteration table (for a chart)
};

struct QpRunResult {
    int status = 0;                 // doqp's status
    int iterations = 0;
    double objective = 0.0;         // the model's objective at x, constant included
    double primalResidual = 0.0;    // largest violation of a row or bound of the model
    double dualResidual = 0.0;      // largest entry of Qx + c + A'y + z
    double seconds = 0.0;           // wall time of the doqp call
    bool addedEmptyRow = false;     // the model had no inequality: 0'x <= 1 was added
    int solverRows = 0;             // rows handed to doqp
    int solverEqualities = 0;
    std::vector<double> x;
    std::vector<double> rowMultipliers;    // y, one per model row
    std::vector<double> boundMultipliers;  // z, one per column
    std::vector<IterationRecord> table;    // when wantTable
    std::string logFile;            // the solver's log file, for a negative print level
};

QpRunResult runQp(const qoio::QpModel& model, const QpRunOptions& options);

// The meaning of a doqp status, in a few words.
const char* qpStatusMeaning(int status);
inline bool qpStatusUsable(int status) { return status < 1; }

} // namespace qomath_tool
