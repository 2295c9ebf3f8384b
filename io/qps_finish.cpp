/*
 * Turns what the section handlers collected into the final model once ENDATA is read. It first
 * combines each row's type, right-hand side and range into a lower and an upper bound, then
 * expands the quadratic entries into a full symmetric matrix, added in row-major order. It relies
 * on quadLine having refused duplicates, so each position is added once.
 */
#include "io/qps_parser.h"
#include "io/text_input.h"

#include <algorithm>
#include <cmath>

namespace qoio {
namespace detail {

void QpsParser::finish()
{
    const size_t m = m_.rowNames.size();
    // resize keeps the values rhsLine stored and fills in zeros only when the file had no RHS or
    // RANGES lines.
    rhs_.resize(m, 0.0);
    range_.resize(m, 0.0);
    hasRange_.resize(m, 0);
    m_.rowLower.assign(m, 0.0);
    m_.rowUpper.assign(m, 0.0);
    for (size_t r = 0; r < m; ++r) {
        double b = rhs_[r], R = std::fabs(range_[r]);
        double& lo = m_.rowLower[r];
        double& up = m_.rowUpper[r];
        switch (m_.rowTypes[r]) {
        case 'E':
            lo = up = b;
            if (hasRange_[r] && range_[r] > 0.0) up = b + R;
            if (hasRange_[r] && range_[r] < 0.0) lo = b - R;
            break;
        case 'L':
            up = b;
            lo = hasRange_[r] ? b - R : -kInf;
            break;
        default:  // 'G'
            lo = b;
            up = hasRange_[r] ? b + R : kInf;
            break;
        }
    }

    // Q to both triangles; QMATRIX must already hold both, with equal values
    const uint64_t n = static_cast<uint64_t>(m_.numCols());
    bool full = seen_[static_cast<int>(Section::QMatrix)];
    std::vector<std::pair<uint64_t, double>> entries;
    entries.reserve(2 * quad_.size());
    for (size_t k = 0; k < quad_.size(); ++k) {
        uint64_t i = static_cast<uint64_t>(quad_.row[k]), j = static_cast<uint64_t>(quad_.col[k]);
        double v = quad_.value[k];
        if (full && i != j) {
            // QMATRIX keys are row * n + column, so with n = 10 the entry (2, 5) looks for its
            // mirror under 52.
            auto it = quadSeen_.find(j * n + i);
            bool found = it != quadSeen_.end();
            double w = found ? quad_.value[it->second] : 0.0;
            if (!found || std::fabs(v - w) > 1e-12 * std::max(std::fabs(v), std::fabs(w))) {
                // Points the message at the entry's own line, since line_ has reached ENDATA by
                // now.
                line_ = quadLine_[k];
                fail("QMATRIX is not symmetric: expected an entry for columns " + quoted(m_.colNames[j]) + " and " +
                     quoted(m_.colNames[i]) + " equal to " + std::to_string(v));
            }
        }
        entries.emplace_back(i * n + j, v);
        if (!full && i != j) entries.emplace_back(j * n + i, v);
    }
    std::sort(entries.begin(), entries.end(),
              [](const auto& p, const auto& q) { return p.first < q.first; });
    for (const auto& e : entries)
        m_.Q.add(static_cast<int>(e.first / n), static_cast<int>(e.first % n), e.second);
}

} // namespace detail
} // namespace qoio
