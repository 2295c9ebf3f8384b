#pragma once
// Interior-point Newton matrices [Q C'; -C diag(g)] of QPS problems, in the
// QP solver's form (equality rows first, then every finite side of the
// inequalities and bounds as a row c'x <= d), as 1-based triplets in row
// order for the sparse LU tests and benchmarks. g is stored on the
// inequality rows only: 1 (as the solver starts), or spread over many
// orders of magnitude (as late iterations bring).
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "model/qp_form.h"
#include "io/qps_reader.h"

namespace newton_kkt {

struct Kkt {
    int order = 0, n = 0, m = 0, meq = 0;
    std::vector<int> row, col;  // 1-based
    std::vector<double> val;
    int ne() const { return static_cast<int>(val.size()); }
};

// g_i = 10^u, u uniform in [-8, 4], for `spread`; otherwise 1.
inline Kkt buildKkt(const qoio::QpForm& f, bool spread, unsigned seed = 17)
{
    Kkt k;
    k.n = f.Q.rows;
    k.m = f.C.rows;
    k.meq = f.numEqualities;
    k.order = k.n + k.m;
    // C' by rows: the columns of C.
    std::vector<std::vector<std::pair<int, double>>> ct(k.n);
    for (int r = 0; r < k.m; ++r)
        for (int p = f.C.rowStart[r]; p < f.C.rowStart[r + 1]; ++p)
            ct[f.C.colIndex[p]].push_back({r, f.C.value[p]});
    auto add = [&](int i, int j, double v) {
        k.row.push_back(i + 1);
        k.col.push_back(j + 1);
        k.val.push_back(v);
    };
    for (int i = 0; i < k.n; ++i) {
        for (int p = f.Q.rowStart[i]; p < f.Q.rowStart[i + 1]; ++p) add(i, f.Q.colIndex[p], f.Q.value[p]);
        for (const auto& e : ct[i]) add(i, k.n + e.first, e.second);
    }
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> u(-8.0, 4.0);
    for (int r = 0; r < k.m; ++r) {
        for (int p = f.C.rowStart[r]; p < f.C.rowStart[r + 1]; ++p) add(k.n + r, f.C.colIndex[p], -f.C.value[p]);
        if (r >= k.meq) add(k.n + r, k.n + r, spread ? std::pow(10.0, u(gen)) : 1.0);
    }
    return k;
}

inline qoio::QpForm loadForm(const std::string& dataDir, const std::string& name)
{
    return qoio::toQpForm(qoio::readQpsFile(dataDir + "/maros-meszaros/" + name + ".QPS"));
}

} // namespace newton_kkt
