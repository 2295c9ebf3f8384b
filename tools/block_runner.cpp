/*
 * Runs numbered blocks of work and hands their results back in block order, whatever order they
 * finish in. runBlocks picks the path from the shared settings: an installed MPI function, a plain
 * loop, or a pool of threads. In the pool, workers draw block numbers and store results or
 * failures under one mutex, while the calling thread waits for the next number in turn and passes
 * its result to take. A failure stops new blocks from starting, and the earliest failed block is
 * the one thrown.
 */
#include "block_runner.h"

#include "tool_error.h"

#include "QoMathNumerics.h"
#include "io/parse_error.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace qomath_tool {

// One instance per process, created on first use. It has no lock, so it should be set before
// worker threads start.
Parallelism& parallelism()
{
    static Parallelism p;
    return p;
}

void (*mpiRunBlocks)(const BlockJob& job) = nullptr;

BlockFailure describeCurrentException()
{
    // Rethrowing lets the handlers sort by type, so this may be called just from within a catch
    // block. BlockFailure comes first because it is also a std::exception; the general handler
    // would replace its status with kExitNoResult.
    try {
        throw;
    } catch (const BlockFailure& e) {
        return e;
    } catch (const qoio::ParseError& e) {
        return {kExitBadInput, e.what()};
    } catch (const UsageError& e) {
        return {kExitBadInput, e.what()};
    } catch (const NoResult& e) {
        return {kExitNoResult, e.what()};
    } catch (const QoMathLA::xmsg& e) {
        return {kExitNoResult, "library error " + std::to_string(e.code) + " in " + e.message};
    } catch (const std::bad_alloc&) {
        return {kExitNoResult, "out of memory"};
    } catch (const std::exception& e) {
        return {kExitNoResult, e.what()};
    } catch (int code) {
        return {kExitNoResult, "the solver failed (error " + std::to_string(code) + ")"};
    } catch (...) {
        return {kExitNoResult, "an unknown failure"};
    }
}

namespace {

void runSerially(const BlockJob& job)
{
    for (long long b = 0; b < job.blocks; ++b) {
        std::string result;
        try {
            result = job.work(b, 0);
        } catch (...) {
            throw describeCurrentException();
        }
        // take stands outside the try block, so its exceptions pass through unchanged.
        job.take(b, result);
        if (job.tick) job.tick(-1);
    }
}

// Results wait here until every block before them has been taken. Threads
// run at most `window` blocks ahead of the next one to take, which bounds
// the results held.
struct Pool {
    std::mutex mutex;
    std::condition_variable ready;   // a result arrived
    std::condition_variable room;    // the window moved
    long long next = 0;              // next block to hand out
    long long taken = 0;             // next block to take
    long long window = 0;
    bool stop = false;
    std::map<long long, std::string> results;
    std::map<long long, BlockFailure> failures;
};

void worker(const BlockJob& job, Pool& pool, int id)
{
    for (;;) {
        long long b;
        {
            std::unique_lock<std::mutex> lock(pool.mutex);
            // With 4 jobs the window is 16: while block 0 has not been taken, blocks 0 to 15 may
            // be handed out and a worker asking for block 16 sleeps here.
            pool.room.wait(lock, [&] { return pool.stop || pool.next < pool.taken + pool.window; });
            if (pool.stop || pool.next >= job.blocks) return;
            b = pool.next++;
        }
        std::string result;
        bool failed = false;
        BlockFailure failure(0, "");
        try {
            result = job.work(b, id);
        } catch (...) {
            failure = describeCurrentException();
            failed = true;
        }
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (failed) {
            pool.failures.emplace(b, failure);
            pool.stop = true; // blocks after it need not run; those before it finish
            pool.room.notify_all();
        } else {
            pool.results.emplace(b, std::move(result));
        }
        pool.ready.notify_all();
    }
}

void runOnThreads(const BlockJob& job, int jobs)
{
    Pool pool;
    pool.window = 4LL * jobs;
    std::vector<std::thread> threads;
    // Stops and joins the threads however this function is left.
    struct Joiner {
        Pool& pool;
        std::vector<std::thread>& threads;
        // The threads must be joined before the vector is destroyed, or std::terminate is called.
        // joiner is declared after pool and threads and so is destroyed first, while both still
        // exist.
        ~Joiner()
        {
            {
                std::lock_guard<std::mutex> lock(pool.mutex);
                pool.stop = true;
            }
            pool.room.notify_all();
            for (std::thread& t : threads) t.join();
        }
    } joiner{pool, threads};
    for (int i = 0; i < jobs; ++i) threads.emplace_back(worker, std::cref(job), std::ref(pool), i);

    while (pool.taken < job.blocks) {
        std::string result;
        {
            std::unique_lock<std::mutex> lock(pool.mutex);
            const long long b = pool.taken;
            // The 200 ms limit wakes this thread for a tick even when no block finishes.
            const bool arrived = pool.ready.wait_for(lock, std::chrono::milliseconds(200), [&] {
                return pool.results.count(b) || pool.failures.count(b) ||
                       (pool.stop && !pool.failures.empty() && b >= pool.next);
            });
            if (!arrived) {
                lock.unlock();
                if (job.tick) job.tick(-1);
                continue;
            }
            if (!pool.results.count(b)) {
                // The first failure in block order: every block before it was
                // taken, the ones after it are dropped.
                BlockFailure failure = pool.failures.count(b) ? pool.failures.at(b) : pool.failures.begin()->second;
                throw failure;
            }
            result = std::move(pool.results.at(b));
            pool.results.erase(b);
        }
        // Called without the lock, so slow output does not hold up workers storing results. taken
        // moves on after it returns, which keeps the window bound.
        job.take(pool.taken, result);
        {
            std::lock_guard<std::mutex> lock(pool.mutex);
            ++pool.taken;
        }
        pool.room.notify_all();
        if (job.tick) job.tick(-1);
    }
}

} // namespace

void runBlocks(const BlockJob& job)
{
    const Parallelism& p = parallelism();
    if (p.mpi) {
        if (!mpiRunBlocks) throw UsageError("this build of qomath has no MPI");
        mpiRunBlocks(job);
        return;
    }
    // A single block gains nothing from threads and runs on the calling thread even with --jobs 8.
    if (p.jobs <= 1 || job.blocks <= 1)
        runSerially(job);
    else
        runOnThreads(job, p.jobs);
}

} // namespace qomath_tool
