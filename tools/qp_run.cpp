#include "qp_run.h"

#include "QoMathNumerics.h"
#include "qp/QoQuadraticProgram.h"
#include "output_file.h"
#include "tool_error.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>

using namespace QoMathLA;

namespace qomath_tool {

namespace {

SparseMatrix<double> toSparse(const qoio::CsrMatrix& m)
{
    return SparseMatrix<double>::fromCompressedRows(m.rows, m.cols, m.rowStart.data(), m.colIndex.data(),
                                                    m.value.data());
}

// Residuals of the converted problem, which has the model's units: rows
// C w = d / C w <= d, and the stationarity Q w + c + C' lambda = 0.
void residuals(const qoio::QpForm& f, const std::vector<double>& w, const std::vector<double>& lambda,
               double& primal, double& dual)
{
    primal = 0.0;
    std::vector<double> g(f.c);
    for (int i = 0; i < f.Q.rows; ++i)
        for (int p = f.Q.rowStart[static_cast<size_t>(i)]; p < f.Q.rowStart[static_cast<size_t>(i) + 1]; ++p)
            g[static_cast<size_t>(i)] += f.Q.value[static_cast<size_t>(p)] * w[static_cast<size_t>(f.Q.colIndex[static_cast<size_t>(p)])];
    for (int i = 0; i < f.C.rows; ++i) {
        double ax = 0.0;
        for (int p = f.C.rowStart[static_cast<size_t>(i)]; p < f.C.rowStart[static_cast<size_t>(i) + 1]; ++p) {
            const size_t j = static_cast<size_t>(f.C.colIndex[static_cast<size_t>(p)]);
            ax += f.C.value[static_cast<size_t>(p)] * w[j];
            g[j] += f.C.value[static_cast<size_t>(p)] * lambda[static_cast<size_t>(i)];
        }
        double r = ax - f.d[static_cast<size_t>(i)];
        primal = std::max(primal, i < f.numEqualities ? std::fabs(r) : std::max(r, 0.0));
        if (std::isnan(r)) primal = NAN;
    }
    dual = 0.0;
    for (double v : g) dual = std::isnan(v) ? NAN : std::max(dual, std::fabs(v));
}

} // namespace

const char* qpStatusMeaning(int status)
{
    switch (status) {
    case 0: return "converged: every desired tolerance met";
    case -1: return "usable: the required tolerances are met, not every desired one";
    case 1: return "the iteration limit was reached";
    case 2: return "ended without meeting the required tolerances";
    default: return "unknown status";
    }
}

QpRunResult runQp(const qoio::QpModel& model, const QpRunOptions& options)
{
    QpRunResult out;
    qoio::QpForm form = qoio::toQpForm(model);
    qoio::QpForm solverForm = form;
    if (model.numCols() == 0) throw UsageError("the problem has no columns");
    if (solverForm.C.rows == solverForm.numEqualities) {
        // doqp needs an inequality row; 0'w <= 1 holds everywhere.
        solverForm.C.rows += 1;
        solverForm.C.rowStart.push_back(solverForm.C.rowStart.back());
        solverForm.d.push_back(1.0);
        out.addedEmptyRow = true;
    }
    if (solverForm.C.colIndex.empty()) {
        // The solver's sparse matrices need a stored entry: an explicit zero
        // at (0, 0) changes no row.
        solverForm.C.colIndex.push_back(0);
        solverForm.C.value.push_back(0.0);
        for (size_t k = 1; k < solverForm.C.rowStart.size(); ++k) solverForm.C.rowStart[k] = 1;
    }
    out.solverRows = solverForm.C.rows;
    out.solverEqualities = solverForm.numEqualities;

    SparseMatrix<double> Q = toSparse(solverForm.Q), C = toSparse(solverForm.C);
    Vector<double> c(static_cast<int>(solverForm.c.size()), solverForm.c.data());
    Vector<double> d(static_cast<int>(solverForm.d.size()), solverForm.d.data());
    Vector<double> x, lambda;
    const int numEqualities = solverForm.numEqualities;
    int iterations = 0, status = 0;

    // With a chart wanted and a positive print level, the table is read from
    // standard output on its way through; with a negative level from the log
    // file; with level 0 the solver prints at level 1 into the capture only.
    int printLevel = options.printLevel;
    OutputTee::PassOn passOn = options.logTo;
    if (options.wantTable && printLevel == 0) {
        printLevel = 1;
        passOn = OutputTee::PassOn::Nothing;
    }
    const bool capture = printLevel > 0 && (options.wantTable || passOn != OutputTee::PassOn::StandardOutput);

    auto start = std::chrono::steady_clock::now();
    {
        std::unique_ptr<OutputTee> tee;
        if (capture) tee = std::make_unique<OutputTee>(passOn);
        QoQuadraticProgram::doqp(Q, c, C, d, x, lambda, numEqualities, printLevel, iterations, status);
        if (tee && options.wantTable) out.table = parseIterationTable(tee->stop());
    }
    out.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (printLevel < 0) {
        // The tool makes one solve per process: the solver's first log file.
        out.logFile = "doqp00000001.dat";
        if (!isRegularFile(out.logFile)) {
            std::cerr << "qomath: warning: " << logNotWritten(out.logFile) << "\n";
            out.logFile.clear();
        }
        if (options.wantTable) {
            std::ifstream in(out.logFile);
            std::ostringstream text;
            text << in.rdbuf();
            out.table = parseIterationTable(text.str());
        }
    }

    out.status = status;
    out.iterations = iterations;
    out.x.resize(static_cast<size_t>(x.getSize()));
    for (int i = 0; i < x.getSize(); ++i) out.x[static_cast<size_t>(i)] = x[i];
    std::vector<double> lam(static_cast<size_t>(lambda.getSize()));
    for (int i = 0; i < lambda.getSize(); ++i) lam[static_cast<size_t>(i)] = lambda[i];
    lam.resize(static_cast<size_t>(form.C.rows));  // the added row's multiplier is not the model's

    out.objective = qoio::evaluateObjective(model, out.x);
    residuals(form, out.x, lam, out.primalResidual, out.dualResidual);
    qoio::modelMultipliers(form, lam, model.numRows(), model.numCols(), out.rowMultipliers, out.boundMultipliers);
    return out;
}

} // namespace qomath_tool
