#pragma once
#include <functional>
#include <string>

namespace CLI {
class App;
}

// The subcommands of qomath. Each add*Command registers its subcommand, with
// its options, on the application and returns it together with the function
// that runs it once the command line has been parsed. run returns the exit
// status (tool_error.h) or throws.
namespace qomath_tool {

struct Command {
    CLI::App* app = nullptr;
    std::function<int()> run;
};

Command addQpCommand(CLI::App& app);
Command addMiqpCommand(CLI::App& app);
Command addAnalyzeCommand(CLI::App& app);
Command addLinsolveCommand(CLI::App& app);
Command addDemoCommand(CLI::App& app);
Command addBatchCommand(CLI::App& app);

// Parses the command line and runs the command; returns the exit status.
// A failure is reported on standard error, or, when `failure` is given,
// only stored there (and --help and --version print nothing).
int runTool(int argc, char** argv, std::string* failure = nullptr);

} // namespace qomath_tool
