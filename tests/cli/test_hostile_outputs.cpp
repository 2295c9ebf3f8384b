// Output paths on hostile targets: devices and FIFOs are written, not
// replaced; links are followed on purpose; an output that is an input is
// refused; modes are kept; a failed write of standard output is an error;
// a planted log name is reported; temporaries go on every ending signal.
#include "hostile_runner.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

using namespace cli_test;

namespace {

std::vector<std::string> namesIn(const std::string& dir)
{
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.') names.push_back(e->d_name);
        closedir(d);
    }
    return names;
}

bool anyTemporary(const std::string& dir)
{
    for (const std::string& n : namesIn(dir))
        if (n.find(".tmp-") != std::string::npos) return true;
    return false;
}

mode_t modeOf(const std::string& path, bool follow = true)
{
    struct stat st;
    if ((follow ? stat(path.c_str(), &st) : lstat(path.c_str(), &st)) != 0) return 0;
    return st.st_mode;
}

const std::string kSystem = readFile(example("system.mtx"));

} // namespace

TEST(HostileOutputs, DevicesFifosLinksAndInputs)
{
    // A device is written in place.
    ToolRun null = runTool({"linsolve", example("system.mtx"), "-o", "/dev/null"});
    EXPECT_EQ(null.status, 0) << null.err;
    EXPECT_TRUE(S_ISCHR(modeOf("/dev/null"))) << "expected /dev/null to stay a character device";

    // A FIFO is written in place, to its reader.
    const std::string dir = makeTempDir();
    const std::string fifo = dir + "/out.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    std::string received;
    std::thread reader([&] { received = readFile(fifo); });
    ToolRun toFifo = runTool({"linsolve", example("system.mtx"), "-o", fifo});
    reader.join();
    EXPECT_EQ(toFifo.status, 0) << toFifo.err;
    EXPECT_TRUE(S_ISFIFO(modeOf(fifo))) << "expected the FIFO to stay a FIFO";
    EXPECT_EQ(received.rfind("%%MatrixMarket", 0), 0u) << received;

    // A link is followed: its target is replaced, keeps its mode, and the link stays.
    writeFile(dir + "/target.mtx", "old\n");
    ASSERT_EQ(chmod((dir + "/target.mtx").c_str(), 0640), 0);
    ASSERT_EQ(symlink("target.mtx", (dir + "/link.mtx").c_str()), 0);
    ToolRun viaLink = runTool({"linsolve", example("system.mtx"), "-o", "link.mtx"}, dir);
    EXPECT_EQ(viaLink.status, 0) << viaLink.err;
    EXPECT_TRUE(S_ISLNK(modeOf(dir + "/link.mtx", false))) << "expected the link to stay a link";
    EXPECT_EQ(readFile(dir + "/target.mtx").rfind("%%MatrixMarket", 0), 0u);
    EXPECT_EQ(modeOf(dir + "/target.mtx") & 07777, 0640u) << "expected the replaced file to keep its mode";
    EXPECT_FALSE(anyTemporary(dir));

    // Refused before any work: an output that is an input (also through a
    // link), and a link to nothing.
    writeFile(dir + "/a.mtx", kSystem);
    ASSERT_EQ(symlink("a.mtx", (dir + "/alias.mtx").c_str()), 0);
    ASSERT_EQ(symlink("missing.mtx", (dir + "/dangling.mtx").c_str()), 0);
    writeFile(dir + "/p.mps", readFile(example("small_miqp.mps")));
    const std::vector<HostileCase> refused = {
        {"output is the matrix", {}, {"linsolve", dir + "/a.mtx", "-o", dir + "/a.mtx"}, 2, "is the same file as the input"},
        {"output links to the matrix", {}, {"linsolve", dir + "/a.mtx", "-o", dir + "/alias.mtx"}, 2,
         "is the same file as the input"},
        {"solution is the problem file", {}, {"miqp", dir + "/p.mps", "--solution", dir + "/p.mps"}, 2,
         "is the same file as the input"},
        {"a link to nothing", {}, {"linsolve", dir + "/a.mtx", "-o", dir + "/dangling.mtx"}, 2,
         "is a symbolic link to a file that does not exist"},
    };
    for (const HostileCase& c : refused) {
        const ToolRun r = runCase(c);
        EXPECT_EQ(r.status, c.status) << c.what << "\n" << r.err;
        EXPECT_NE(r.err.find(c.message), std::string::npos) << c.what << ": expected '" << c.message << "' in\n" << r.err;
    }
    EXPECT_EQ(readFile(dir + "/a.mtx"), kSystem) << "expected the input to be untouched";
    EXPECT_EQ(readFile(dir + "/p.mps"), readFile(example("small_miqp.mps")));
    EXPECT_FALSE(anyTemporary(dir));
}

// Standard output that cannot take the result: a full device, a file-size
// limit. Every command ends non-zero and says so.
TEST(HostileOutputs, FailedStandardOutputIsAnError)
{
    const std::vector<std::vector<std::string>> commands = {
        {"linsolve", example("system.mtx")},
        {"miqp", example("small_miqp.mps")},
        {"miqp", example("small_miqp.mps"), "--json"},
        {"qp", example("mpc_qp.qps")},
        {"analyze", example("gains_6x6.csv"), "--size", "2", "--threshold", "1"},
    };
    const std::string dir = makeTempDir();
    for (const std::vector<std::string>& args : commands) {
        const ToolRun full = runLimited(args, dir, "", Limits{0, -1, "/dev/full"});
        EXPECT_NE(full.status, 0) << args[0] << " > /dev/full: expected a non-zero exit\n" << full.err;
        EXPECT_NE(full.err.find("standard output"), std::string::npos) << args[0] << ": " << full.err;

        const ToolRun limited = runLimited(args, dir, "", Limits{0, 64, dir + "/capped.txt"});
        EXPECT_NE(limited.status, 0) << args[0] << " under a 64-byte file limit: expected a non-zero exit\n"
                                     << limited.err;
    }
}

// A link planted under the first node log's name: the victim is untouched
// and the log goes to the next free name, which the tool reports.
TEST(HostileOutputs, PlantedLogNameIsReported)
{
    for (const bool hard : {false, true}) {
        const std::string dir = makeTempDir();
        writeFile(dir + "/victim.txt", "keep\n");
        const std::string log = dir + "/ip00000001.dat";
        ASSERT_EQ(hard ? link((dir + "/victim.txt").c_str(), log.c_str()) : symlink("victim.txt", log.c_str()), 0);
        ToolRun r = runTool({"miqp", example("small_miqp.mps")}, dir);
        const char* kind = hard ? "hard link" : "symbolic link";
        EXPECT_EQ(r.status, 0) << kind << ": " << r.err;
        EXPECT_EQ(readFile(dir + "/victim.txt"), "keep\n") << kind;
        EXPECT_EQ(r.out.find("Node log             ip00000001.dat"), std::string::npos) << kind << ": " << r.out;
        const size_t at = r.out.find("Node log             ip");
        ASSERT_NE(at, std::string::npos) << kind << ": " << r.out;
        const std::string name = r.out.substr(at + 21, 14);
        struct stat st;
        ASSERT_EQ(lstat((dir + "/" + name).c_str(), &st), 0) << kind << ": " << name;
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1) << kind << ": " << name << " is not a file of its own";
    }
}

// The temporary beside an output file is removed by every signal that ends
// the tool; here the tool waits for standard input that never ends.
TEST(HostileOutputs, TemporaryRemovedOnEndingSignals)
{
    for (int sig : {SIGINT, SIGTERM, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM}) {
        const std::string dir = makeTempDir();
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        pid_t pid = fork();
        if (pid == 0) {
            dup2(fds[0], 0);
            close(fds[1]);
            rlimit none{0, 0};
            setrlimit(RLIMIT_CORE, &none);
            if (chdir(dir.c_str()) != 0) _exit(126);
            std::string tool = QOMATH_TOOL;
            std::vector<std::string> args{tool, "linsolve", "-", "-o", "x.mtx"};
            std::vector<char*> argv;
            for (std::string& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(tool.c_str(), argv.data());
            _exit(127);
        }
        close(fds[0]);
        bool made = false;
        for (int k = 0; k < 500 && !made; ++k) {
            made = anyTemporary(dir);
            if (!made) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_TRUE(made) << "expected the temporary output file to appear";
        kill(pid, sig);
        int status = 0;
        waitpid(pid, &status, 0);
        close(fds[1]);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig;
        EXPECT_FALSE(anyTemporary(dir)) << "signal " << sig << ": expected the temporary to be removed";
    }
}
