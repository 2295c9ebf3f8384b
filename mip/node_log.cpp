// The branch-and-bound node log and the counter that names it.
#include "mip/NodeLog.h"

#include <cerrno>
#include <cstring>

#include "mip/IntegerProgram.h"
#include "mip/fixed_text.h"
#include "qp/log_file.h"

namespace QoMathLA {

// Writes the search as text, a block for each node and a line for each branching, and chooses the
// file that receives it. Numbered names draw on this one atomic counter, so logs opened at the
// same time in different threads get different numbers. writeNode hands each of its three vectors
// to a row writer of its own, which keeps the text of the node before and formats again only what
// changed. Without an open file, writeNode and writeBranch do nothing.
std::atomic<int> ipLogCounter{0};

std::string NodeLog::fileName(int counter)
{
    char name[32];
    // Padded with zeros to eight digits: 12 gives ip00000012.dat. Longer numbers still fit the
    // buffer.
    std::snprintf(name, sizeof name, "ip%8.8d.dat", counter);
    return name;
}

NodeLog::NodeLog()
{
    const int number = ipLogCounter.fetch_add(1) + 1;
    file = openLogFile(fileName(number).c_str());  // null: the search runs without a log
    // The name is set only once the file is open, so a failed open leaves no path to a file that
    // was not made.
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
        // Each attempt uses up a number, so names already taken in the folder are stepped over.
        const std::string candidate = prefix + fileName(ipLogCounter.fetch_add(1) + 1);
        log.file = std::fopen(candidate.c_str(), "wx");
        if (log.file) {
            log.name = candidate;
            break;
        }
        // Any other error, such as a missing folder, would meet the next number too, so the log
        // stays without a file.
        if (errno != EEXIST) break;
    }
    return log;
}

void NodeLog::close()
{
    if (file) std::fclose(file);
    file = nullptr;
}

void NodeLog::RowFields::write(std::FILE* f, const char* label, const Vector<double>& v)
{
    const int n = v.getSize();
    // Another vector length drops all kept fields; a length of 0 marks a field as not kept.
    if (static_cast<int>(bits.size()) != n) {
        bits.assign(static_cast<size_t>(n), 0);
        text.assign(static_cast<size_t>(n) * width, ' ');
        length.assign(static_cast<size_t>(n), 0);
    }
    line.assign(label);
    for (int i = 0; i < n; ++i) {
        const double value = v[i];
        std::uint64_t b;
        std::memcpy(&b, &value, sizeof b);
        char* kept = text.data() + static_cast<size_t>(i) * width;
        unsigned char& len = length[static_cast<size_t>(i)];
        // Bits are compared, not values: 0.0 and -0.0 are equal but print differently, and a NaN
        // would never equal itself.
        if (len == 0 || bits[static_cast<size_t>(i)] != b) {
            char field[352];  // the longest "%7.2f" of a double
            const int k = writeFixed(field, sizeof field, value, 7, 2);
            // A field too long for its slot goes straight to the line and is formatted again at
            // the next node.
            if (k < 1 || k > width) {
                len = 0;
                line.append(field);
                continue;
            }
            std::memcpy(kept, field, static_cast<size_t>(k));
            len = static_cast<unsigned char>(k);
            bits[static_cast<size_t>(i)] = b;
        }
        line.append(kept, len);
    }
    line.push_back('\n');
    std::fwrite(line.data(), 1, line.size(), f);
}

void NodeLog::writeNode(int status, double z, const Vector<double>& ub, const Vector<double>& x,
                        const Vector<double>& lb, const Vector<int>& kinds)
{
    if (!file) return;
    if (status < 1) {
        char line[400] = "\nFeasible: z = ";  // and "%15.8f\n" of z
        const int head = static_cast<int>(std::strlen(line));
        const int k = writeFixed(line + head, static_cast<int>(sizeof line) - head - 1, z, 15, 8);
        // writeFixed returns the full length even when it had to cut the text, so this test also
        // catches a cut field.
        if (k > 0 && head + k + 1 < static_cast<int>(sizeof line)) {
            line[head + k] = '\n';
            std::fwrite(line, 1, static_cast<size_t>(head + k + 1), file);
        } else {
            std::fprintf(file, "\nFeasible: z = %15.8f\n", z);
        }
    } else
        std::fputs("\nInfeasible\n", file);
    rows[0].write(file, "xub ", ub);
    rows[1].write(file, "x   ", x);
    rows[2].write(file, "xlb ", lb);
    const int n = kinds.getSize();
    // The row of kinds is built again only when a kind or their number changes.
    bool same = static_cast<int>(kindsKey.size()) == n;
    for (int i = 0; same && i < n; ++i) same = kindsKey[static_cast<size_t>(i)] == kinds[i];
    if (!same) {
        kindsKey.assign(static_cast<size_t>(n), 0);
        kindsText = "int ";
        char field[16];
        for (int i = 0; i < n; ++i) {
            kindsKey[static_cast<size_t>(i)] = kinds[i];
            std::snprintf(field, sizeof field, "%7d", kinds[i]);
            kindsText.append(field);
        }
        kindsText.push_back('\n');
    }
    std::fwrite(kindsText.data(), 1, kindsText.size(), file);
}

void NodeLog::writeBranch(int k)
{
    if (file) std::fprintf(file, "Variable branched is %d\n", k + 1);
}

} // namespace QoMathLA
