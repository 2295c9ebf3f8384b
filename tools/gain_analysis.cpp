/*
 * Screens the square sub-matrices of a gain matrix for large condition numbers, in blocks of
 * consecutive candidates. Each block is computed on a worker's own analysis object, packed into
 * bytes by BlockResult and merged into one result, which the report functions later expand into
 * row and column sets. A candidate travels as a single index, its row-set rank times the number of
 * column sets plus its column-set rank, so coding and decoding must use the same subset sizes.
 * Settings have to pass checkAnalysisSettings first, because runGainAnalysis does not repeat those
 * checks.
 */
#include "gain_analysis.h"

#include "block_runner.h"
#include "tool_error.h"

#include "QoMathNumerics.h"
#include "analysis/QoSVDAnalysis.h"
#include "analysis/analysis_internal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iomanip>
#include <memory>
#include <ostream>
#include <sstream>

using namespace QoMathLA;

namespace qomath_tool {

namespace {

// Lexicographic rank of a k-subset of {0, ..., n-1} and back, in the
// library's enumeration order.
class Subsets {
public:
    // The count is kept because decoding an index divides by it each time. The sizes must be ones
    // candidateCount accepts, since a count out of range is negative.
    Subsets(int n, int k) : n_(n), k_(k), count_(analysis_detail::subsetCount(n, k)) {}
    long long count() const { return count_; }
    long long rank(const int* set) const { return analysis_detail::rankOfSubset(n_, k_, set); } // 0-based set
    void unrank(long long r, int* set) const { analysis_detail::subsetOfRank(n_, k_, r, set); } // 0-based set

private:
    int n_, k_;
    long long count_;
};

// Worst first; equal condition numbers in enumeration order.
bool worseThan(const CompactFinding& a, const CompactFinding& b)
{
    // The index breaks ties, so the order is total and the sorted list does not depend on the
    // order in which blocks were merged, although neither std::sort nor std::nth_element is
    // stable.
    if (a.conditionNumber != b.conditionNumber) return a.conditionNumber > b.conditionNumber;
    return a.index < b.index;
}

// Keeps the worst `top` of v (all when top is 0), sorted.
void keepWorst(std::vector<CompactFinding>& v, long long top)
{
    // nth_element moves the worst `top` to the front in linear time on average, so only those need
    // sorting. With top 3, the condition numbers 5, 9, 7, 8 become 9, 8, 7.
    if (top > 0 && static_cast<long long>(v.size()) > top) {
        std::nth_element(v.begin(), v.begin() + top, v.end(), worseThan);
        v.resize(static_cast<size_t>(top));
    }
    std::sort(v.begin(), v.end(), worseThan);
}

// The result of one block, as bytes: six counts, then the findings and the
// indices of the singular candidates.
struct BlockResult {
    long long combinations = 0, analyses = 0, singular = 0, found = 0;
    std::vector<CompactFinding> findings;
    std::vector<long long> singularIndices;

    std::string bytes() const
    {
        // The last two counts give the lengths of the arrays that follow, so the reader can check
        // the total size. Two findings and one singular index take 48 + 2 * 24 + 8 = 104 bytes.
        // The values are raw memory images, so both ends must share the same type layout, and
        // CompactFinding must stay trivially copyable.
        const long long head[6] = {combinations, analyses, singular, found,
                                   static_cast<long long>(findings.size()),
                                   static_cast<long long>(singularIndices.size())};
        std::string out(sizeof head + findings.size() * sizeof(CompactFinding) +
                            singularIndices.size() * sizeof(long long),
                        '\0');
        char* p = &out[0];
        std::memcpy(p, head, sizeof head);
        p += sizeof head;
        // An empty vector may return a null data pointer, which memcpy must not receive even for
        // zero bytes.
        if (!findings.empty()) std::memcpy(p, findings.data(), findings.size() * sizeof(CompactFinding));
        p += findings.size() * sizeof(CompactFinding);
        if (!singularIndices.empty())
            std::memcpy(p, singularIndices.data(), singularIndices.size() * sizeof(long long));
        return out;
    }
    static BlockResult fromBytes(const std::string& s)
    {
        BlockResult r;
        long long head[6];
        if (s.size() < sizeof head) throw NoResult("a block result arrived damaged");
        std::memcpy(head, s.data(), sizeof head);
        // A negative count wraps around in this unsigned arithmetic, which is well defined, and
        // the sign tests below reject it before anything is resized.
        const size_t need = sizeof head + static_cast<size_t>(head[4]) * sizeof(CompactFinding) +
                            static_cast<size_t>(head[5]) * sizeof(long long);
        if (head[4] < 0 || head[5] < 0 || s.size() != need) throw NoResult("a block result arrived damaged");
        r.combinations = head[0];
        r.analyses = head[1];
        r.singular = head[2];
        r.found = head[3];
        r.findings.resize(static_cast<size_t>(head[4]));
        r.singularIndices.resize(static_cast<size_t>(head[5]));
        const char* p = s.data() + sizeof head;
        if (head[4]) std::memcpy(r.findings.data(), p, r.findings.size() * sizeof(CompactFinding));
        p += r.findings.size() * sizeof(CompactFinding);
        if (head[5]) std::memcpy(r.singularIndices.data(), p, r.singularIndices.size() * sizeof(long long));
        return r;
    }
};

// The analysis' progress as one line on standard error, redrawn at most five
// times a second, with the time left extrapolated from the rate so far.
struct ProgressLine {
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
    // Negative means nothing has been drawn yet. It also lets the first call with a finished
    // candidate draw at once, as elapsed + 1 exceeds 0.2.
    double lastDrawn = -1.0;

    void draw(long long done, long long total)
    {
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (done >= total) {
            // Blanks the line only if one was drawn, so a short run writes nothing to standard
            // error.
            if (lastDrawn >= 0.0) std::fprintf(stderr, "\r%60s\r", "");
            return;
        }
        if (elapsed - lastDrawn < 0.2 || done < 1) return;
        lastDrawn = elapsed;
        // Assumes a constant rate: 2000 of 8000 candidates in 30 s leave 30 * 6000 / 2000 = 90 s.
        const double left = elapsed * static_cast<double>(total - done) / static_cast<double>(done);
        std::fprintf(stderr, "\rqomath: %5.1f%% of %lld candidates, about %.0f s left   ",
                     100.0 * static_cast<double>(done) / static_cast<double>(total), total, std::ceil(left));
        std::fflush(stderr);
    }
};

// Candidates done in this process, counted by the library's progress calls
// of each worker.
struct WorkerProgress {
    std::atomic<long long>* done = nullptr;
    long long last = 0;
    static void report(void* context, long long doneInShard, long long)
    {
        auto* self = static_cast<WorkerProgress*>(context);
        // The library reports a running total within the shard, so only the increase is added:
        // reports of 100 and then 250 add 100 and 150. Relaxed order is enough, as the counter is
        // only displayed and guards no other data.
        self->done->fetch_add(doneInShard - self->last, std::memory_order_relaxed);
        self->last = doneInShard;
    }
};

// Stream formatting drops trailing zeros, so 0.5 reads "0.5" in a message and not "0.500000" as
// from std::to_string.
std::string shortNumber(double x)
{
    std::ostringstream os;
    os << x;
    return os.str();
}

} // namespace

// For a 6 x 6 matrix and k = 2 both counts are 15, which gives 225 candidates.
long long candidateCount(int m, int n, int k)
{
    // Both counts below 2^31: their product fits.
    const long long a = analysis_detail::subsetCount(m, k), b = analysis_detail::subsetCount(n, k);
    return a < 0 || b < 0 ? -1 : a * b;
}

void checkAnalysisSettings(const qoio::CsvMatrix& g, const GainAnalysisOptions& o, const std::string& name)
{
    // A k x k sub-matrix needs k rows and k columns, so the shorter side is the limit. This test
    // comes first so that the subset counts below are asked only for sizes that exist.
    const int limit = std::min(g.rows, g.cols);
    if (o.size < 1 || o.size > limit)
        throw UsageError(name + ": --size " + std::to_string(o.size) + " is outside 1 .. " + std::to_string(limit) +
                         " for a " + std::to_string(g.rows) + " x " + std::to_string(g.cols) + " gain matrix");
    // Row sets and column sets are counted in 32 bits by the library, the
    // candidates of the whole run in 64 bits here.
    if (candidateCount(g.rows, g.cols, o.size) < 0)
        throw UsageError(name + ": a " + std::to_string(g.rows) + " x " + std::to_string(g.cols) +
                         " matrix has too many sub-matrices of size " + std::to_string(o.size) +
                         " (more than " + std::to_string(INT_MAX) + " row or column sets)");
    // Infinity would pass the test for at least 1 below, and then no condition number could exceed
    // the threshold.
    if (!std::isfinite(o.threshold))
        throw UsageError("--threshold must be a finite number, found " + std::to_string(o.threshold));
    if (!(o.threshold >= 1.0))
        throw UsageError("--threshold " + shortNumber(o.threshold) +
                         ": every condition number is at least 1, so a threshold below 1 keeps every candidate; "
                         "give 1 or more");
    if (o.top < 0) throw UsageError("--top must be 1 or more");
    if (o.scaling < 0 || o.scaling > 4) throw UsageError("--scaling must be 0 .. 4");
    if (o.scaling == 1 && static_cast<int>(o.weights.size()) != g.rows)
        throw UsageError(name + ": scaling 1 needs one row weight per row (" + std::to_string(g.rows) + "), given " +
                         std::to_string(o.weights.size()));
    if (!o.weights.empty() && o.scaling != 1)
        throw UsageError("--weights is read by --scaling 1 only; add --scaling 1 or drop --weights");
    for (size_t i = 0; o.scaling == 1 && i < o.weights.size(); ++i)
        if (!(o.weights[i] > 0.0) || !std::isfinite(o.weights[i]))
            throw UsageError(name + ": row weight " + std::to_string(i + 1) + " is " + std::to_string(o.weights[i]) +
                             "; row weights must be positive and finite");
    if (o.sparse && o.scaling == 4)
        throw UsageError("--scaling 4 equilibrates each candidate and works in the dense analysis only; drop --sparse");
}

// Defined here so that Subsets can stay private to this source file; the header needs only the
// forward declaration for its shared pointer. Copies of a result share one table.
struct GainAnalysisResult::Tables {
    Subsets rows, cols;
};

// Inverts the index coding. With 15 column sets, index 17 has row rank 17 / 15 = 1 and column rank
// 17 % 15 = 2. For 2-subsets these are {0, 2} and {0, 3}, returned 1-based as {1, 3} and {1, 4}.
// The tables must be set, so this is not for a default-constructed result.
void GainAnalysisResult::candidate(long long index, std::vector<int>& rowSet, std::vector<int>& colSet) const
{
    const Subsets& rowSubsets = tables->rows;
    const Subsets& colSubsets = tables->cols;
    rowSet.assign(static_cast<size_t>(size), 0);
    colSet.assign(static_cast<size_t>(size), 0);
    rowSubsets.unrank(index / colSubsets.count(), rowSet.data());
    colSubsets.unrank(index % colSubsets.count(), colSet.data());
    for (int& r : rowSet) ++r;
    for (int& c : colSet) ++c;
}

// Expands one compact finding on demand; i is not checked and must be below findings.size().
GainFinding GainAnalysisResult::finding(size_t i) const
{
    GainFinding f;
    candidate(findings[i].index, f.rows, f.cols);
    f.conditionNumber = findings[i].conditionNumber;
    f.rga = findings[i].rga;
    return f;
}

// Sets up one analysis object per local worker, hands runBlocks the callbacks for computing,
// merging and progress, then completes the result on the reporting process. The work callback
// changes only the objects of its own worker w and the atomic counter. The take callback changes
// `out` without a lock, so its calls must not overlap.
GainAnalysisResult runGainAnalysis(const qoio::CsvMatrix& g, const GainAnalysisOptions& o)
{
    const Parallelism& par = parallelism();
    Matrix<double> G(g.rows, g.cols, g.values.data());
    Vector<double> weights(static_cast<int>(o.weights.size()), o.weights.empty() ? nullptr : o.weights.data());
    // The prototype itself runs no analysis: the workers get copies of it, and its scaled matrix
    // is read at the end.
    QoSVDAnalysis prototype(G, weights, o.size, o.scaling, !o.sparse, o.threshold);
    // Has to be set before the copies are made, so that they carry it.
    prototype.keepSingular = o.keepSingular;

    const long long total = candidateCount(g.rows, g.cols, o.size);
    const int workers = std::max(1, par.workers());
    long long blockSize = o.blockSize;
    // Some 32 blocks per worker, each a few milliseconds; at most 2^16
    // candidates, so that the library holds at most that many findings
    // (some 200 bytes each) per worker at a time. Many MPI ranks get larger
    // blocks (2^10 per rank), so that rank 0, which spends some 10 us on
    // each block, keeps up with them.
    const long long largest = par.mpi ? std::max<long long>(1 << 16, static_cast<long long>(par.ranks) << 10) : 1 << 16;
    // With 10,000,000 candidates and 8 workers without MPI, 10,000,000 / 256 = 39062 lies between
    // 4096 and 65536 and is used as it is, leaving 256 full blocks and a last one of 128. A total
    // of 4096 or less fits in one block. A block size given by the caller bypasses these bounds.
    if (blockSize <= 0)
        blockSize = std::min<long long>(std::max<long long>(total / (32LL * workers), 4096), largest);
    const long long blocks = blockCount(total, blockSize);
    const Subsets rowSubsets(g.rows, o.size), colSubsets(g.cols, o.size);

    // One analysis object per worker thread of this process.
    const int local = par.mpi ? 1 : std::max(1, par.jobs);
    std::vector<std::unique_ptr<QoSVDAnalysis>> analyses;
    // Sized in full at the start, because the library is handed pointers to the elements and a
    // growing vector would move them.
    std::vector<WorkerProgress> progress(static_cast<size_t>(local));
    std::atomic<long long> done{0};
    for (int w = 0; w < local; ++w) {
        analyses.push_back(std::make_unique<QoSVDAnalysis>(prototype));
        progress[static_cast<size_t>(w)].done = &done;
        if (o.progress) analyses.back()->setProgress(&WorkerProgress::report, &progress[static_cast<size_t>(w)]);
    }

    BlockJob job;
    job.blocks = blocks;
    job.work = [&](long long b, int w) {
        QoSVDAnalysis& a = *analyses[static_cast<size_t>(w)];
        // The library counts each shard from zero; a value left from the previous block would make
        // the first increase wrong.
        progress[static_cast<size_t>(w)].last = 0;
        a.setShard(b * blockSize, blockSize);
        a.computeAnalysis();
        BlockResult r;
        r.combinations = a.combinationCount;
        r.analyses = a.analysisCount;
        r.singular = a.singularCount;
        // Taken before the list is trimmed, so findingCount also covers findings beyond `top`.
        r.found = a.results.getSize();
        const int k = o.size;
        std::vector<int> rs(static_cast<size_t>(k)), cs(static_cast<size_t>(k));
        auto indexOf = [&](const SVDSubMatrix& s) {
            for (int i = 0; i < k; ++i) {
                // The library's indices are 1-based, while rank expects 0-based sets.
                rs[static_cast<size_t>(i)] = s.rowIndices[i] - 1;
                cs[static_cast<size_t>(i)] = s.colIndices[i] - 1;
            }
            // The reverse of candidate(): rows {1, 3} and columns {1, 4} of a 6 x 6 matrix have
            // ranks 1 and 2, hence 1 * 15 + 2 = 17.
            return rowSubsets.rank(rs.data()) * colSubsets.count() + colSubsets.rank(cs.data());
        };
        r.findings.reserve(static_cast<size_t>(r.found));
        for (int f = 0; f < a.results.getSize(); ++f) {
            const SVDSubMatrix& s = a.results[f];
            r.findings.push_back({indexOf(s), s.conditionNumber, s.rga});
        }
        // Trimming here loses nothing: a finding with `top` worse ones in its own block cannot be
        // among the worst `top` of the run.
        keepWorst(r.findings, o.top);
        for (int f = 0; f < a.singularResults.getSize(); ++f) r.singularIndices.push_back(indexOf(a.singularResults[f]));
        // Nothing of the block stays with the library's object.
        a.results = Vector<SVDSubMatrix>();
        a.singularResults = Vector<SVDSubMatrix>();
        return r.bytes();
    };

    GainAnalysisResult out;
    out.rows = g.rows;
    out.cols = g.cols;
    out.size = o.size;
    out.threshold = o.threshold;
    out.sparse = o.sparse;
    // The result holds its own copies of the tables, so candidate() works after this function has
    // returned.
    out.tables = std::make_shared<const GainAnalysisResult::Tables>(GainAnalysisResult::Tables{rowSubsets, colSubsets});
    job.take = [&](long long, std::string& bytes) {
        BlockResult r = BlockResult::fromBytes(bytes);
        bytes.clear();
        out.combinations += r.combinations;
        out.analyses += r.analyses;
        out.singular += r.singular;
        out.findingCount += r.found;
        out.findings.insert(out.findings.end(), r.findings.begin(), r.findings.end());
        // Trimming only beyond twice `top` spreads its cost over many blocks. As each block brings
        // at most `top` findings, the list never exceeds three times `top`.
        if (o.top > 0 && static_cast<long long>(out.findings.size()) > 2 * o.top) keepWorst(out.findings, o.top);
        // These are appended and not sorted later, so their enumeration order depends on blocks
        // being taken in ascending order.
        out.singularIndices.insert(out.singularIndices.end(), r.singularIndices.begin(), r.singularIndices.end());
    };
    ProgressLine line;
    if (o.progress)
        job.tick = [&](long long arrived) {
            // A non-negative value names a block whose candidates are still to be added to this
            // process's counter; a negative one only redraws. The last block may be short: with
            // 10,000 candidates in blocks of 4096, block 2 adds 1808.
            if (arrived >= 0) done += std::min(blockSize, total - arrived * blockSize);
            line.draw(done.load(), total);
        };
    runBlocks(job);
    // Equal arguments make draw erase the line, so that later output starts on a clean one.
    if (o.progress && par.reports()) line.draw(total, total);
    // Must come before the completeness test, which a process that merged no blocks would fail.
    if (!par.reports()) return out;
    // A block that was lost or cut short shows up here as an error and not as a report with gaps.
    if (out.combinations != total) throw NoResult("the analysis enumerated " + std::to_string(out.combinations) +
                                                  " of " + std::to_string(total) + " candidates");
    // Blocks were merged in sequence, each sorted only within itself, so the whole list is sorted
    // once more and cut to `top`.
    keepWorst(out.findings, o.top);

    Matrix<double> scaled(prototype.getScaledGainMatrix());
    out.scaled.rows = scaled.getRows();
    out.scaled.cols = scaled.getColumns();
    // Columns form the outer loop, so the values are stored column by column.
    for (int j = 0; j < out.scaled.cols; ++j)
        for (int i = 0; i < out.scaled.rows; ++i) out.scaled.values.push_back(scaled(i, j));
    out.scaled.rowNames = g.rowNames;
    out.scaled.colNames = g.colNames;
    return out;
}

void writeReport(std::ostream& os, const GainAnalysisResult& r)
{
    analysis_detail::printReportHead(os, r.size, !r.sparse, r.threshold, r.combinations, r.analyses,
                                     !r.findings.empty());
    if (r.findings.empty()) return;
    const int k = r.size;
    // The library's line of each finding, written a few thousand lines at a
    // time: its end of line flushes, which on a file or pipe would cost a
    // system call per line.
    std::vector<int> rows, cols;
    std::ostringstream chunk;
    // Takes over the precision and format flags of os, so the lines look as if printed to it
    // directly.
    chunk.copyfmt(os);
    for (size_t f = 0; f < r.findings.size(); ++f) {
        r.candidate(r.findings[f].index, rows, cols);
        // Rebuilds the library's own record, with the 1-based sets from candidate(), so that its
        // print decides the layout.
        SVDSubMatrix(Vector<int>(k, rows.data()), Vector<int>(k, cols.data()), r.findings[f].conditionNumber,
                     r.findings[f].rga)
            .print(chunk);
        // Writes out after every 4096 findings and after the last one, so a shorter remainder is
        // not lost. Clearing the text keeps the copied format.
        if (f % 4096 == 4095 || f + 1 == r.findings.size()) {
            os << chunk.str();
            chunk.str("");
        }
    }
    analysis_detail::printReportEnd(os);
}

std::string namedFindingsTable(const qoio::CsvMatrix& g, const GainAnalysisResult& r)
{
    if ((g.rowNames.empty() && g.colNames.empty()) || r.findings.empty()) return "";
    // A file may name only its rows or only its columns; the other side then falls back to labels
    // such as "row 3". The indices are 1-based, the name lists 0-based.
    auto rowName = [&](int i) { return g.rowNames.empty() ? "row " + std::to_string(i) : g.rowNames[static_cast<size_t>(i - 1)]; };
    auto colName = [&](int c) { return g.colNames.empty() ? "column " + std::to_string(c) : g.colNames[static_cast<size_t>(c - 1)]; };
    std::ostringstream out;
    out << "\nFindings by name, worst first\n";
    char buffer[96];
    for (size_t f = 0; f < r.findings.size(); ++f) {
        const GainFinding x = r.finding(f);
        std::snprintf(buffer, sizeof buffer, "%4zu. condition number %.6g", f + 1, x.conditionNumber);
        out << buffer;
        // The relative gain is printed for 2 x 2 candidates only.
        if (x.rows.size() == 2) {
            std::snprintf(buffer, sizeof buffer, ", RGA %.6g", x.rga);
            out << buffer;
        }
        out << "\n      rows:    ";
        for (size_t i = 0; i < x.rows.size(); ++i) out << (i ? "; " : "") << rowName(x.rows[i]);
        out << "\n      columns: ";
        for (size_t i = 0; i < x.cols.size(); ++i) out << (i ? "; " : "") << colName(x.cols[i]);
        out << "\n";
    }
    return out.str();
}

} // namespace qomath_tool
