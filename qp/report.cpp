// The QP core's log: iteration table, summary, messages and timings.
#include "qp/report.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>

#include "qp/interior_point.h"
#include "qp/ip_core.h"
#include "qp/log_file.h"

namespace QoMathLA {
namespace qp {

std::atomic<int> logFileCounter{0};

// The sign of printLevel picks the destination: below zero a numbered file, above zero standard
// output. At zero both log and out stay null, so write returns without printing.
QpReport::QpReport(int printLevel) : level(printLevel)
{
    if (level < 0) {
        // fetch_add returns the count before the increment, so the first report gets number 1 and
        // writes doqp00000001.dat. The increment is atomic, so reports constructed on different
        // threads get different names. A number is used up even when the file then fails to open.
        const int number = logFileCounter.fetch_add(1) + 1;
        char name[32];
        std::snprintf(name, sizeof name, "doqp%8.8d.dat", number);
        fileName = name;
        log = openLogFile(name);  // null: the run goes on without a log
        out = log;
    } else if (level > 0) {
        out = stdout;
    }
    start = now();
}

// Here the sign of printLevel does not choose a destination, only which lines appear and in what
// form. A writer takes precedence over a name, and with neither of them out stays null even at a
// positive level, so nothing reaches standard output.
QpReport::QpReport(int printLevel, LogWriter writer_, void* context, const std::string& name)
    : level(printLevel), writer(writer_), writerContext(context)
{
    if (level != 0 && !writer && !name.empty()) {
        fileName = name;
        log = openLogFile(name.c_str());  // not through a link; null: no log
        // out is only an alias; log is the handle this object owns.
        out = log;
    }
    start = now();
}

QpReport::~QpReport()
{
    // Closes log and never out, because out may be stdout, which belongs to the process. Copying
    // is deleted in the class, so two reports cannot close the same handle.
    if (log) std::fclose(log);
}

// Single exit for all report text. A writer gets each call's text whole, in one piece; otherwise
// the text goes to out, which is null at level 0 or when no log could be opened.
void QpReport::write(const char* format, ...)
{
    if (writer) {
        if (level == 0) return;
        char text[512];
        va_list args;
        va_start(args, format);
        const int length = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        if (length < 0) return;
        // vsnprintf returns the length the full text needs, without its terminator. A length of
        // 511 therefore still fits the 512-byte buffer, while 512 means the text was cut and has
        // to be formatted again.
        if (static_cast<size_t>(length) < sizeof text) {
            writer(text, writerContext);
        } else {
            std::string longer(static_cast<size_t>(length) + 1, '\0');
            // The first vsnprintf has used up args, so the list must be started anew before the
            // second pass.
            va_start(args, format);
            std::vsnprintf(&longer[0], longer.size(), format, args);
            va_end(args);
            // Drops the extra character that made room for the terminator.
            longer.resize(static_cast<size_t>(length));
            writer(longer.c_str(), writerContext);
        }
        return;
    }
    if (!out) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(out, format, args);
    va_end(args);
}

// Prints nothing at levels -1, 0 and 1. tau is printed the same way whether or not settings is
// given; the other tolerances and the iteration limit come from settings, or from a
// default-constructed CoreSettings when it is null.
void QpReport::dataAnalysis(int n, int m, int meq, int nonzerosC, int nonzerosQ,
                            const CoreSettings* settings)
{
    if (level > -2 && level < 2) return;
    const CoreSettings defaults;
    const CoreSettings& s = settings ? *settings : defaults;
    write("Data Analysis\n");
    write("  tau                                 %18.11g\n", tau);
    write("  dualInfeasibilityTolDesired         %18.11g\n", s.dualInfeasibilityTolDesired);
    write("  primalInfeasibilityTolDesired       %18.11g\n", s.primalInfeasibilityTolDesired);
    write("  relativeMuTolDesired                %18.11g\n", s.relativeMuTolDesired);
    write("  dualInfeasibilityTolRequired        %18.11g\n", s.dualInfeasibilityTolRequired);
    write("  primalInfeasibilityTolRequired      %18.11g\n", s.primalInfeasibilityTolRequired);
    write("  relativeMuTolRequired               %18.11g\n", s.relativeMuTolRequired);
    write("  maxIterations                       %18d\n", s.maxIterations);
    write("  Number of Variables                 %18d\n", n);
    // The equality and inequality counts are split only at negative levels; positive levels print
    // the total m.
    if (level < 0) {
        write("  Number of Equality Contraints       %18d\n", meq);
        write("  Number of Inequality Constraints    %18d\n", m - meq);
    } else {
        write("  Number of Constraints               %18d\n", m);
    }
    write("  Number of Nonzeros in C             %18d\n", nonzerosC);
    write("  Number of Nonzeros in Q             %18d\n", nonzerosQ);
}

void QpReport::iterationLine(int k, double P, double D, double relMu, double pinf, double dinf)
{
    if (!active()) return;
    if (k == 0) {
        write("                                                                       Log10(             Relative           Relative           \n");
        write("Iteration    Primary             Dual               Relative             Primal -         Primal             Dual               \n");
        write("             Objective           Objective          Difference           Dual )           Infeasibility      Infeasibility      \n");
        write("---------    ---------           ---------          ----------         ------------       -------------      -------------      \n");
    }
    // The gap is divided by at least 1 and floored at 1e-30, so P equal to D gives a finite number
    // instead of log10(0). For P = 200 and D = 198 the column shows log10(2 / 200) = -2.
    const double logGap = std::log10(std::max(1e-30, std::fabs(P - D)) / std::max(std::fabs(P), 1.0));
    write("%3d  %18.11g  %18.11g  %18.11f  %18.11f  %18.11f  %18.11f\n", k, P, D, relMu, logGap,
          pinf, dinf);
    // Flushing after each line keeps the table on disk up to the current iteration if the process
    // dies. Only the log file is flushed, not stdout or a writer.
    if (log) std::fflush(log);
}

// Needs no active() test, since both thresholds exclude level 0. The two formats differ by one
// leading space.
void QpReport::stepLengths(double alphaP, double alphaD)
{
    if (level <= -3)
        write("    alpha_P, alpha_D  =   %18.11g  %18.11g\n", alphaP, alphaD);
    else if (level >= 5)
        write("     alpha_P, alpha_D  =   %18.11g  %18.11g\n", alphaP, alphaD);
}

// Reports the measures stored with the best iterate, which may come from an earlier iteration than
// the last.
void QpReport::summary(const QpBestIterate& best)
{
    if (!active()) return;
    write("\n\n");
    write("Relative Dual Infeasibility       %18.11g.\n", best.bestDinf);
    write("Relative Primal Infeasibility     %18.11g.\n", best.bestPinf);
    write("Relative Gap                      %18.11g.\n", best.bestRelMu);
    write("Primal Objective                  %18.11g.\n", best.bestP);
    write("Dual Objective                    %18.11g.\n\n", best.bestD);
}

void QpReport::requiredTolerancesMet()
{
    if (active()) write("All required tolerances achieved.\n");
}

// Codes without a branch, such as stopSmallGap, stopNoProgress and stopNaN, print nothing.
// Stagnation is reported only at positive levels, so a log at a negative level omits that line.
void QpReport::stopMessage(int stopCode)
{
    if (!active()) return;
    if (stopCode == stopBlowUp) write("Problem is infeasible or unbounded.\n");
    else if (stopCode == stopRatio) write("Solution is inaccurate.  Large feasibility to gap ratio.\n");
    else if (stopCode == stopStagnation && level > 0)
        write("Solution has converged to an inaccurate value.\n");
    else if (stopCode == stopPrimalInfeasible)
        write("Problem is infeasible: a certificate of primal infeasibility was found.\n");
    else if (stopCode == stopDualInfeasible)
        write("Problem appears unbounded: a certificate of dual infeasibility was found.\n");
    else if (stopCode == stopNonConvex)
        write("Problem is not convex: Q is not positive semidefinite.\n");
    else if (stopCode == stopObjectiveUnbounded)
        write("Problem appears unbounded: the objective fell below -1e15.\n");
    else if (stopCode == stopTimeLimit)
        write("Time limit met in interior point.\n");
}

// finalStatus calls this after any stop message, so one run can print both lines.
void QpReport::iterationLimit()
{
    if (active()) write("Max iterations met in interior point.\n");
}

void QpReport::converged()
{
    if (active()) write("Optimization successfully converged.\n");
}

void QpReport::timings()
{
    if (!active()) return;
    // The total runs from construction to this point and is read before any timing line is
    // written. The four times below are public fields that this class only prints; whoever runs
    // the solver has to fill them in.
    const double total = seconds(start, Clock::now());
    write("\nTotal elapsed time is %15.3f seconds.\n", total);
    write("\nTotal linear system of equations creation time:               %15.3f seconds.", creationTime);
    write("\nTotal linear system of equations symbolic factorization time: %15.3f seconds.", symbolicTime);
    write("\nTotal linear system of equations numeric factorization time:  %15.3f seconds.", numericTime);
    write("\nTotal linear system of equations solution time:               %15.3f seconds.\n", solutionTime);
    if (log) std::fflush(log);
}

} // namespace qp
} // namespace QoMathLA
