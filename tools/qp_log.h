#pragma once
#include <string>
#include <thread>
#include <vector>

// The QP solver's iteration log as the tool sees it: the solver prints its
// table to standard output, so the tool reroutes the process's standard
// output through a pipe while the solver runs, passes the text on as it
// comes (to standard output, to standard error, or nowhere) and keeps a copy
// from which the table is read back.
namespace qomath_tool {

// One line of the iteration table.
struct IterationRecord {
    int iteration = 0;
    double primalObjective = 0.0;
    double dualObjective = 0.0;
    double relativeGap = 0.0;      // relative duality gap of the iterate
    double log10Difference = 0.0;  // log10 of the relative primal - dual difference
    double primalInfeasibility = 0.0;
    double dualInfeasibility = 0.0;
};

// The table lines of a log text (other lines are skipped).
std::vector<IterationRecord> parseIterationTable(const std::string& log);

class OutputTee {
public:
    enum class PassOn { StandardOutput, StandardError, Nothing };

    // Starts rerouting; if the pipe cannot be made, output is left alone and
    // nothing is captured.
    explicit OutputTee(PassOn passOn);
    OutputTee(const OutputTee&) = delete;
    OutputTee& operator=(const OutputTee&) = delete;
    ~OutputTee();  // stop()

    // Restores standard output and returns everything captured.
    const std::string& stop();

private:
    void pump();

    PassOn passOn_;
    int savedOut_ = -1;
    int readEnd_ = -1;
    int target_ = -1;
    bool running_ = false;
    std::thread reader_;
    std::string captured_;
};

} // namespace qomath_tool
