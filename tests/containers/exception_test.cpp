// xmsg is a std::exception: a caller's catch of either type takes it, with
// the failing operation's text as what() and the error kind kept in code.
#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>

#include "QoMathNumerics.h"

using namespace QoMathLA;

namespace {

// One failing operation and the error it must raise. The test runs call twice, so it has to build
// its own operands each time.
struct ThrowCase {
    const char* name;
    std::function<void()> call;
    int code;
    const char* text;
};

TEST(Exception, XmsgIsCaughtAsStdException)
{
    const ThrowCase cases[] = {
        {"vector sum of lengths 2 and 3", [] { Vector<double> a(2), b(3); a.fill(1); b.fill(1); (void)(a + b); }, 5,
         "Vector + Vector"},
        {"division by a zero scalar", [] { Vector<double> a(2); a.fill(1); (void)(a / 0.0); }, 10, "Vector / Type"},
        {"matrix product 2x3 by 2x3", [] { Matrix<double> A(2, 3), B(2, 3); A.fill(1); B.fill(1); (void)(A * B); }, 5,
         "Matrix * Matrix"},
        {"transposed matrix to a kernel", [] { Matrix<double> A(2, 2); (void)A.getTranspose().getFortranData(); }, 9,
         "Matrix: get data for Fortran call"},
    };
    for (const ThrowCase& c : cases) {
        try {
            c.call();
            // Reached only when the call returns without throwing.
            ADD_FAILURE() << c.name << ": expected xmsg " << c.code;
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), c.text) << c.name;
            // The cast gives null if the caught object is not an xmsg, and the assertion then
            // stops the test before x is used.
            const xmsg* x = dynamic_cast<const xmsg*>(&e);
            ASSERT_NE(x, nullptr) << c.name << ": the std::exception is an xmsg";
            EXPECT_EQ(x->code, c.code) << c.name;
            EXPECT_EQ(x->message, c.text) << c.name;
        }
        // The second run catches by the library's own type, where the first went through the base
        // class.
        EXPECT_THROW(c.call(), xmsg) << c.name;
    }
}

TEST(Exception, CopiesKeepCodeAndText)
{
    xmsg original(6, "Cholesky factorize");
    xmsg copy = original;
    // Changing the original after the copy shows that the copy holds its own text.
    original.message = "changed";
    EXPECT_EQ(copy.code, 6);
    EXPECT_STREQ(copy.what(), "Cholesky factorize");
    // A null text must read back as an empty string, not as a null pointer.
    const xmsg empty(7, nullptr);
    EXPECT_STREQ(empty.what(), "");
}

} // namespace
