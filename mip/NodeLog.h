#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "containers/Vector.h"

namespace QoMathLA {

// The node log of one branch-and-bound search: a text file in the working
// directory named from the next value of ipLogCounter. A log that cannot be
// opened stays closed and every write is skipped; the file is closed on
// every way out of the search (destructor).
class NodeLog {
public:
    NodeLog();
    // No log at all.
    struct Closed {};
    explicit NodeLog(Closed) {}
    // The file `path`.
    explicit NodeLog(const std::string& path);
    // The first ipNNNNNNNN.dat in `folder` that does not exist yet, from the
    // next value of ipLogCounter on, created exclusively.
    static NodeLog inFolder(const std::string& folder);
    NodeLog(NodeLog&& other) noexcept
        : file(other.file), name(std::move(other.name)), rows(std::move(other.rows)),
          kindsText(std::move(other.kindsText)), kindsKey(std::move(other.kindsKey))
    {
        other.file = nullptr;
    }

    ~NodeLog() { close(); }
    NodeLog(const NodeLog&) = delete;
    NodeLog& operator=(const NodeLog&) = delete;

    bool isOpen() const { return file != nullptr; }
    // The name of the open log (empty when none was opened).
    const std::string& path() const { return name; }
    void close();

    // One node: its outcome and value, its bounds, the relaxation point and
    // the variable kinds.
    void writeNode(int status, double z, const Vector<double>& ub, const Vector<double>& x,
                   const Vector<double>& lb, const Vector<int>& kinds);
    // The branching variable k (0-based), written 1-based.
    void writeBranch(int k);

    // "ip" + counter as %8.8d + ".dat".
    static std::string fileName(int counter);

private:
    // The "%7.2f" text of each entry of one row, kept with the bits of the
    // value it was made from: a node's bounds (and many of its relaxation
    // values) repeat those of earlier nodes, so a field is formatted again
    // only when its value changed.
    struct RowFields {
        static constexpr int width = 15;  // longer texts are not kept
        std::vector<std::uint64_t> bits;
        std::vector<char> text;           // width chars a field
        std::vector<unsigned char> length;  // 0: not kept
        std::string line;
        void write(std::FILE* f, const char* label, const Vector<double>& v);
    };

    std::FILE* file = nullptr;
    std::string name;
    RowFields rows[3];      // xub, x, xlb
    std::string kindsText;  // the "int " line of kindsKey
    std::vector<int> kindsKey;
};

} // namespace QoMathLA
