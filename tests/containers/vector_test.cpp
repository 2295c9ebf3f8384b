// Vector construction, assignment, views and comparison.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "QoMathNumerics.h"

using namespace QoMathLA;

namespace {

// Pins down how vectors are built, assigned, viewed and compared, using short literal vectors
// checked element by element. Much of it turns on who shares a block: a copy made with the flag
// false and a Range view see each other's writes, while assigning one vector to another leaves the
// target with elements of its own. Assigning a scalar or calling fill writes into the existing
// block, so those changes do reach the sharers.
Vector<double> make(std::initializer_list<double> values)
{
    Vector<double> v(static_cast<int>(values.size()));
    int i = 0;
    for (double x : values) v[i++] = x;
    return VectorSoft<double>(v);
}

void expectElements(const Vector<double>& v, std::initializer_list<double> expected)
{
    // A size mismatch leaves this helper before the loop can index past the end of v. It does not
    // end the calling test.
    ASSERT_EQ(v.getSize(), static_cast<int>(expected.size()));
    int i = 0;
    for (double x : expected) {
        EXPECT_EQ(v[i], x) << "element " << i;
        ++i;
    }
}

TEST(Vector, SizesBelowOneAreEmpty)
{
    for (int n : {0, -5}) {
        Vector<double> v(n);
        EXPECT_EQ(v.getSize(), 0) << "n = " << n;
        EXPECT_EQ(v.first, 0);
        EXPECT_EQ(v.last, -1);
        EXPECT_EQ(v.stride, 1);
        EXPECT_EQ(v.storage.lock, nullptr);
        EXPECT_EQ(v.storage.data, nullptr);
    }
}

TEST(Vector, LengthRuleUsesTruncatingDivision)
{
    // (9 - 0) / 4 truncates to 2, and adding 1 gives 3. In the last case (5 - 1) / -1 + 1 would be
    // -3, and the expected length is 0.
    EXPECT_EQ(sliceLength(0, 9, 4), 3);   // 0, 4, 8
    EXPECT_EQ(sliceLength(2, 1, 1), 0);
    EXPECT_EQ(sliceLength(5, 1, -2), 3);  // 5, 3, 1
    EXPECT_EQ(sliceLength(1, 5, -1), 0);
}

TEST(Vector, TypeCodeComesFromTheElementType)
{
    EXPECT_EQ(Vector<int>().typeCode, 0);
    EXPECT_EQ(Vector<double>(2).typeCode, 1);
    EXPECT_EQ(Vector<float>().typeCode, 2);
    EXPECT_EQ(Vector<bool>(2).typeCode, 3);
    Matrix<double> m(2, 2);
    EXPECT_EQ(m.row(0).typeCode, 1) << "a matrix view carries the matrix's code";
}

TEST(Vector, ScalarAssignment)
{
    Vector<double> empty;
    // An empty vector grows to one element, whereas a non-empty one keeps its length and is
    // filled.
    empty = 7.5;
    expectElements(empty, {7.5});

    Vector<double> v = make({1, 2, 3});
    Vector<double> sharer(v, false);
    v = 7.5;
    expectElements(sharer, {7.5, 7.5, 7.5});
}

TEST(Vector, SelfAssignmentKeepsElements)
{
    Vector<double> v = make({1, 2, 3});
    Vector<double>& alias = v;
    v = alias;
    expectElements(v, {1, 2, 3});
}

TEST(Vector, AssigningASharerDetachesIt)
{
    Vector<double> a = make({1, 2});
    Vector<double> b(a, false);
    Vector<double> c = make({5, 6});
    // b must let go of the block it shares with a. Copying into that block instead would turn a
    // into {5, 6}.
    b = c;
    b[0] = 9.0;
    expectElements(a, {1, 2});
    expectElements(b, {9, 6});
    expectElements(c, {5, 6});
}

TEST(Vector, AssignmentFromAViewCompactsIt)
{
    Vector<double> a = make({1, 2, 3, 4, 5});
    Vector<double> b;
    b = a(Range(1, 3, 1));
    expectElements(b, {2, 3, 4});
    EXPECT_EQ(b.first, 0);
    EXPECT_EQ(b.stride, 1);
    // Only the three selected elements are held, not the five of the block that the view came
    // from.
    EXPECT_EQ(b.storage.size, 3);
}

TEST(Vector, CopyValuesWritesTheShorterLength)
{
    Vector<double> into3 = make({0, 0, 0});
    into3.copyValues(make({1, 2, 3, 4, 5}));
    expectElements(into3, {1, 2, 3});

    Vector<double> into5 = make({0, 0, 0, 8, 9});
    into5.copyValues(make({1, 2, 3}));
    expectElements(into5, {1, 2, 3, 8, 9});

    // Strided source and target (a matrix row is strided).
    Matrix<double> m(2, 3);
    m = 0.0;
    // Row 1 of a 2 x 3 matrix steps by 2, so a copy that ignored the stride would spill into row
    // 0, which m(0, 2) checks.
    Vector<double> row = m.row(1);
    row.copyValues(make({4, 5, 6}));
    EXPECT_EQ(m(1, 0), 4.0);
    EXPECT_EQ(m(1, 2), 6.0);
    EXPECT_EQ(m(0, 2), 0.0);

    Vector<int> ints(3);
    ints = 0;
    Vector<int> src(2);
    src[0] = 7; src[1] = 8;
    ints.copyValues(src);
    EXPECT_EQ(ints[0], 7);
    EXPECT_EQ(ints[1], 8);
    EXPECT_EQ(ints[2], 0);
}

TEST(Vector, Views)
{
    Vector<double> a = make({1, 2, 3, 4, 5});
    // A start of -1 selects the whole vector, whatever the end value says.
    Vector<double> whole = a(Range(-1, 0, 1));
    EXPECT_EQ(whole.getSize(), 5);
    Vector<double> mid = a(Range(1, 2, 1));
    expectElements(mid, {2, 3});
    mid[0] = 20.0;
    EXPECT_EQ(a[1], 20.0) << "a view shares the block";
    // Indices count from the view, not from the block: mid begins at a[1], so its element 1 is
    // a[2], which is 3.
    Vector<double> inner = mid(Range(1, 1, 1));
    expectElements(inner, {3});

    try {
        (void)a(Range(0, 4, 2));
        FAIL() << "expected the integer -1 for a stride mismatch";
    } catch (int e) {
        EXPECT_EQ(e, -1);
    }
}

TEST(Vector, EqualityComparesTheCommonPrefix)
{
    // Equality here is not transitive: {1, 2} equals {1, 2, 3} and also {1, 2, 4}, and an empty
    // vector equals everything. Compare sizes separately where length matters.
    EXPECT_TRUE(make({1, 2}) == make({1, 2, 3}));
    EXPECT_TRUE(make({1, 2, 3}) == make({1, 2}));
    EXPECT_FALSE(make({1, 2}) == make({1, 3}));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(make({1, nan}) == make({1, nan}));
    EXPECT_TRUE(Vector<double>() == make({4}));
}

// Its assignment adds 100, which makes the number of assignments visible: a stored 1 reads 101
// after one assignment, 201 after two, and stays 1 if the bytes were merely copied.
struct Item {
    int v = -1;
    Item& operator=(const Item& o)
    {
        v = o.v + 100;  // marks an element-by-element assignment
        return *this;
    }
};

TEST(Vector, ClassElementsAreAssignedOneByOne)
{
    Vector<Item> a(2);
    EXPECT_EQ(a.typeCode, 3);
    EXPECT_EQ(a[0].v, -1) << "class elements are default-constructed";
    a[0].v = 1;
    a[1].v = 2;
    Vector<Item> b;
    b = a;
    EXPECT_EQ(b[0].v, 101);
    EXPECT_EQ(b[1].v, 102);
}

TEST(Vector, FillReachesEverySharer)
{
    Vector<double> a = make({1, 2, 3});
    // Covers elements 0 and 1, so the third element of a must survive the fill.
    Vector<double> view = a(Range(0, 1, 1));
    view.fill(0.5);
    expectElements(a, {0.5, 0.5, 3});
}

}  // namespace
