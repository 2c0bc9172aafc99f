#include "AllocCounter.h"
#include "CountedThread.h"

#include "base/Delegate.h"
#include "base/Object.h"
#include "plugin/ListenerSet.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Appends its number to a shared fixed list when told. Equal only to itself.
struct Numbered : Zorvanta::Delegate, Zorvanta::Object {
    Numbered(int n, int* list, int* count)
        : number(n)
        , heard(list)
        , heardCount(count)
    {
    }
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    bool equals_to(const Zorvanta::AbstractDelegate& other) const override { return &other == this; }
    void operator()() override { heard[(*heardCount)++] = number; }
    int number;
    int* heard;
    int* heardCount;
};

} // namespace

// A full set told on a control thread copies its listeners into no heap list, and an Add
// past its capacity is refused, leaving the others in their order.
TEST(ListenerSet, AFullSetIsToldInOrderWithoutAllocatingAndRefusesOneMore)
{
    plugin::ListenerSet<Zorvanta::Delegate> set;
    int heard[plugin::kListenersPerSet + 1] = {};
    int count = 0;
    std::vector<Zorvanta::Ref<Numbered>> listeners;
    for (int i = 0; i <= static_cast<int>(plugin::kListenersPerSet); ++i)
        listeners.emplace_back(new Numbered(i, heard, &count));
    for (size_t i = 0; i < plugin::kListenersPerSet; ++i)
        EXPECT_TRUE(set.Add(listeners[i].get()));
    EXPECT_FALSE(set.Add(listeners.back().get()));
    EXPECT_TRUE(set.Remove(listeners[3].get()));
    EXPECT_TRUE(set.Add(listeners[3].get()));

    kvtest::ResetAudioThreadAllocations();
    {
        kvtest::HostRenderThread counted; // counted, yet not an audio thread: the control path
        EXPECT_TRUE(set.ForEach([](Zorvanta::Delegate& d) { d(); }));
    }
    EXPECT_EQ(kvtest::AudioThreadAllocations(), 0u);
    ASSERT_EQ(count, static_cast<int>(plugin::kListenersPerSet));
    std::vector<int> order(heard, heard + count);
    std::vector<int> wanted;
    for (int i = 0; i < static_cast<int>(plugin::kListenersPerSet); ++i)
        if (i != 3)
            wanted.push_back(i);
    wanted.push_back(3);
    EXPECT_EQ(order, wanted);
}
