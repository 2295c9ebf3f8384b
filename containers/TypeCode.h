#pragma once
#include <complex>
#include <type_traits>

namespace QoMathLA {

// Compile-time constants; nothing here throws.

// Element-type codes. Codes below 3 mark plain numbers, which assignment may
// copy as raw bytes.
template <class T> struct VectorTypeCode { static constexpr int value = 3; };
template <> struct VectorTypeCode<int> { static constexpr int value = 0; };
template <> struct VectorTypeCode<double> { static constexpr int value = 1; };
template <> struct VectorTypeCode<float> { static constexpr int value = 2; };

template <class T> struct MatrixTypeCode { static constexpr int value = 5; };
template <> struct MatrixTypeCode<int> { static constexpr int value = 0; };
template <> struct MatrixTypeCode<double> { static constexpr int value = 1; };
template <> struct MatrixTypeCode<float> { static constexpr int value = 2; };
template <> struct MatrixTypeCode<std::complex<double>> { static constexpr int value = 3; };
template <> struct MatrixTypeCode<std::complex<float>> { static constexpr int value = 4; };

} // namespace QoMathLA
