#pragma once
// Linkage of the numerical kernel library's routines.
//
// Every routine takes all of its arguments by address. A character argument
// ('N', 'T', 'U', 'O', 'A') is followed by its length, passed by value (always 1
// from this library). Dense arrays are column-major with a leading dimension.

#if defined(_WIN32)
#  if defined(QOMATH_CONTROL_UTILITY_BUILD)
#    define QO_KERNEL_API __declspec(dllexport)
#  else
#    define QO_KERNEL_API __declspec(dllimport)
#  endif
#else
#  define QO_KERNEL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#  define QO_KERNEL_BEGIN extern "C" {
#  define QO_KERNEL_END }
#else
#  define QO_KERNEL_BEGIN
#  define QO_KERNEL_END
#endif

/* Length of a character argument, passed by value right after it. */
typedef int qo_charlen;
