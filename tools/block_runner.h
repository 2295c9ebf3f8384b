#pragma once
#include <functional>
#include <stdexcept>
#include <string>

// Work split into numbered blocks, computed by several workers -- threads of
// this process, or the processes (ranks) of an MPI run -- and handed back
// in block order to the one process that reports. The library creates no
// threads; the tool does, here.
namespace qomath_tool {

// How the tool spreads its blocks.
struct Parallelism {
    int jobs = 1;      // worker threads of this process
    bool mpi = false;  // the blocks go to the ranks of an MPI run
    int rank = 0;      // this process's rank (MPI)
    int ranks = 1;     // number of ranks (MPI)
    // Workers that compute at once, over all processes.
    int workers() const { return mpi ? ranks : jobs; }
    // Whether this process writes the output (rank 0, or no MPI).
    bool reports() const { return rank == 0; }
};
Parallelism& parallelism();

// A failure carried from the worker where it happened to the reporting
// process: the exit status and message main would have given there.
class BlockFailure : public std::runtime_error {
public:
    BlockFailure(int status, const std::string& what) : std::runtime_error(what), status(status) {}
    int status;
};

// The exit status and message for the exception being handled (in a catch
// block), as main reports them.
BlockFailure describeCurrentException();

struct BlockJob {
    long long blocks = 0;
    // Computes one block on worker `worker` (0 ... workers of this process
    // - 1; one worker never runs two blocks at once) and returns its result
    // as bytes. It may throw; the first failing block in block order ends
    // the run with its failure.
    std::function<std::string(long long block, int worker)> work;
    // Takes the results in block order, on the reporting process's main
    // thread.
    std::function<void(long long block, std::string& result)> take;
    // Called on the reporting process's main thread after each block taken
    // and at least five times a second while blocks run (-1), and when a
    // block's result arrives from another process (with its number). May be
    // empty; it should be cheap.
    std::function<void(long long arrived)> tick;
};

// Runs the job over the workers of parallelism(): threads, or the MPI ranks
// when mpi is set (every rank calls it; `take` runs on rank 0 only). Throws
// BlockFailure for the first failing block; a process that ends without
// reporting makes the MPI run end with a message and without output.
void runBlocks(const BlockJob& job);

// The MPI distribution, set by the MPI build of the tool before the command
// runs.
extern void (*mpiRunBlocks)(const BlockJob& job);

// Blocks of at most `size` items covering `total` items.
inline long long blockCount(long long total, long long size)
{
    return size <= 0 ? 0 : (total + size - 1) / size;
}

} // namespace qomath_tool
