// The logs and dump files of fixed names in the working directory: a
// symbolic link, a hard link or a FIFO planted under such a name is never
// written through; the solve goes on without that file.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "mip/mip_test_support.h"
#include "qp/qp_problems.h"
#include "qp/report.h"

using namespace QoMathLA;

namespace {

const char kVictimText[] = "must stay as it is\n";

void writeText(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string nextName(const char* prefix, int number)
{
    char name[40];
    std::snprintf(name, sizeof name, "%s%8.8d.dat", prefix, number);
    return name;
}

// Plants a symbolic link, a hard link or a FIFO under name; the victim
// file holds kVictimText.
void plant(const std::string& kind, const std::string& name)
{
    writeText("victim.txt", kVictimText);
    int made = 0;
    if (kind == "symbolic link") made = symlink("victim.txt", name.c_str());
    if (kind == "hard link") made = link("victim.txt", name.c_str());
    if (kind == "fifo") made = mkfifo(name.c_str(), 0644);
    ASSERT_EQ(made, 0) << "could not plant a " << kind << " as " << name;
}

class FixedNameLogs : public mipt::ScratchDirTest {};

TEST_F(FixedNameLogs, NodeLogAndQpLogAreNotWrittenThroughPlantedNames)
{
    for (const std::string kind : {"symbolic link", "hard link", "fifo"}) {
        // The branch and bound's node log.
        plant(kind, nextName("ip", ipLogCounter.load() + 1));
        // min x^2 - 2.8 x over integers 0..3: x = 1.
        IntegerProgram program = mipt::program(mipt::mat(1, 1, {2.0}), mipt::vec({-2.8}), mipt::vec({3.0}),
                                               mipt::vec({0.0}), Matrix<double>(), Vector<double>(), mipt::kinds({1}));
        int nodes = 0;
        const Vector<double> x(program.solve(nodes));
        ASSERT_EQ(x.getSize(), 1) << kind;
        EXPECT_EQ(x[0], 1.0) << kind << ": expected the search to run without its log";
        EXPECT_EQ(readText("victim.txt"), kVictimText) << kind << ": the node log wrote through the " << kind;

        // The QP log and, below print level -20, the dump files.
        const std::string log = nextName("doqp", qp::logFileCounter.load() + 1);
        std::remove("victim.txt");
        plant(kind, log);
        for (const char* dump : {"affine_rhs.txt", "var_w.txt", "var_lam.txt"}) {
            std::remove(dump);
            int made = 0;
            if (kind == "symbolic link") made = symlink("victim.txt", dump);
            if (kind == "hard link") made = link("victim.txt", dump);
            ASSERT_EQ(made, 0) << dump;
        }
        const DenseQp problem = randomQp(6, 1, 4, 6, 0.5, 3);
        SparseQp s(problem);
        Vector<double> w, lambda;
        int iterations = 0, status = 0;
        const int printLevel = -21;
        QoQuadraticProgram::doqp(s.Q, s.c, s.C, s.d, w, lambda, problem.meq, printLevel, iterations, status);
        EXPECT_EQ(status, 0) << kind << ": expected the solve to converge without its log";
        EXPECT_EQ(readText("victim.txt"), kVictimText) << kind << ": the QP log or a dump wrote through the "
                                                             << kind;
        struct stat st;
        ASSERT_EQ(lstat("corrector_sol.txt", &st), 0) << "expected the dumps of unplanted names to be written";
        for (const char* name : {"victim.txt", "affine_rhs.txt", "var_w.txt", "var_lam.txt", "corrector_sol.txt"})
            std::remove(name);
        std::remove(log.c_str());
        std::remove(nextName("ip", ipLogCounter.load()).c_str());
    }
}

} // namespace
