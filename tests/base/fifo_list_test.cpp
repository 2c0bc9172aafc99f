/*
 * Exercises a doubly linked list that owns heap items, together with the LinkedString item type
 * that carries the links. Items go in through Push and Insert and come out through Pop, Remove or
 * Erase, while iterators are expected to stay usable across those changes. The Joined helper turns
 * a list into one string, so order and links are checked together.
 */
#include "base/FifoList.h"
#include "base/LinkedString.h"

#include <gtest/gtest.h>

#include <string>

using Zorvanta::FifoList;
using Zorvanta::LinkedString;

namespace {

using List = FifoList<LinkedString>;

std::string Joined(const List& list)
{
    std::string out;
    for (List::Iterator it = list.First(); it; it++)
        out += std::string(it->text) + ",";
    // Walking back from the tail must give the same items: the links agree.
    std::string back;
    for (LinkedString* item = list.Tail(); item; item = item->prev)
        back = std::string(item->text) + "," + back;
    EXPECT_EQ(out, back);
    return out;
}

} // namespace

TEST(FifoList, PushPopAndInsertKeepOrderAndLinks)
{
    List list;
    list.Push(new LinkedString("b"));
    list.Push(LinkedString("d"));
    List::Iterator it = list.First();
    // Insert leaves the iterator on the new item. From "a", two steps pass "b" and reach "d", so
    // "c" then goes in before "d".
    list.Insert(it, new LinkedString("a")); // before the head
    EXPECT_STREQ(it->text, "a");
    ++it;
    ++it;
    list.Insert(it, LinkedString("c")); // in the middle
    List::Iterator end;
    list.Insert(end, new LinkedString("e")); // at the end: appends
    EXPECT_STREQ(end->text, "e");
    // A null item is ignored, which keeps the count at 5.
    list.Insert(end, nullptr);
    EXPECT_EQ(Joined(list), "a,b,c,d,e,");
    EXPECT_EQ(list.Count(), 5u);

    LinkedString* first = list.Pop();
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->text, "a");
    // A popped item belongs to the caller and must no longer point into the list.
    EXPECT_EQ(first->next, nullptr);
    EXPECT_EQ(first->prev, nullptr);
    delete first;
    EXPECT_EQ(Joined(list), "b,c,d,e,");
}

TEST(FifoList, RemoveAndEraseAdvanceTheIteratorAndStopAtTheEnd)
{
    List list;
    for (const char* s : {"a", "b", "c"})
        list.Push(new LinkedString(s));
    List::Iterator it = list.First();
    ++it;
    // Remove hands the item over and moves the iterator to its successor, so the caller can delete
    // "b" and carry on from "c".
    LinkedString* b = list.Remove(it);
    EXPECT_STREQ(b->text, "b");
    EXPECT_STREQ(it->text, "c");
    delete b;
    list.Erase(it); // the tail
    EXPECT_TRUE(it.AtEnd());
    EXPECT_EQ(list.Remove(it), nullptr);
    it++;
    EXPECT_TRUE(it.AtEnd());
    EXPECT_EQ(Joined(list), "a,");
    EXPECT_EQ(list.Tail(), list.Head());

    list.DeleteItems();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.Pop(), nullptr);
}

TEST(LinkedString, CopyClearsLinksAndFindReplaceCharChangesEveryByte)
{
    List list;
    list.Push(new LinkedString("C:\\a\\b"));
    list.Push(new LinkedString("x"));
    // The source has a successor, so a plain copy of its links would leave this copy pointing into
    // a list it isn't part of.
    LinkedString copy(*list.Head());
    EXPECT_EQ(copy.next, nullptr);
    EXPECT_EQ(copy.prev, nullptr);
    copy.FindReplaceChar('\\', '/');
    EXPECT_STREQ(copy.text, "C:/a/b");
    EXPECT_STREQ(list.Head()->text, "C:\\a\\b");
}
