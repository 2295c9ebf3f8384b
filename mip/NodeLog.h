#pragma once
#include <cstdio>
#include <string>

#include "containers/Vector.h"

namespace QoMathLA {

// The node log of one branch-and-bound search: a text file in the working
// directory named from the next value of ipLogCounter. A log that cannot be
// opened stays closed and every write is skipped; the file is closed on
// every way out of the search (destructor).
class NodeLog {
public:
    NodeLog();
    ~NodeLog() { close(); }
    NodeLog(const NodeLog&) = delete;
    NodeLog& operator=(const NodeLog&) = delete;

    bool isOpen() const { return file != nullptr; }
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
    std::FILE* file = nullptr;
};

} // namespace QoMathLA
