#pragma once
// Conversions between the QPS model, the canonical QpProblem and doqp's form.
#include "model/qp_form.h"
#include "io/qp_model.h"
#include "qp/QpProblem.h"

namespace qoio {

// The model as a QpProblem (minimisation): a maximised model has P, q and
// c0 negated. Values of magnitude >= `infinity` become +-inf; integrality is
// ignored and a semi-continuous column is relaxed to [min(lo, 0), max(up, 0)],
// as in toQpForm. P is the upper triangle of the model's Q.
QoMathLA::QpProblem toQpProblem(const QpModel& model, double infinity = 1e20);

// The problem in doqp's form: equality rows (l = u) first, then columns
// with lb = ub as x_j = value, then per row its finite upper side and its
// finite lower side negated, then per column its finite bounds likewise.
// `origin` says where each converted row comes from, so that
// modelMultipliers() gives y and z of the problem.
QpForm toQpForm(const QoMathLA::QpProblem& problem);

// 1/2 x'Px + q'x + c0.
double evaluateObjective(const QoMathLA::QpProblem& problem, const std::vector<double>& x);

} // namespace qoio
