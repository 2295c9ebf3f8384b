#pragma once
// Interior-point Newton matrices [Q C'; -C diag(g)] of QPS problems, as
// triplets, for the sparse LU tests and benchmarks. C holds the equality
// rows first, then every finite side of the ranged and inequality rows and
// of the variable bounds as a row of the form c'x <= d; g is stored on the
// inequality rows only. A minimal reader: it keeps what the matrix needs.
#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace newton_kkt {

struct Problem {
    int n = 0;                                  // variables
    std::vector<char> rowType;                  // 'E', 'L', 'G' per constraint row
    std::vector<double> rowLo, rowHi;           // row bounds after RHS and RANGES
    std::vector<std::vector<std::pair<int, double>>> rowEntries;  // (column, value)
    std::vector<double> lo, hi;                 // variable bounds
    std::vector<int> qi, qj;                    // lower triangle of Q, 0-based
    std::vector<double> qv;
};

// Whitespace-separated fields serve unless names hold blanks; then the
// fixed columns of the format decide.
inline bool freeFormFits(const std::string& section, std::size_t count)
{
    if (section == "ROWS") return count == 2;
    if (section == "COLUMNS") return count == 3 || count == 5 || count == 4;  // 4: MARKER
    if (section == "RHS" || section == "RANGES") return count >= 2 && count <= 5;
    if (section == "BOUNDS") return count == 3 || count == 4;
    return count == 3;
}

inline std::vector<std::string> fixedFields(const std::string& line, const std::string& section)
{
    auto field = [&](std::size_t from, std::size_t to) {
        if (line.size() <= from) return std::string();
        std::string v = line.substr(from, std::min(line.size(), to) - from);
        const auto b = v.find_first_not_of(' '), e = v.find_last_not_of(' ');
        return b == std::string::npos ? std::string() : v.substr(b, e - b + 1);
    };
    const std::string f1 = field(1, 3), f2 = field(4, 12), f3 = field(14, 22), f4 = field(24, 36),
                      f5 = field(39, 47), f6 = field(49, 61);
    std::vector<std::string> f;
    if (section == "ROWS") return {f1, f2};
    if (section == "BOUNDS") f = {f1, f2, f3, f4};
    else if (section == "RHS" || section == "RANGES") f = {f2, f3, f4, f5, f6};
    else f = {f2, f3, f4, f5, f6};
    while (!f.empty() && f.back().empty()) f.pop_back();
    return f;
}

inline bool readQps(const std::string& path, Problem& p)
{
    std::ifstream in(path);
    if (!in) return false;
    const double inf = std::numeric_limits<double>::infinity();
    std::map<std::string, int> rowIndex, colIndex;
    std::string objective, section, line;
    std::vector<double> rhs;
    auto column = [&](const std::string& name) {
        auto it = colIndex.find(name);
        if (it != colIndex.end()) return it->second;
        const int j = p.n++;
        colIndex[name] = j;
        p.lo.push_back(0.0);
        p.hi.push_back(inf);
        return j;
    };
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '*') continue;
        std::istringstream ss(line);
        std::vector<std::string> f;
        for (std::string w; ss >> w;) f.push_back(w);
        if (f.empty()) continue;
        if (line[0] != ' ' && line[0] != '\t') {
            section = f[0];
            continue;
        }
        if (!freeFormFits(section, f.size())) f = fixedFields(line, section);
        if (section == "ROWS") {
            if (f[0] == "N") {
                if (objective.empty()) objective = f[1];
                continue;
            }
            rowIndex[f[1]] = static_cast<int>(p.rowType.size());
            p.rowType.push_back(f[0][0]);
            p.rowEntries.emplace_back();
            rhs.push_back(0.0);
        } else if (section == "COLUMNS") {
            if (line.find("MARKER") != std::string::npos) continue;
            const int j = column(f[0]);
            for (std::size_t t = 1; t + 1 < f.size(); t += 2) {
                auto it = rowIndex.find(f[t]);
                if (it != rowIndex.end()) p.rowEntries[it->second].push_back({j, std::stod(f[t + 1])});
            }
        } else if (section == "RHS") {
            for (std::size_t t = f.size() % 2 == 0 ? 0 : 1; t + 1 < f.size(); t += 2) {
                auto it = rowIndex.find(f[t]);
                if (it != rowIndex.end()) rhs[it->second] = std::stod(f[t + 1]);
            }
        } else if (section == "RANGES") {
            if (p.rowLo.empty()) {
                p.rowLo.assign(rhs.size(), 0.0);
                p.rowHi.assign(rhs.size(), 0.0);
            }
            for (std::size_t t = f.size() % 2 == 0 ? 0 : 1; t + 1 < f.size(); t += 2) {
                auto it = rowIndex.find(f[t]);
                if (it == rowIndex.end()) continue;
                const int i = it->second;
                const double r = std::stod(f[t + 1]);
                // Stored as a range for now, resolved below.
                p.rowLo[i] = r;
                p.rowHi[i] = 1.0;  // marks a range
            }
        } else if (section == "BOUNDS") {
            const std::string& type = f[0];
            const bool valued = type == "UP" || type == "LO" || type == "FX" || type == "UI" ||
                                type == "LI";
            // The bound set's name may be missing.
            const std::size_t at = f.size() >= (valued ? 4u : 3u) ? 2 : 1;
            const int j = column(f[at]);
            const double v = valued ? std::stod(f[at + 1]) : 0.0;
            if (type == "UP" || type == "UI") {
                p.hi[j] = v;
                if (v < 0.0 && p.lo[j] == 0.0) p.lo[j] = -inf;
            } else if (type == "LO" || type == "LI") {
                p.lo[j] = v;
            } else if (type == "FX") {
                p.lo[j] = p.hi[j] = v;
            } else if (type == "FR") {
                p.lo[j] = -inf;
                p.hi[j] = inf;
            } else if (type == "MI") {
                p.lo[j] = -inf;
            } else if (type == "PL") {
                p.hi[j] = inf;
            } else if (type == "BV") {
                p.lo[j] = 0.0;
                p.hi[j] = 1.0;
            }
        } else if (section == "QUADOBJ" || section == "QSECTION") {
            const int a = column(f[0]), b = column(f[1]);
            p.qi.push_back(std::max(a, b));
            p.qj.push_back(std::min(a, b));
            p.qv.push_back(std::stod(f[2]));
        }
    }
    const std::size_t m = rhs.size();
    std::vector<double> range(m, 0.0);
    std::vector<bool> ranged(m, false);
    if (!p.rowLo.empty())
        for (std::size_t i = 0; i < m; ++i)
            if (p.rowHi[i] == 1.0) {
                ranged[i] = true;
                range[i] = p.rowLo[i];
            }
    p.rowLo.assign(m, -inf);
    p.rowHi.assign(m, inf);
    for (std::size_t i = 0; i < m; ++i) {
        const double b = rhs[i], r = range[i];
        switch (p.rowType[i]) {
        case 'E':
            p.rowLo[i] = p.rowHi[i] = b;
            if (ranged[i]) (r > 0 ? p.rowHi[i] : p.rowLo[i]) = b + r;
            break;
        case 'L':
            p.rowHi[i] = b;
            if (ranged[i]) p.rowLo[i] = b - std::fabs(r);
            break;
        default:
            p.rowLo[i] = b;
            if (ranged[i]) p.rowHi[i] = b + std::fabs(r);
        }
    }
    return true;
}

struct Kkt {
    int order = 0, n = 0, m = 0, meq = 0;
    std::vector<int> row, col;  // 1-based, row by row in increasing column order
    std::vector<double> val;
    int ne() const { return static_cast<int>(val.size()); }
};

// g on the inequality rows: 1, or (spread) values 10^u with u uniform in
// [-8, 4], as interior-point iterates produce near the end.
inline Kkt buildKkt(const Problem& p, bool spread, unsigned seed = 17)
{
    // C rows: (entries, sign) of each side.
    struct CRow {
        int source;  // constraint row, or -1 - j for a bound of variable j
        double sign;
    };
    std::vector<CRow> eq, le;
    const std::size_t m0 = p.rowType.size();
    for (std::size_t i = 0; i < m0; ++i) {
        if (p.rowLo[i] == p.rowHi[i]) {
            eq.push_back({static_cast<int>(i), 1.0});
            continue;
        }
        if (std::isfinite(p.rowHi[i])) le.push_back({static_cast<int>(i), 1.0});
        if (std::isfinite(p.rowLo[i])) le.push_back({static_cast<int>(i), -1.0});
    }
    for (int j = 0; j < p.n; ++j) {
        if (std::isfinite(p.hi[j])) le.push_back({-1 - j, 1.0});
        if (std::isfinite(p.lo[j])) le.push_back({-1 - j, -1.0});
    }
    std::vector<CRow> rows(eq);
    rows.insert(rows.end(), le.begin(), le.end());
    Kkt k;
    k.n = p.n;
    k.m = static_cast<int>(rows.size());
    k.meq = static_cast<int>(eq.size());
    k.order = k.n + k.m;
    // Columns of C (for C'): per variable, list of (C row, value).
    std::vector<std::vector<std::pair<int, double>>> ccols(p.n), qrows(p.n);
    for (int r = 0; r < k.m; ++r) {
        if (rows[r].source >= 0) {
            for (const auto& e : p.rowEntries[rows[r].source])
                ccols[e.first].push_back({r, rows[r].sign * e.second});
        } else {
            ccols[-1 - rows[r].source].push_back({r, rows[r].sign});
        }
    }
    std::map<std::pair<int, int>, double> q;
    for (std::size_t t = 0; t < p.qv.size(); ++t) {
        q[{p.qi[t], p.qj[t]}] += p.qv[t];
        if (p.qi[t] != p.qj[t]) q[{p.qj[t], p.qi[t]}] += p.qv[t];
    }
    for (const auto& e : q) qrows[e.first.first].push_back({e.first.second, e.second});
    auto add = [&](int i, int j, double v) {
        k.row.push_back(i + 1);
        k.col.push_back(j + 1);
        k.val.push_back(v);
    };
    for (int i = 0; i < p.n; ++i) {
        for (const auto& e : qrows[i]) add(i, e.first, e.second);
        for (const auto& e : ccols[i]) add(i, p.n + e.first, e.second);
    }
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-8.0, 4.0);
    for (int r = 0; r < k.m; ++r) {
        const int i = p.n + r;
        if (rows[r].source >= 0) {
            for (const auto& e : p.rowEntries[rows[r].source]) add(i, e.first, -rows[r].sign * e.second);
        } else {
            add(i, -1 - rows[r].source, -rows[r].sign);
        }
        if (r >= k.meq) add(i, i, spread ? std::pow(10.0, u(gen)) : 1.0);
    }
    return k;
}

} // namespace newton_kkt
