#pragma once
// Runs the tool on hostile inputs: files written into a fresh directory,
// optional limits on address space and file size, and standard output sent
// to a chosen path (a full device, a closed pipe).
#include "tool_runner.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace cli_test {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;  // the sanitizers reserve address space of their own
#else
constexpr bool kSanitized = false;
#endif

struct Limits {
    long addressSpaceMb = 0;      // 0: none (and none under the sanitizers)
    long fileSizeBytes = -1;      // -1: none
    std::string stdoutPath;       // empty: captured
};

// A case of a table: files to write, the arguments, the expected exit
// status and a text the error output must contain.
struct HostileCase {
    const char* what;
    std::map<std::string, std::string> files;
    std::vector<std::string> args;
    int status;
    const char* message;
    std::string input = "";
    Limits limits = {};
};

inline ToolRun runLimited(const std::vector<std::string>& args, const std::string& cwd, const std::string& input,
                          const Limits& limits)
{
    const std::string scratch = makeTempDir();
    const std::string inPath = scratch + "/stdin", outPath = scratch + "/stdout", errPath = scratch + "/stderr";
    writeFile(inPath, input);
    ToolRun run;
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(inPath.c_str(), O_RDONLY);
        const std::string target = limits.stdoutPath.empty() ? outPath : limits.stdoutPath;
        int out = open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (limits.addressSpaceMb > 0 && !kSanitized) {
            rlimit r{static_cast<rlim_t>(limits.addressSpaceMb) << 20, static_cast<rlim_t>(limits.addressSpaceMb) << 20};
            setrlimit(RLIMIT_AS, &r);
        }
        if (limits.fileSizeBytes >= 0) {
            rlimit r{static_cast<rlim_t>(limits.fileSizeBytes), static_cast<rlim_t>(limits.fileSizeBytes)};
            setrlimit(RLIMIT_FSIZE, &r);
            signal(SIGXFSZ, SIG_IGN);  // a write beyond the limit fails with EFBIG instead
        }
        if (!cwd.empty() && chdir(cwd.c_str()) != 0) _exit(126);
        std::vector<char*> argv;
        std::string tool = QOMATH_TOOL;
        argv.push_back(tool.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(tool.c_str(), argv.data());
        _exit(127);
    }
    int wstatus = 0;
    if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    if (limits.stdoutPath.empty()) run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

// Writes the case's files into a fresh directory and runs the tool there.
inline ToolRun runCase(const HostileCase& c, std::string* dirOut = nullptr)
{
    const std::string dir = makeTempDir();
    for (const auto& [name, text] : c.files) writeFile(dir + "/" + name, text);
    if (dirOut) *dirOut = dir;
    return runLimited(c.args, dir, c.input, c.limits);
}

} // namespace cli_test
