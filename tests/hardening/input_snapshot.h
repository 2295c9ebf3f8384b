#pragma once
// Bitwise copies of a caller's containers taken before a call, to show that
// the call left them exactly as they were (NaNs and signed zeros included).
#include <cstring>
#include <limits>
#include <new>
#include <string>
#include <vector>

#include "QoMathNumerics.h"

namespace hardening {

// The logical elements and shape of a container, as raw bytes.
struct Snapshot {
    std::vector<long long> shape;
    std::vector<unsigned char> bytes;

    bool operator==(const Snapshot& o) const { return shape == o.shape && bytes == o.bytes; }
    bool operator!=(const Snapshot& o) const { return !(*this == o); }

    template <class T>
    void add(const T& value)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(&value);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
};

template <class T>
Snapshot snapshot(const QoMathLA::Vector<T>& v)
{
    Snapshot s;
    s.shape = {v.getSize()};
    for (int i = 0; i < v.getSize(); ++i) s.add(v[i]);
    return s;
}

inline Snapshot snapshot(const QoMathLA::Matrix<double>& a)
{
    Snapshot s;
    s.shape = {a.getRows(), a.getColumns(), a.transposed ? 1 : 0};
    for (int j = 0; j < a.getColumns(); ++j)
        for (int i = 0; i < a.getRows(); ++i) s.add(a(i, j));
    return s;
}

inline Snapshot snapshot(const QoMathLA::SparseMatrix<double>& a)
{
    Snapshot s;
    s.shape = {a.rows, a.cols, a.nonzeros};
    if (a.index.data)
        for (int k = 0; k < 4 + a.rows + a.nonzeros; ++k) s.add(a.index.data[k]);
    for (int k = 0; k < a.nonzeros; ++k) s.add(a.values.data[k]);
    return s;
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Runs f and tells how it ended: "ok", "xmsg <code> <message>", "int <value>",
// or the name of another exception type.
template <class F>
std::string outcome(F&& f)
{
    try {
        f();
        return "ok";
    } catch (const QoMathLA::xmsg& e) {
        return "xmsg " + std::to_string(e.code) + " " + e.message;
    } catch (int v) {
        return "int " + std::to_string(v);
    } catch (const std::string& s) {
        return s;
    } catch (const std::bad_alloc&) {
        return "bad_alloc";
    } catch (const std::exception& e) {
        return std::string("exception ") + e.what();
    }
}

}  // namespace hardening
