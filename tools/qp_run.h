#pragma once
#include "qp_log.h"

#include "io/qp_model.h"
#include "qp/QpSolver.h"

#include <limits>
#include <string>
#include <vector>

// One QP from a file, solved by the library's QpSolver and reported in the
// problem's own units. Rows keep both their sides and columns their bounds:
// the solver takes them as they are.
namespace qomath_tool {

struct QpRunOptions {
    int printLevel = 1;             // 0 silent; > 0 the solver's log; < 0 the log into logFileName
    bool logToStandardError = false;  // the log on standard error instead of standard output
    std::string logFileName = "doqp00000001.dat";
    bool wantTable = false;         // keep the iteration table (for a chart)
    int maxIterations = 2000;
    double timeLimit = std::numeric_limits<double>::infinity();
    bool presolve = true;           // the solver's presolve (QpSettings::presolve)
};

struct QpRunResult {
    QoMathLA::QpStatus solverStatus = QoMathLA::QpStatus::numericalFailure;
    int status = 0;                 // doqp's numbering: 0 optimal, -1 usable, 1 iteration limit, 2 otherwise
    int iterations = 0;
    double objective = 0.0;         // the model's objective at x, constant included
    double primalResidual = 0.0;    // largest violation of a row or bound of the model
    double dualResidual = 0.0;      // largest entry of Qx + c + A'y + z
    double seconds = 0.0;           // wall time of setup and solve
    int solverRows = 0;             // inequality sides and equalities of the model as the solver reads it
    int solverEqualities = 0;
    QoMathLA::QpPresolveInfo presolve;  // what the presolve did (ran = false when off)
    std::vector<double> x;
    std::vector<double> rowMultipliers;    // y, one per model row
    std::vector<double> boundMultipliers;  // z, one per column
    std::vector<double> certificateY, certificateZ, certificateX;  // see QpResult
    std::vector<IterationRecord> table;    // when wantTable
    std::string logFile;            // the solver's log file, for a negative print level
};

// Throws std::invalid_argument for a model the solver refuses (a limit or
// an equality beyond 1e20 on the required side, a non-convex objective).
QpRunResult runQp(const qoio::QpModel& model, const QpRunOptions& options);

// The meaning of a doqp-numbered status, in a few words.
const char* qpStatusMeaning(int status);
// The meaning of the solver's status, in a few words.
const char* qpStatusMeaning(QoMathLA::QpStatus status);
inline bool qpStatusUsable(int status) { return status < 1; }

} // namespace qomath_tool
