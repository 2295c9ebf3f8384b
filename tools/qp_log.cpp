#include "qp_log.h"

#include "io/text_input.h"

#include <cstdio>
#include <iostream>

#include <unistd.h>

namespace qomath_tool {

std::vector<IterationRecord> parseIterationTable(const std::string& log)
{
    std::vector<IterationRecord> table;
    for (std::string_view view : qoio::splitLines(log)) {
        std::string line(view);
        IterationRecord r;
        int used = 0;
        // "%3d  %18.11g  %18.11g  %18.11f  %18.11f  %18.11f  %18.11f": seven numbers and nothing else.
        if (std::sscanf(line.c_str(), "%d %lf %lf %lf %lf %lf %lf %n", &r.iteration, &r.primalObjective,
                        &r.dualObjective, &r.relativeGap, &r.log10Difference, &r.primalInfeasibility,
                        &r.dualInfeasibility, &used) == 7 &&
            static_cast<size_t>(used) == line.size())
            table.push_back(r);
    }
    return table;
}

OutputTee::OutputTee(PassOn passOn) : passOn_(passOn)
{
    std::cout.flush();
    std::fflush(stdout);
    int fds[2];
    if (pipe(fds) != 0) return;
    savedOut_ = dup(STDOUT_FILENO);
    if (savedOut_ < 0 || dup2(fds[1], STDOUT_FILENO) < 0) {
        close(fds[0]);
        close(fds[1]);
        if (savedOut_ >= 0) close(savedOut_);
        savedOut_ = -1;
        return;
    }
    close(fds[1]);  // standard output is now the only write end
    readEnd_ = fds[0];
    target_ = passOn == PassOn::StandardOutput ? savedOut_ : passOn == PassOn::StandardError ? STDERR_FILENO : -1;
    running_ = true;
    reader_ = std::thread([this] { pump(); });
}

OutputTee::~OutputTee() { stop(); }

void OutputTee::pump()
{
    char buffer[4096];
    for (;;) {
        ssize_t got = read(readEnd_, buffer, sizeof buffer);
        if (got <= 0) break;
        captured_.append(buffer, static_cast<size_t>(got));
        for (ssize_t done = 0; target_ >= 0 && done < got;) {
            ssize_t put = write(target_, buffer + done, static_cast<size_t>(got - done));
            if (put <= 0) break;
            done += put;
        }
    }
}

const std::string& OutputTee::stop()
{
    if (!running_) return captured_;
    std::cout.flush();
    std::fflush(stdout);
    dup2(savedOut_, STDOUT_FILENO);  // closes the pipe's write end: the reader sees the end
    reader_.join();
    close(readEnd_);
    close(savedOut_);
    running_ = false;
    return captured_;
}

} // namespace qomath_tool
