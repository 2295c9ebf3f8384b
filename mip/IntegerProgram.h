#pragma once
#include <atomic>
#include <limits>
#include <string>
#include <vector>

#include "../containers/Matrix.h"
#include "../containers/Vector.h"

namespace QoMathLA {

// Numbers the branch-and-bound node logs of the process: every solve that
// gets past its checks takes the next value and writes ipNNNNNNNN.dat.
QOMATH_API extern std::atomic<int> ipLogCounter;

// How a search with MiqpSettings ended.
enum class MiqpStatus {
    optimal,           // the search is complete: x is optimal within the gap
    infeasible,        // the search is complete and no integer point is feasible
    nodeLimit,         // stopped at settings.nodeLimit nodes
    timeLimit,         // stopped at settings.timeLimit seconds
    unbounded,         // the root relaxation is unbounded (so is the problem
                       // whenever an integer point is feasible)
    numericalFailure   // complete, but relaxations that failed leave the
                       // gap open (their parents' values are the bound)
};

// "optimal", "infeasible", "node_limit", "time_limit", "unbounded",
// "numerical_failure".
QOMATH_API const char* miqpStatusName(MiqpStatus status);

// Where the node log of a search goes.
enum class NodeLogTarget {
    numberedFile,  // ipNNNNNNNN.dat in the working directory, from ipLogCounter
    folder,        // the first free ipNNNNNNNN.dat in logPath, never one that exists
    file,          // the file logPath
    none
};

struct MiqpSettings {
    int nodeLimit = std::numeric_limits<int>::max();
    double timeLimit = std::numeric_limits<double>::infinity();  // seconds, wall clock
    // A node is pruned when its relaxation value exceeds the incumbent's
    // value less max(absoluteGap, relativeGap |incumbent value|).
    double relativeGap = 0.0;
    double absoluteGap = 0.0;
    // A feasible point to start from (n entries; empty: none). A point
    // that violates a bound, a row or integrality by more than 1e-6 is
    // refused.
    std::vector<double> incumbent;
    NodeLogTarget log = NodeLogTarget::numberedFile;
    std::string logPath;  // the folder or file of the log
    // The first equalityRows rows of m_A are equalities, m_A x = m_b.
    int equalityRows = 0;
    double objectiveConstant = 0.0;  // added to the reported values
};

struct MiqpResult {
    MiqpStatus status = MiqpStatus::infeasible;
    bool found = false;     // x holds an integer-feasible point
    std::vector<double> x;  // n entries (empty when nothing was found)
    double objective = std::numeric_limits<double>::infinity();  // f(x) + constant
    double bestBound = -std::numeric_limits<double>::infinity();  // no point is better
    double gap = std::numeric_limits<double>::infinity();  // (objective - bestBound) / max(1, |objective|)
    int nodes = 0;
    int failedRelaxations = 0;  // relaxations that ended without a usable answer or certificate
    // The root relaxation (the first node) had a usable answer: when it did
    // not (infeasible, unbounded, failed), the search ended on the
    // continuous problem, not on the integers.
    bool rootRelaxationSolved = false;
    int prunedByActivity = 0;   // nodes with a row that their box cannot meet
    std::string logFile;        // the node log written; empty: none
    double seconds = 0.0;
};

// A mixed-integer convex quadratic program in dense form:
//
//   minimise   1/2 x'Q x + c'x
//   subject to A x <= b,  xlb <= x <= xub,
//
// where variable i is continuous when kind[i] = 0, semi-continuous when
// kind[i] = 2 (x_i = 0 or xlb_i <= x_i <= xub_i) and integer otherwise.
// Every field is the object's own deep copy; solving reads the fields and
// leaves them as they were. Only solve throws (xmsg 5 and 12, and the
// integer -1 of a search node without a branching variable); the
// constructors and assignment throw only std::bad_alloc.
class QOMATH_API IntegerProgram {
public:
    Matrix<double> m_Q;    // n x n Hessian (symmetric positive semidefinite)
    Vector<double> m_c;    // n linear coefficients
    Vector<double> m_xub;  // n upper bounds
    Vector<double> m_xlb;  // n lower bounds
    Matrix<double> m_A;    // m x n general constraints (0 rows: none)
    Vector<double> m_b;    // m right-hand sides
    Vector<int> m_int;     // n variable kinds: 0 continuous, 2 semi-continuous

    IntegerProgram() = default;
    IntegerProgram(Matrix<double>& Q, Vector<double>& c, Vector<double>& xub,
                   Vector<double>& xlb, Matrix<double>& A, Vector<double>& b,
                   Vector<int>& kinds);
    IntegerProgram(const IntegerProgram& other);
    IntegerProgram& operator=(const IntegerProgram& other);
    ~IntegerProgram() = default;

    // Branch and bound over the QP relaxations. Returns the best integer-
    // feasible point (every entry 1e20 when none was found); nodes receives
    // the number of search nodes, and is left alone when no variable is
    // integer. Writes the node log ipNNNNNNNN.dat in the working directory.
    // A continuous variable's bound of magnitude >= 1e20 (or infinite) is
    // no bound at all.
    //
    // Inconsistent sizes throw xmsg 5 "IntegerProgram solve"; an integer or
    // semi-continuous variable without finite bounds lower <= upper throws
    // xmsg 12 naming the variable. Both before anything is solved or written.
    VectorSoft<double> solve(int& nodes);

    // The same search within limits and gaps, from an optional incumbent,
    // with the node log where the settings put it. Continuous variables may
    // be free (a bound of magnitude >= 1e20 or infinite is none); integer
    // and semi-continuous ones need finite bounds as above, and the
    // settings are checked too (std::invalid_argument), all before anything
    // is solved or written. A log that cannot be opened is not written
    // (logFile stays empty).
    MiqpResult solve(const MiqpSettings& settings);

protected:
    // Throws as solve does when the problem cannot be solved as given.
    void checkProblem() const;

    // Semi-continuous variables replaced by 0/1 indicators in a program of
    // its own, solved by its solve(); this object is not changed.
    VectorSoft<double> semiSolve(int& nodes);
};

} // namespace QoMathLA
