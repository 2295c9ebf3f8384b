#pragma once
#include "block_runner.h"

namespace qomath_tool {

// runBlocks over the ranks of MPI_COMM_WORLD (MPI initialised with at least
// MPI_THREAD_FUNNELED).
void runBlocksOverRanks(const BlockJob& job);

} // namespace qomath_tool
