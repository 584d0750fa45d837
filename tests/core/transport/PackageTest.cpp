/*
 * Checks the package that carries a request's buffers, and the small result type beside it. A
 * package stores buffers under ids, and its length, data and timeout calls act on the one
 * selected, so a buffer must be added and selected before they are used. makePackage fills id 1
 * from its first vector and id 2 from its second.
 */
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "core/transport/IOResult.h"
#include "core/transport/RQPackage.h"

using namespace Qel::Model;

namespace {

// Uses length() to show that no buffer is selected, both in a new package and after clear().
void expectMissing(RQPackage& p)
{
    try {
        p.length();
        FAIL() << "no error for a missing buffer";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ("can't find data in RQPackage\n", e.what());
    }
}

TEST(RQPackage, NewPackageHasNoSelectionAndBothFlags)
{
    RQPackage p;
    EXPECT_TRUE(p.doWrite());
    EXPECT_TRUE(p.doRead());
    EXPECT_EQ(-1, p.selected());
    expectMissing(p);
    EXPECT_THROW(p.data(), std::runtime_error);
    EXPECT_THROW(p.setTimeout(3), std::runtime_error);
    EXPECT_THROW(p.buffer(1), std::runtime_error);
}

TEST(RQPackage, AddBufferRefusesTakenIdNullDataAndNegativeLength)
{
    const std::uint8_t a[] = {1, 2, 3};
    const std::uint8_t b[] = {9};
    RQPackage p;
    ASSERT_TRUE(p.addBuffer(1, a, 3, 100));
    EXPECT_FALSE(p.addBuffer(1, b, 1, 5));      // taken: the first stays
    EXPECT_FALSE(p.addBuffer(2, nullptr, 1, 5));
    EXPECT_FALSE(p.addBuffer(3, a, -1, 5));     // would make new[] fail
    // The smallest int, written as a subtraction because 2147483648 itself does not fit in an int.
    EXPECT_FALSE(p.addBuffer(4, a, -2147483647 - 1, 5));
    RQBuffer* buf = p.buffer(1);
    ASSERT_EQ(3, buf->length);
    EXPECT_EQ(100, buf->timeout);
    EXPECT_EQ(1, buf->data[0]);
    EXPECT_EQ(3, buf->data[2]);
    // A refused add leaves no entry behind under its id.
    EXPECT_THROW(p.buffer(3), std::runtime_error);
}

TEST(RQPackage, SelectActsOnTheChosenBufferAndAFailedSelectKeepsIt)
{
    // The caller owns the returned package, hence the delete at the end.
    auto* p = makePackage({1, 2, 3, 4}, {7, 8}, true, false, 40, 50);
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(p->doWrite());
    EXPECT_FALSE(p->doRead());
    ASSERT_TRUE(p->select(2));
    EXPECT_EQ(2, p->length());
    EXPECT_EQ(50, p->timeout());
    EXPECT_FALSE(p->select(3));
    EXPECT_EQ(2, p->selected());
    EXPECT_EQ(7, p->data()[0]);
    // Changes only the selected buffer: id 2 goes from 50 to 77 while id 1 still shows 40 below.
    p->setTimeout(77);
    EXPECT_EQ(77, p->buffer(2)->timeout);
    ASSERT_TRUE(p->select(1));
    EXPECT_EQ(4, p->length());
    EXPECT_EQ(40, p->timeout());
    p->clear();
    expectMissing(*p);
    delete p;
}

TEST(RQPackage, MakePackageCopiesAndKeepsEmptyBuffersNonNull)
{
    std::vector<std::uint8_t> cmd{0x10, 0x20};
    std::unique_ptr<RQPackage> p(makePackage(cmd, {}, false, true, 1, 2));
    ASSERT_NE(nullptr, p);
    // Changing the source afterwards shows whether the package has its own copy: it must still
    // hold 0x10.
    cmd[0] = 0xFF;
    ASSERT_TRUE(p->select(1));
    EXPECT_EQ(0x10, p->data()[0]);
    // An empty vector still yields a selectable buffer of length 0 with a non-null pointer,
    // although addBuffer refuses null data.
    ASSERT_TRUE(p->select(2));
    EXPECT_EQ(0, p->length());
    EXPECT_NE(nullptr, p->data());
    EXPECT_FALSE(p->doWrite());
    EXPECT_TRUE(p->doRead());
}

TEST(IOResult, SuccessIsCodeZeroAndDefaultIsNotOk)
{
    IOResult d;
    EXPECT_FALSE(d.ok());
    EXPECT_EQ("", d.message());
    // The default result has code 0 just like success(), so only ok() tells the two apart.
    EXPECT_EQ(0, d.code());
    EXPECT_EQ(0, d.detail());
    IOResult s = IOResult::success();
    EXPECT_TRUE(s.ok());
    EXPECT_EQ("success", s.message());
    EXPECT_EQ(0, s.code());
    // A result can be ok with a code other than 0, here 6.
    IOResult copy(true, "read session success", 6, 0);
    IOResult assigned;
    assigned = copy;
    EXPECT_EQ(6, assigned.code());
    EXPECT_EQ("read session success", assigned.message());
}

} // namespace
