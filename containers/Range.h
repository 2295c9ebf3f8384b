#pragma once

namespace QoMathLA {

// Nothing in this header throws.

// Positions of a sub-vector or sub-matrix view, as offsets from the viewed
// object's own first position; a negative `first` means the whole extent.
struct Range {
    int first;
    int last;
    int stride;

    Range(int first_ = -1, int last_ = 0, int stride_ = 1)
        : first(first_), last(last_), stride(stride_) {}
};

// Number of positions first, first + stride, ... up to last (inclusive).
inline int sliceLength(int first, int last, int stride)
{
    if (stride == 0) return 0;
    if ((stride > 0 && last < first) || (stride < 0 && last > first)) return 0;
    return (last - first) / stride + 1;
}

} // namespace QoMathLA
