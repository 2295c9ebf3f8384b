#pragma once
// Argument checks shared by the BLAS and LAPACK bindings, which make them
// before calling the system library so that its XERBLA never runs.
namespace qo_kernel {

// True when c is one of the upper-case letters, in either case.
inline bool oneOf(char c, const char* letters)
{
    for (; *letters; ++letters)
        if (c == *letters || c == *letters + ('a' - 'A')) return true;
    return false;
}

// max(1, v): the least leading dimension of an array of v rows.
inline int atLeastOne(int v) { return v > 1 ? v : 1; }

} // namespace qo_kernel
