// The presolve's working copy: building it, removing rows and columns, and
// the reduced problem of what is left.
#include "qp/presolve/presolve_work.h"

#include <algorithm>

namespace QoMathLA {
namespace presolve {

// Turns a problem into arrays that the presolve rules can shrink cheaply, and writes what is left
// back as a smaller problem. Loading comes first; the rules then take rows and columns out through
// helpers that log a PresolveStep, for postsolve to undo, and adjust the live-entry counts by
// which other rules find empty and singleton rows. Since matrix entries of removed rows and
// columns stay stored, loops over them test the alive flags, and the effect of a removal shows
// only in costs, sides, bounds and c0. The final step renumbers the survivors.
void Work::assign(const QpProblem& p)
{
    m = p.rows();
    n = p.variables();
    q = p.q;
    l = p.l;
    u = p.u;
    lb = p.lb;
    ub = p.ub;
    c0 = p.c0;
    steps.clear();
    forcedColumns.clear();
    // The caller has to set the report again after this and before any rule runs, because the
    // removal helpers count into it without a null test. The memo pointers and tol are not reset
    // here.
    report = nullptr;
    infeasible = false;

    const CscMatrix& A = p.A;
    colStart = A.colStart;
    colRow = A.rowIndex;
    colVal = A.values;
    // rows from the columns (columns ascending within a row)
    rowStart.assign(m + 1, 0);
    // Counts go one slot up so that the running sum gives the starts: rows with 2, 0 and 3 entries
    // give 0, 2, 0, 3 and then 0, 2, 2, 5.
    for (int k = 0; k < A.nonzeros(); ++k) ++rowStart[A.rowIndex[k] + 1];
    for (int i = 0; i < m; ++i) rowStart[i + 1] += rowStart[i];
    rowCol.resize(A.nonzeros());
    rowVal.resize(A.nonzeros());
    std::vector<int>& next = scratchNext;
    next.assign(rowStart.begin(), rowStart.end() - 1);
    for (int j = 0; j < n; ++j)
        for (int k = A.colStart[j]; k < A.colStart[j + 1]; ++k) {
            const int at = next[A.rowIndex[k]]++;
            rowCol[at] = j;
            rowVal[at] = A.values[k];
        }

    // P: the upper triangle mirrored; zeros stored in P are left out
    pDiag.assign(n, 0.0);
    pStart.assign(n + 1, 0);
    const CscMatrix& P = p.P;
    for (int j = 0; j < n; ++j)
        for (int k = P.colStart[j]; k < P.colStart[j + 1]; ++k) {
            const int i = P.rowIndex[k];
            // The diagonal is kept apart because mirroring would enter it twice.
            if (i == j) pDiag[j] += P.values[k];
            else if (P.values[k] != 0.0) {
                ++pStart[i + 1];
                ++pStart[j + 1];
            }
        }
    for (int j = 0; j < n; ++j) pStart[j + 1] += pStart[j];
    pRow.resize(pStart[n]);
    pVal.resize(pStart[n]);
    // The write positions are a copy, so pStart itself stays at the column starts while entries
    // are placed.
    next.assign(pStart.begin(), pStart.end() - 1);
    for (int j = 0; j < n; ++j)
        for (int k = P.colStart[j]; k < P.colStart[j + 1]; ++k) {
            const int i = P.rowIndex[k];
            if (i == j || P.values[k] == 0.0) continue;
            pRow[next[j]] = i;
            pVal[next[j]++] = P.values[k];
            pRow[next[i]] = j;
            pVal[next[i]++] = P.values[k];
        }

    rowAlive.assign(m, 1);
    colAlive.assign(n, 1);
    rowCount.resize(m);
    // Zeros stored in A are counted here, so a row with count 1 may hold only a zero;
    // singletonRows tests for that.
    for (int i = 0; i < m; ++i) rowCount[i] = rowStart[i + 1] - rowStart[i];
    colCount.resize(n);
    pCount.resize(n);
    for (int j = 0; j < n; ++j) {
        colCount[j] = colStart[j + 1] - colStart[j];
        pCount[j] = pStart[j + 1] - pStart[j];
    }
}

// Must run once per row: a second call would lower the counts of its live columns again. The row's
// own rowCount is left as it was and means nothing once the row is dead.
void Work::removeRow(int i)
{
    rowAlive[i] = 0;
    for (int k = rowStart[i]; k < rowStart[i + 1]; ++k)
        if (colAlive[rowCol[k]]) --colCount[rowCol[k]];
}

void Work::removeColumn(int j)
{
    colAlive[j] = 0;
    for (int k = colStart[j]; k < colStart[j + 1]; ++k)
        if (rowAlive[colRow[k]]) --rowCount[colRow[k]];
    for (int k = pStart[j]; k < pStart[j + 1]; ++k)
        if (colAlive[pRow[k]]) --pCount[pRow[k]];
}

void Work::fixColumn(int j, double v, PresolveRule rule)
{
    PresolveStep s;
    s.rule = rule;
    s.col = j;
    s.value = v;
    // The cost at this moment already holds the shares of everything removed earlier; postsolve
    // adds the gradient of what was removed later or survived, and so obtains z for the column.
    s.qStage = q[j];
    steps.push_back(s);
    ++report->columnsRemoved[static_cast<int>(rule)];
    if (v != 0.0) {
        for (int k = colStart[j]; k < colStart[j + 1]; ++k) {
            const int i = colRow[k];
            if (!rowAlive[i]) continue;
            // With v = 2, the row 2 <= 3 x_j + x_k <= 10 becomes -4 <= x_k <= 4.
            l[i] -= colVal[k] * v;  // an infinite side stays infinite
            u[i] -= colVal[k] * v;
        }
        for (int k = pStart[j]; k < pStart[j + 1]; ++k)
            if (colAlive[pRow[k]]) q[pRow[k]] += pVal[k] * v;
        // The loop above cannot have altered q[j], since the p arrays hold no diagonal entries;
        // the diagonal's share enters here as a constant.
        c0 += q[j] * v + 0.5 * pDiag[j] * v * v;
    }
    removeColumn(j);
}

void Work::dropRow(int i, PresolveRule rule)
{
    PresolveStep s;
    s.rule = rule;
    s.row = i;
    s.lower = l[i];
    s.upper = u[i];
    steps.push_back(s);
    ++report->rowsRemoved[static_cast<int>(rule)];
    removeRow(i);
}

void Work::setInfeasible(PresolveRule rule, int row, int col, const std::string& finding)
{
    // The first finding is kept, so the report names the rule that detected the infeasibility
    // first.
    if (infeasible) return;
    infeasible = true;
    report->infeasibleRule = rule;
    report->infeasibleRow = row;
    report->infeasibleColumn = col;
    report->finding = finding;
}

void reducedProblem(Work& w, std::vector<int>& rowMap, std::vector<int>& colMap, QpProblem& r)
{
    std::vector<int>& newRow = w.scratchNewRow;
    std::vector<int>& newCol = w.scratchNewCol;
    newRow.assign(w.m, -1);
    newCol.assign(w.n, -1);
    rowMap.clear();
    colMap.clear();
    for (int i = 0; i < w.m; ++i)
        if (w.rowAlive[i]) {
            newRow[i] = static_cast<int>(rowMap.size());
            rowMap.push_back(i);
        }
    for (int j = 0; j < w.n; ++j)
        if (w.colAlive[j]) {
            newCol[j] = static_cast<int>(colMap.size());
            colMap.push_back(j);
        }
    const int m = static_cast<int>(rowMap.size()), n = static_cast<int>(colMap.size());
    r.c0 = w.c0;
    r.A.rows = m;
    r.A.cols = n;
    r.A.colStart.assign(1, 0);
    r.A.rowIndex.clear();
    r.A.values.clear();
    r.P.rows = r.P.cols = n;
    r.P.colStart.assign(1, 0);
    r.P.rowIndex.clear();
    r.P.values.clear();
    r.q.clear();
    r.lb.clear();
    r.ub.clear();
    r.l.clear();
    r.u.clear();
    std::vector<std::pair<int, double>>& col = w.scratchColumn;
    for (int jj = 0; jj < n; ++jj) {
        const int j = colMap[jj];
        for (int k = w.colStart[j]; k < w.colStart[j + 1]; ++k)
            if (w.rowAlive[w.colRow[k]]) {
                r.A.rowIndex.push_back(newRow[w.colRow[k]]);
                r.A.values.push_back(w.colVal[k]);
            }
        r.A.colStart.push_back(static_cast<int>(r.A.rowIndex.size()));
        // upper triangle: rows before j, ascending, then the diagonal
        col.clear();
        for (int k = w.pStart[j]; k < w.pStart[j + 1]; ++k) {
            const int i = w.pRow[k];
            // Each off-diagonal entry is stored in both of its columns; taking it only in the
            // later one restores the upper triangle without duplicates.
            if (w.colAlive[i] && newCol[i] < jj) col.push_back({newCol[i], w.pVal[k]});
        }
        std::sort(col.begin(), col.end());
        // Appended after the sort because jj exceeds every index kept above.
        if (w.pDiag[j] != 0.0) col.push_back({jj, w.pDiag[j]});
        for (const auto& e : col) {
            r.P.rowIndex.push_back(e.first);
            r.P.values.push_back(e.second);
        }
        r.P.colStart.push_back(static_cast<int>(r.P.rowIndex.size()));
        r.q.push_back(w.q[j]);
        r.lb.push_back(w.lb[j]);
        r.ub.push_back(w.ub[j]);
    }
    for (int i : rowMap) {
        r.l.push_back(w.l[i]);
        r.u.push_back(w.u[i]);
    }
}

} // namespace presolve
} // namespace QoMathLA
