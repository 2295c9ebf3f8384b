// qomath-mpi: the tool under mpirun. Every rank parses the same command
// line and reads the same input; the blocks of `analyze` and `batch` go to
// all ranks, and rank 0 alone writes the report, JSON, SVG or lines:
//
//   mpirun -n R qomath-mpi analyze gains.csv --size 3 --threshold 100
//   mpirun -n R qomath-mpi batch problems.txt
//
// A rank that fails ends the run with its message on rank 0 and exit status
// 1 or 2; a rank that is killed makes mpirun end every rank, and rank 0
// writes nothing (an output file is written whole at the end or not at all).
#include "block_runner.h"
#include "commands.h"
#include "mpi_blocks.h"

#include <mpi.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

using namespace qomath_tool;

int main(int argc, char** argv)
{
    int provided = 0;
    MPI_Init_thread(&argc, &argv, MPI_THREAD_FUNNELED, &provided);
    Parallelism& p = parallelism();
    p.mpi = true;
    MPI_Comm_rank(MPI_COMM_WORLD, &p.rank);
    MPI_Comm_size(MPI_COMM_WORLD, &p.ranks);
    mpiRunBlocks = &runBlocksOverRanks;
    if (provided < MPI_THREAD_FUNNELED && p.ranks > 1) {
        if (p.rank == 0) std::cerr << "qomath-mpi: the MPI library does not allow threads beside MPI" << std::endl;
        MPI_Abort(MPI_COMM_WORLD, 1);
    }

    // Rank 0 reports its own failures; the others keep theirs, since the
    // same input usually fails the same way on every rank.
    std::string failure;
    const int status = runTool(argc, argv, p.rank == 0 ? nullptr : &failure);

    // The ranks agree on the exit status. A rank that failed outside the
    // blocks' exchange while others wait in it cannot meet them there: it
    // names itself and ends the whole run.
    int worst = 0;
    MPI_Request request;
    MPI_Iallreduce(&status, &worst, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD, &request);
    int done = 0;
    const auto start = std::chrono::steady_clock::now();
    while (!done) {
        MPI_Test(&request, &done, MPI_STATUS_IGNORE);
        if (done) break;
        if (status != 0 && std::chrono::steady_clock::now() - start > std::chrono::seconds(3)) {
            std::cout.flush();
            std::cerr << "qomath-mpi: rank " << p.rank << " failed"
                      << (failure.empty() ? std::string() : ": " + failure) << "; ending the run" << std::endl;
            MPI_Abort(MPI_COMM_WORLD, status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::cout.flush();
    MPI_Finalize();
    return worst;
}
