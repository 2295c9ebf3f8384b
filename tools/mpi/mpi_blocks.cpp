// The blocks of a job spread over the ranks of an MPI run. Rank 0 hands out
// block numbers one at a time to whichever rank asks (candidate counts per
// block vary with the zeros of a gain matrix, problem sizes per file), runs
// blocks itself on one thread of its own, and takes the results in block
// order. Only rank 0's main thread calls MPI.
#include "mpi_blocks.h"

#include "block_runner.h"
#include "tool_error.h"

#include <mpi.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace qomath_tool {

namespace {

enum Tag { kToRoot = 1, kToWorker = 2 };
enum Kind : long long { kReady = 0, kResult = 1, kFailure = 2 };

// A message to rank 0: kind, block, then the result bytes or the failure's
// exit status and text.
std::string message(long long kind, long long block, const std::string& body, long long status = 0)
{
    const long long head[3] = {kind, block, status};
    std::string m(sizeof head, '\0');
    std::memcpy(&m[0], head, sizeof head);
    return m + body;
}

void sendToRoot(const std::string& m)
{
    MPI_Send(m.data(), static_cast<int>(m.size()), MPI_BYTE, 0, kToRoot, MPI_COMM_WORLD);
}

void runWorker(const BlockJob& job)
{
    sendToRoot(message(kReady, -1, ""));
    for (;;) {
        long long block = -1;
        MPI_Recv(&block, 1, MPI_LONG_LONG, 0, kToWorker, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
        if (block < 0) return;
        std::string m;
        try {
            m = message(kResult, block, job.work(block, 0));
        } catch (...) {
            const BlockFailure f = describeCurrentException();
            m = message(kFailure, block, f.what(), f.status);
        }
        sendToRoot(m);
    }
}

// Rank 0's own worker thread and the results waiting to be taken.
struct Root {
    std::mutex mutex;
    long long next = 0;  // next block to hand out
    bool stop = false;   // a failure: hand out nothing more
    std::map<long long, std::string> results;
    std::map<long long, BlockFailure> failures;
    bool localDone = false;

    // The next block for anyone, or -1.
    long long handOut(long long blocks)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (stop || next >= blocks) return -1;
        return next++;
    }
    void failed(long long block, const BlockFailure& f)
    {
        std::lock_guard<std::mutex> lock(mutex);
        failures.emplace(block, f);
        stop = true;
    }
};

void runRoot(const BlockJob& job, int ranks)
{
    Root root;
    std::thread local([&] {
        for (long long b; (b = root.handOut(job.blocks)) >= 0;) {
            try {
                std::string r = job.work(b, 0);
                std::lock_guard<std::mutex> lock(root.mutex);
                root.results.emplace(b, std::move(r));
            } catch (...) {
                root.failed(b, describeCurrentException());
            }
        }
        std::lock_guard<std::mutex> lock(root.mutex);
        root.localDone = true;
    });
    struct Joiner {
        std::thread& t;
        Root& root;
        ~Joiner()
        {
            {
                std::lock_guard<std::mutex> lock(root.mutex);
                root.stop = true;
            }
            if (t.joinable()) t.join();
        }
    } joiner{local, root};

    int stopped = 0; // workers told to stop
    long long taken = 0;
    auto lastTick = std::chrono::steady_clock::now();
    std::string buffer;
    for (;;) {
        // Messages from the other ranks.
        int flag = 0;
        MPI_Status st;
        MPI_Iprobe(MPI_ANY_SOURCE, kToRoot, MPI_COMM_WORLD, &flag, &st);
        if (flag) {
            int size = 0;
            MPI_Get_count(&st, MPI_BYTE, &size);
            buffer.resize(static_cast<size_t>(size));
            MPI_Recv(&buffer[0], size, MPI_BYTE, st.MPI_SOURCE, kToRoot, MPI_COMM_WORLD, MPI_STATUS_IGNORE);
            long long head[3] = {-1, -1, 0};
            if (buffer.size() >= sizeof head) std::memcpy(head, buffer.data(), sizeof head);
            const std::string body = buffer.substr(std::min(buffer.size(), sizeof head));
            if (head[0] == kResult) {
                std::lock_guard<std::mutex> lock(root.mutex);
                root.results.emplace(head[1], body);
            } else if (head[0] == kFailure) {
                root.failed(head[1], BlockFailure(static_cast<int>(head[2]),
                                                  "rank " + std::to_string(st.MPI_SOURCE) + ": " + body));
            }
            if (head[0] == kResult && job.tick) job.tick(head[1]);
            long long next = root.handOut(job.blocks);
            MPI_Send(&next, 1, MPI_LONG_LONG, st.MPI_SOURCE, kToWorker, MPI_COMM_WORLD);
            if (next < 0) ++stopped;
            continue;
        }
        // Results in block order; the first failure in that order ends the run.
        bool idle = true;
        for (;;) {
            std::string r;
            {
                std::lock_guard<std::mutex> lock(root.mutex);
                auto it = root.results.find(taken);
                if (it == root.results.end()) break;
                r = std::move(it->second);
                root.results.erase(it);
            }
            job.take(taken++, r);
            idle = false;
        }
        bool finished;
        {
            std::lock_guard<std::mutex> lock(root.mutex);
            finished = root.localDone && stopped == ranks - 1;
            if (finished && taken < job.blocks) {
                if (root.failures.empty()) throw NoResult("the MPI run lost a block");
                auto it = root.failures.lower_bound(taken);
                throw it != root.failures.end() ? it->second : root.failures.begin()->second;
            }
        }
        if (finished) return;
        const auto now = std::chrono::steady_clock::now();
        if (job.tick && now - lastTick > std::chrono::milliseconds(200)) {
            lastTick = now;
            job.tick(-1);
        }
        if (idle) std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

} // namespace

void runBlocksOverRanks(const BlockJob& job)
{
    const Parallelism& p = parallelism();
    if (p.rank == 0)
        runRoot(job, p.ranks);
    else
        runWorker(job);
}

} // namespace qomath_tool
