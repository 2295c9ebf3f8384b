#pragma once
// Umbrella header of the QoMathNumerics library.

#include "containers/xmsg.h"
#include "containers/Range.h"
#include "containers/SharedStorage.h"
#include "containers/Vector.h"
#include "containers/Matrix.h"
#include "containers/VectorArithmetic.h"
#include "containers/MatrixArithmetic.h"
#include "containers/SparseMatrix.h"

#include "solvers/DenseCholeskySolver.h"
#include "solvers/DenseGaussianSolver.h"
#include "solvers/CholeskySolver.h"
#include "solvers/GaussianSolver.h"

#include "qp/QoQuadraticProgram.h"
#include "qp/QpProblem.h"
#include "qp/QpSolver.h"

#include "mip/IntegerProgram.h"

#include "analysis/SVDSubMatrix.h"
#include "analysis/QoSVDAnalysis.h"
