// The branch-and-bound node log and the counter that names it.
#include "mip/NodeLog.h"

#include <cerrno>

#include "mip/IntegerProgram.h"
#include "qp/log_file.h"

namespace QoMathLA {

std::atomic<int> ipLogCounter{0};

std::string NodeLog::fileName(int counter)
{
    char name[32];
    std::snprintf(name, sizeof name, "ip%8.8d.dat", counter);
    return name;
}

NodeLog::NodeLog()
{
    const int number = ipLogCounter.fetch_add(1) + 1;
    file = openLogFile(fileName(number).c_str());  // null: the search runs without a log
    if (file) name = fileName(number);
}

NodeLog::NodeLog(const std::string& path)
{
    file = openLogFile(path.c_str());  // not through a link
    if (file) name = path;
}

NodeLog NodeLog::inFolder(const std::string& folder)
{
    NodeLog log{Closed{}};
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    // "x": created here or not at all, so that no earlier log is overwritten
    for (int attempt = 0; attempt < 1000000; ++attempt) {
        const std::string candidate = prefix + fileName(ipLogCounter.fetch_add(1) + 1);
        log.file = std::fopen(candidate.c_str(), "wx");
        if (log.file) {
            log.name = candidate;
            break;
        }
        if (errno != EEXIST) break;
    }
    return log;
}

void NodeLog::close()
{
    if (file) std::fclose(file);
    file = nullptr;
}

namespace {

void writeRow(std::FILE* f, const char* label, const Vector<double>& v)
{
    std::fputs(label, f);
    for (int i = 0; i < v.getSize(); ++i) std::fprintf(f, "%7.2f", v[i]);
    std::fputc('\n', f);
}

} // namespace

void NodeLog::writeNode(int status, double z, const Vector<double>& ub, const Vector<double>& x,
                        const Vector<double>& lb, const Vector<int>& kinds)
{
    if (!file) return;
    if (status < 1)
        std::fprintf(file, "\nFeasible: z = %15.8f\n", z);
    else
        std::fputs("\nInfeasible\n", file);
    writeRow(file, "xub ", ub);
    writeRow(file, "x   ", x);
    writeRow(file, "xlb ", lb);
    std::fputs("int ", file);
    for (int i = 0; i < kinds.getSize(); ++i) std::fprintf(file, "%7d", kinds[i]);
    std::fputc('\n', file);
}

void NodeLog::writeBranch(int k)
{
    if (file) std::fprintf(file, "Variable branched is %d\n", k + 1);
}

} // namespace QoMathLA
