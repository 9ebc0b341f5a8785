/*
 * Checks that the command queue hands commands out in the order they were appended, keeps its own
 * copies, and treats reading and removing as separate steps, so a command stays queued until
 * RemoveOldest is called.
 */
#include <gtest/gtest.h>
#include "TqCommandQueue.h"

TEST(TqCommandQueue, FirstInFirstOutWithCopies) {
    TqCommandQueue queue;
    TqCommandRecord out;
    EXPECT_FALSE(queue.CopyOldest(out));
    const BYTE a[] = {0x72, 0x73, 0x01, 0x00, 0x01};
    const BYTE b[] = {0x70, 0x6A};
    TqCommandRecord first(a, sizeof a, FALSE);
    queue.Append(first);
    queue.Append(TqCommandRecord(b, sizeof b, TRUE));
    first.Command[0] = 0;  // the queue holds its own copy
    ASSERT_TRUE(queue.CopyOldest(out));
    EXPECT_EQ(out.Command, std::vector<BYTE>(a, a + 5));
    EXPECT_FALSE(out.bWrapped);
    ASSERT_TRUE(queue.CopyOldest(out));  // copying leaves it queued
    EXPECT_EQ(queue.Count(), 2u);
    queue.RemoveOldest();
    ASSERT_TRUE(queue.CopyOldest(out));
    EXPECT_EQ(out.Command, std::vector<BYTE>(b, b + 2));
    EXPECT_TRUE(out.bWrapped);
    queue.Clear();
    EXPECT_FALSE(queue.CopyOldest(out));
    queue.RemoveOldest();  // on an empty list: nothing
    EXPECT_EQ(queue.Count(), 0u);
    // A null pointer gives an empty command whatever length is passed.
    EXPECT_TRUE(TqCommandRecord(nullptr, 5, FALSE).Command.empty());
}
