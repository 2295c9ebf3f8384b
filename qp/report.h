#pragma once
// The QP core's report: log destination, iteration table, summary,
// messages and timings, switched by printLevel p:
//   p < 0 log file doqpNNNNNNNN.dat, p > 0 standard output, p = 0 nothing;
//   |p| >= 2 data-analysis block; p <= -3 or p >= 5 step-length lines;
//   p <= -21 per-iteration dump files.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>

#include "containers/Matrix.h"

namespace QoMathLA {
namespace qp {

struct QpBestIterate;
struct CoreSettings;

// A caller's log destination: receives each piece of text as it is written.
using LogWriter = void (*)(const char* text, void* context);

// Process-wide counter behind the log-file names; 0 at load time and
// advanced (atomically) only by calls that open a log file.
extern std::atomic<int> logFileCounter;

class QpReport {
public:
    using Clock = std::chrono::steady_clock;

    // Opens the log file when printLevel < 0 (a file that cannot be created
    // drops the output) and starts the clock when printLevel != 0.
    explicit QpReport(int printLevel);
    // The report at printLevel written to `writer` (or, when it is null, to
    // the file fileName, created or truncated; nothing when that is empty
    // too). No numbered log file, no dumps: those belong to doqp's levels.
    QpReport(int printLevel, LogWriter writer, void* context, const std::string& fileName);
    // Closes the log file, on every way out of the core.
    ~QpReport();
    QpReport(const QpReport&) = delete;
    QpReport& operator=(const QpReport&) = delete;

    bool active() const { return level != 0; }
    bool dumping() const { return level <= -21 && !writer; }
    bool toFile() const { return level < 0; }
    // Name of the log file (empty when none was opened).
    const std::string& logFileName() const { return fileName; }

    // The limit and tolerances printed are doqp's constants, or those of
    // `settings` when given.
    void dataAnalysis(int n, int m, int meq, int nonzerosC, int nonzerosQ,
                      const CoreSettings* settings = nullptr);
    // One table line (the header lines first at k = 0); flushed in the file.
    void iterationLine(int k, double P, double D, double relMu, double pinf, double dinf);
    void stepLengths(double alphaP, double alphaD);
    void summary(const QpBestIterate& best);
    // Messages of the end-of-run decision.
    void requiredTolerancesMet();
    void stopMessage(int stopCode);
    void iterationLimit();
    void converged();
    // The five timing lines (the total clock stops here).
    void timings();
    // Lines of the caller's own (the QP object's presolve report).
    void text(const std::string& lines) { write("%s", lines.c_str()); }

    // Interval timers; no clock is read at printLevel 0.
    Clock::time_point now() const { return active() ? Clock::now() : Clock::time_point(); }
    static double seconds(Clock::time_point a, Clock::time_point b)
    {
        return std::chrono::duration<double>(b - a).count();
    }
    double creationTime = 0.0;
    double symbolicTime = 0.0;
    double numericTime = 0.0;
    double solutionTime = 0.0;

private:
    void write(const char* format, ...) __attribute__((format(printf, 2, 3)));

    int level;
    LogWriter writer = nullptr;
    void* writerContext = nullptr;
    std::FILE* log = nullptr;  // the log file, or null
    std::FILE* out = nullptr;  // where the report goes (log, stdout or null)
    std::string fileName;
    Clock::time_point start;
};

// The dump of one vector: a one-column matrix, width 10, precision 4.
void dumpVector(const Vector<double>& v, const char* fileName);

} // namespace qp

// Writes each row of A's current view on one line: every value in a field of
// `width` with `precision` significant digits (the %g rule), a tab between
// values. A file that cannot be opened is skipped silently.
void writeMatrixFile(const Matrix<double>& A, const std::string& fileName, int width,
                     int precision);

} // namespace QoMathLA
