// CholeskySolver: the analysis of A at construction (diagonal, decoupled
// variables, the coupled block in compressed-row form), copies and new
// values on the same pattern.
#include "solvers/CholeskySolver.h"

namespace QoMathLA {

namespace {

// A with its elements in the order the sparse transpose produces. A matrix
// that stores nothing has no transpose; it is returned as it is.
SparseMatrix<double> normalised(const SparseMatrix<double>& A)
{
    if (A.nonzeros == 0) return SparseMatrix<double>(A);
    return SparseMatrix<double>(A.transpose().transpose());
}

} // namespace

CholeskySolver::CholeskySolver(const SparseMatrix<double>& A)
{
    if (A.rows != A.cols) throw xmsg(6, "Cholesky Solver constructor");
    const SparseMatrix<double> S = normalised(A);
    const int n = S.rows;
    dimension = n;
    isDiagonal = S.nonzeros == n;
    if (n == 0) return;  // nothing to solve
    diagonal = S.getDiagonal();
    for (int i = 0; i < n; ++i)
        if (diagonal[i] == 0.0) throw xmsg(6, "Cholesky Solver constructor");
    if (isDiagonal) return;

    coupled = Vector<bool>(n);
    for (int i = 0; i < n; ++i) coupled[i] = S.getNonzeros(i) != 1;
    matrix = SparseMatrix<double>(S, coupled, coupled);
    const int k = matrix.rows;
    const int nnz = matrix.nonzeros;
    const int* counts = matrix.getIndexData() + 4;
    const int* cols = counts + k;

    rowStart = Vector<int>(k + 1);
    rowStart[0] = 1;
    for (int i = 1; i < k; ++i) rowStart[i] = rowStart[i - 1] + counts[i - 1];
    rowStart[k] = nnz + 1;
    colIndex = Vector<int>(nnz, cols);

    // Every row of the block holds its (nonzero) diagonal entry, once.
    offDiagonalCount = nnz - k;
    offRowStart = Vector<int>(k + 1);
    offRowStart[0] = rowStart[0];
    for (int i = 1; i < k; ++i) offRowStart[i] = rowStart[i] - i;
    offRowStart[k] = offDiagonalCount + 1;
    offColIndex = Vector<int>(offDiagonalCount);
    for (int i = 0, q = 0; i < k; ++i)
        for (int p = rowStart[i] - 1; p < rowStart[i + 1] - 1; ++p)
            if (cols[p] != i + 1) offColIndex[q++] = cols[p];

    permutation = Vector<int>(k + 1);
    permutation.fill(0);
    eliminationTree = Vector<int>(k);
    superStart = Vector<int>(k + 1);
    superRowStart = Vector<int>(k + 1);
    superValueStart = Vector<int>(k + 1);
    columnCount = Vector<int>(k);
    superOfColumn = Vector<int>(k);
    order = k;
    factorCount = realWorkCount = intWorkCount = 0;
}

CholeskySolver::CholeskySolver(const CholeskySolver& other)
    : order(other.order), offDiagonalCount(other.offDiagonalCount),
      factorCount(other.factorCount), realWorkCount(other.realWorkCount),
      intWorkCount(other.intWorkCount), dimension(other.dimension),
      isDiagonal(other.isDiagonal), matrix(other.matrix), rowStart(other.rowStart),
      colIndex(other.colIndex), offRowStart(other.offRowStart),
      offColIndex(other.offColIndex), permutation(other.permutation),
      eliminationTree(other.eliminationTree), superStart(other.superStart),
      superRowStart(other.superRowStart), superValueStart(other.superValueStart),
      columnCount(other.columnCount), superOfColumn(other.superOfColumn),
      factorIndex(other.factorIndex), coupled(other.coupled),
      blockValues(other.blockValues), factor(other.factor), diagonal(other.diagonal)
{
}

CholeskySolver& CholeskySolver::operator=(const CholeskySolver& other)
{
    if (this == &other) return *this;
    order = other.order;
    offDiagonalCount = other.offDiagonalCount;
    factorCount = other.factorCount;
    realWorkCount = other.realWorkCount;
    intWorkCount = other.intWorkCount;
    dimension = other.dimension;
    isDiagonal = other.isDiagonal;
    matrix = other.matrix;
    rowStart = other.rowStart;
    colIndex = other.colIndex;
    offRowStart = other.offRowStart;
    offColIndex = other.offColIndex;
    permutation = other.permutation;
    eliminationTree = other.eliminationTree;
    superStart = other.superStart;
    superRowStart = other.superRowStart;
    superValueStart = other.superValueStart;
    columnCount = other.columnCount;
    superOfColumn = other.superOfColumn;
    factorIndex = other.factorIndex;
    coupled = other.coupled;
    blockValues = other.blockValues;
    factor = other.factor;
    diagonal = other.diagonal;
    return *this;
}

void CholeskySolver::updateValues(const SparseMatrix<double>& A)
{
    // The factorization reads the block through positions fixed by the
    // analysis, and the decoupled variables see only their diagonal: a
    // pattern that differs would be read out of place or in part. A
    // decoupled diagonal may drop out (it then divides by zero).
    const char* text = "CholeskySolver updateValues";
    if (A.rows != dimension || A.cols != dimension) throw xmsg(5, text);
    if (dimension == 0) return;
    if (!isDiagonal && A.nonzeros == 0) throw xmsg(5, text);
    const SparseMatrix<double> S = normalised(A);
    int decoupledStored = 0;
    if (S.nonzeros > 0) {
        const int* counts = S.getIndexData() + 4;
        const int* cols = counts + dimension;
        for (int i = 0, p = 0; i < dimension; p += counts[i], ++i) {
            if ((!isDiagonal && coupled[i]) || counts[i] == 0) continue;
            if (counts[i] > 1 || cols[p] != i + 1) throw xmsg(5, text);
            ++decoupledStored;
        }
    }
    if (isDiagonal) {
        diagonal = S.getDiagonal();
        return;
    }
    SparseMatrix<double> block(S, coupled, coupled);
    if (block.rows != order || block.nonzeros != matrix.nonzeros ||
        S.nonzeros != block.nonzeros + decoupledStored)
        throw xmsg(5, text);
    const int* blockCounts = block.getIndexData() + 4;
    const int* blockCols = blockCounts + order;
    for (int i = 0; i < order; ++i)
        if (rowStart[i + 1] - rowStart[i] != blockCounts[i]) throw xmsg(5, text);
    for (int p = 0; p < block.nonzeros; ++p)
        if (blockCols[p] != colIndex[p]) throw xmsg(5, text);
    diagonal = S.getDiagonal();
    matrix = block;
}

} // namespace QoMathLA
