#pragma once
// Runs the built qomath binary and collects its exit status and output.
#include <fcntl.h>
#include <ftw.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace cli_test {

struct ToolRun {
    int status = -1;  // exit status; -1 when the tool did not exit normally
    std::string out;
    std::string err;
};

inline std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void writeFile(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// The directories made by makeTempDir, removed with their contents when
// the test program ends.
class TempDirs {
public:
    ~TempDirs()
    {
        for (const std::string& d : dirs)
            nftw(d.c_str(), [](const char* path, const struct stat*, int, struct FTW*) { return remove(path); }, 16,
                 FTW_DEPTH | FTW_PHYS);
    }
    std::vector<std::string> dirs;
};

// A fresh, empty directory under the system's temporary directory.
inline std::string makeTempDir()
{
    static TempDirs made;
    char name[] = "/tmp/qomath-cli-XXXXXX";
    if (!mkdtemp(name)) return "/tmp";
    made.dirs.push_back(name);
    return name;
}

// Runs the tool with args in directory cwd (the current one when empty),
// feeding it `input` on standard input.
inline ToolRun runTool(const std::vector<std::string>& args, const std::string& cwd = "",
                       const std::string& input = "")
{
    static const std::string scratch = makeTempDir();
    const std::string inPath = scratch + "/stdin", outPath = scratch + "/stdout", errPath = scratch + "/stderr";
    writeFile(inPath, input);
    ToolRun run;
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(inPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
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
    run.out = readFile(outPath);
    run.err = readFile(errPath);
    return run;
}

inline std::string example(const std::string& name)
{
    return std::string(QOMATH_SOURCE_DIR) + "/examples/" + name;
}

// Number of lines of text.
inline int lineCount(const std::string& text)
{
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

} // namespace cli_test
