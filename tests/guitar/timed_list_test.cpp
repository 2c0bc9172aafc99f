/*
 * Checks a time-ordered list that is threaded by index through a fixed array of voice records,
 * with -1 ending it in both directions. TLInsert places a record by its due time, TLRemove unlinks
 * it, and TLRemoveInsert is the step after a note-on has gone out: it relists the record for its
 * note-off or lets it go. The tests read the resulting order through one helper that follows the
 * links both ways.
 */
#include "guitar/QBEngineRecords.h"
#include "guitar/TimedList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using Voices = TimedList<PlVoicesT, 8>;

// Reading back from the tail catches a broken prev link that a walk from the head would miss.
std::vector<int> Order(const Voices& list)
{
    std::vector<int> order;
    for (int i = list.head; i != -1; i = list.rec[i].next)
        order.push_back(i);
    // The backward links tell the same story.
    std::vector<int> back;
    for (int i = list.tail; i != -1; i = list.rec[i].prev)
        back.insert(back.begin(), i);
    EXPECT_EQ(order, back);
    return order;
}

TEST(TimedList, InsertionKeepsTimeOrderAndEqualTimesFollowTheRule)
{
    Voices list;
    EXPECT_EQ(TLInsert(list, 3, 100), TL_OK);
    EXPECT_EQ(list.head, 3);
    EXPECT_EQ(list.tail, 3);
    TLInsert(list, 1, 50);
    TLInsert(list, 5, 200);
    TLInsert(list, 2, 200); // equal to the tail: after it
    TLInsert(list, 4, 100); // equal to an earlier record: before it
    TLInsert(list, 0, 10);
    // The times along this order are 10, 50, 100, 100, 200, 200.
    EXPECT_EQ(Order(list), (std::vector<int> {0, 1, 4, 3, 5, 2}));
    EXPECT_EQ(TLInsert(list, 4, 1), TL_LISTED);
    EXPECT_EQ(list.rec[4].listTime, 100) << "a listed record is not moved";
}

TEST(TimedList, ALoneRecordIsListedAndASecondRemovalIsRefused)
{
    Voices list;
    TLInsert(list, 6, 7);
    EXPECT_TRUE(TLInList(list, 6));
    EXPECT_EQ(TLRemove(list, 6), TL_OK);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.tail, -1);
    EXPECT_FALSE(TLInList(list, 6));
    EXPECT_EQ(TLRemove(list, 6), TL_NOT_LISTED);

    TLInsert(list, 1, 1);
    TLInsert(list, 2, 2);
    TLInsert(list, 3, 3);
    TLRemove(list, 2);
    EXPECT_EQ(Order(list), (std::vector<int> {1, 3}));
    TLRemove(list, 3);
    EXPECT_EQ(list.tail, 1);
}

TEST(TimedList, ASentNoteOnRelistsForItsNoteOffOrLeavesTheList)
{
    Voices list;
    TLInsert(list, 0, 1000, -1);
    EXPECT_FALSE(TLSentOn(list, 0));
    EXPECT_EQ(TLRemoveInsert(list, 0), TL_OK);
    EXPECT_FALSE(TLInList(list, 0));
    EXPECT_EQ(list.rec[0].state, TL_IDLE);
    // TLSentOn tells whether the note-on has gone out, not whether the record is listed, so it
    // stays true after the record has left.
    EXPECT_TRUE(TLSentOn(list, 0));

    TLInsert(list, 1, 1000, 250);
    EXPECT_EQ(list.rec[1].state, TL_ON_PENDING);
    EXPECT_EQ(TLRemoveInsert(list, 1), TL_OK);
    EXPECT_TRUE(TLInList(list, 1));
    EXPECT_EQ(list.rec[1].state, TL_OFF_PENDING);
    EXPECT_EQ(list.rec[1].listTime, 1250);
    EXPECT_TRUE(TLSentOn(list, 1));
    EXPECT_EQ(TLRemoveInsert(list, 2), TL_NOT_LISTED);
}

// Times were 32-bit: after 2^31 ms (about 25 days) of host run time a note-off landed in
// the past or the future and the order of the list broke.
TEST(TimedList, TimesPastTwoToTheThirtyOneMillisecondsKeepTheirOrder)
{
    Voices list;
    const int64_t late = (int64_t {1} << 31) + 1000;
    TLInsert(list, 0, late, 500);
    // Record 1 falls 1000 ms before 2^31 and record 0 the same distance after it, so the order is
    // tested across the boundary.
    TLInsert(list, 1, late - 2000);
    TLInsert(list, 2, late + 400);
    EXPECT_EQ(Order(list), (std::vector<int> {1, 0, 2}));
    TLRemoveInsert(list, 0);
    EXPECT_EQ(list.rec[0].listTime, late + 500);
    EXPECT_EQ(Order(list), (std::vector<int> {1, 2, 0}));

    // 60 days are 5,184,000,000 ms, which is also beyond 2^32. The 64-bit first factor keeps the
    // product from overflowing int.
    const int64_t weeks = int64_t {60} * 24 * 3600 * 1000; // 60 days
    TLInsert(list, 3, weeks);
    TLInsert(list, 4, weeks - 1);
    EXPECT_EQ(Order(list), (std::vector<int> {1, 2, 0, 4, 3}));
}

} // namespace
