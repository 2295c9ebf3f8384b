// qomath: the library's solvers and the gain-matrix analysis run on files.
#include "commands.h"
#include "tool_error.h"

#include "QoMathNumerics.h"
#include "io/parse_error.h"
#include "io/text_input.h"

#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <vector>

using namespace qomath_tool;

namespace {

// Flushes standard output first, so that text already written there comes before the message when
// both streams share a terminal. The status is handed back unchanged, which lets a handler in main
// report and return in one statement.
int fail(int status, const std::string& message)
{
    std::cout.flush();
    std::cerr << "qomath: " << message << std::endl;
    return status;
}

// A result is only delivered when standard output took all of it (a full
// disk, a file-size limit, a closed terminal).
int finishStandardOutput(int status)
{
    std::cout.flush();
    // Cleared after the stream flush, so a number found below comes from the fflush. If only an
    // earlier write failed, ferror or the state of std::cout still shows it, errno stays 0 and the
    // message leaves out the reason.
    errno = 0;
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
        const int error = errno;
        std::cerr << "qomath: writing standard output failed" << (error ? std::string(" (") + std::strerror(error) + ")" : "")
                  << "; the output is incomplete" << std::endl;
        // A lost output turns a usable result into kExitNoResult; a status that already told of a
        // failure is kept.
        return status == kExitUsable ? kExitNoResult : status;
    }
    return status;
}

} // namespace

int main(int argc, char** argv)
{
    CLI::App app{"qomath: quadratic and mixed-integer programs from MPS/QPS files, gain-matrix\n"
                 "screening from CSV and sparse linear systems from Matrix Market files.\n"
                 "Without a subcommand it runs the built-in demonstration.",
                 "qomath"};
    app.set_version_flag("--version", std::string("qomath ") + QOMATH_VERSION_TEXT);
    app.footer("Exit status: 0 a usable result, 1 the solver ended without one, 2 bad usage or bad input.");
    // The shift turns megabytes into bytes: 3 becomes 3145728. The range check stops at 2^24 MB,
    // so the largest product is 2^44 and cannot overflow 64 bits.
    app.add_option_function<unsigned long long>(
           "--max-input-size", [](unsigned long long mb) { qoio::setInputLimit(mb << 20); },
           "largest input file the readers take, in MB (default " +
               std::to_string(qoio::kDefaultInputLimit >> 20) + "); give it before the subcommand")
        ->type_name("MB")
        ->check(CLI::Range(1ULL, 1ULL << 24));
    app.require_subcommand(0, 1);
    // A subcommand does not pass options it does not know up to the main app, which is why
    // --max-input-size has to stand before it.
    app.fallthrough(false);

    std::vector<Command> commands;
    commands.push_back(addQpCommand(app));
    commands.push_back(addMiqpCommand(app));
    commands.push_back(addAnalyzeCommand(app));
    commands.push_back(addLinsolveCommand(app));
    commands.push_back(addDemoCommand(app));

    try {
        // CLI11 reports help and version requests as exceptions derived from ParseError, so their
        // handlers must come before the general one; otherwise asking for help would end as bad
        // input.
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // Once a subcommand has been recognised the hint names it, so a bad option of qp points to
        // 'qomath qp --help'.
        std::string hint = app.get_subcommands().empty()
                               ? std::string("; see 'qomath --help'")
                               : "; see 'qomath " + app.get_subcommands().front()->get_name() + " --help'";
        return fail(kExitBadInput, e.what() + hint);
    }

    // What the messages of an unexpected failure name: the subcommand and its input.
    std::string where = "qomath";
    for (const Command& command : commands)
        if (command.app->parsed()) {
            where = command.app->get_name();
            // The first positional option that received a value is taken as the input: 'qomath qp
            // model.qps' gives "qp on model.qps".
            for (const CLI::Option* option : command.app->get_options())
                if (option->get_positional() && !option->results().empty()) {
                    where += " on " + option->results().front();
                    break;
                }
        }
    try {
        int status = kExitUsable;
        // Set by the first command run, so the loop for the demonstration does nothing after a
        // subcommand has run.
        bool ran = false;
        for (const Command& command : commands)
            if (!ran && command.app->parsed()) {
                status = command.run();
                ran = true;
            }
        // No subcommand: the demonstration.
        for (const Command& command : commands)
            if (!ran && command.app->get_name() == "demo") {
                status = command.run();
                ran = true;
            }
        return finishStandardOutput(status);
    } catch (const qoio::ParseError& e) {
        return fail(kExitBadInput, e.what());
    } catch (const UsageError& e) {
        return fail(kExitBadInput, e.what());
    } catch (const NoResult& e) {
        return fail(kExitNoResult, e.what());
    } catch (const QoMathLA::xmsg& e) {
        return fail(kExitNoResult, where + ": library error " + std::to_string(e.code) + " in " + e.message);
    } catch (const std::bad_alloc&) {
        return fail(kExitNoResult, where + ": not enough memory for the problem (the solver's storage could not be "
                                           "allocated)");
    } catch (const std::exception& e) {
        // Has to follow the more specific handlers, since std::bad_alloc is a std::exception too
        // and would lose its own message here.
        return fail(kExitNoResult, where + ": " + e.what());
    } catch (int code) {
        // A thrown int is no std::exception; without this handler it would leave main and
        // terminate the program.
        return fail(kExitNoResult, where + ": the library refused the problem (integer code " + std::to_string(code) +
                                       ": a structural failure such as a singular or empty system)");
    }
}
