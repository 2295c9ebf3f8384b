#pragma once
// printf's "%W.Df" of a double, written without the C library's general
// conversion: the node log prints a few thousand fields a search, each
// rounded here from the exact product of the value and 10^D.

namespace QoMathLA {

// Writes what snprintf(out, size, "%*.*f", width, decimals, v) writes (the
// same characters: rounded to the nearest, ties to even, from the exact
// value) and returns what it returns, the length of the whole text.
// 0 <= decimals <= 8.
int writeFixed(char* out, int size, double v, int width, int decimals);

} // namespace QoMathLA
