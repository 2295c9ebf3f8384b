#pragma once
// QOMATH_API marks the classes and functions of the library's interface.
// The shared library is built with hidden symbols, so these are the only
// ones it exports; everything else stays inside it.
#if defined(_WIN32)
#  if defined(QOMATH_NUMERICS_BUILD)
#    define QOMATH_API __declspec(dllexport)
#  else
#    define QOMATH_API __declspec(dllimport)
#  endif
#else
#  define QOMATH_API __attribute__((visibility("default")))
#endif
