/*
 * Checks what a BankItem holds when empty, which fields decide equality, and how it behaves as an
 * element of a FifoList. An entry carries its list links beside its values, so assigning to a
 * linked entry must change the values alone or the chain around it breaks. Lists are filled both
 * with pointers from new and with temporaries.
 */
#include "sampler/BankItem.h"

#include "base/FifoList.h"

#include <gtest/gtest.h>

#include <string>

using Zorvanta::BankItem;
using Zorvanta::FifoList;
using Zorvanta::ProgItem;

TEST(BankItem, TheEmptyEntryHasNoNamesAndNumberMinusOne)
{
    BankItem item;
    EXPECT_STREQ(item.path, "");
    EXPECT_STREQ(item.bankName, "");
    EXPECT_STREQ(item.name, "");
    EXPECT_EQ(item.number, -1);
    EXPECT_EQ(item.id, 0xFFFFFFFFu);
    EXPECT_EQ(item.flag, 0);

    // Starts from values that all differ from the empty ones, so the checks after Init() pass only
    // if it overwrites them.
    BankItem full("/b/Kavel4_0AC44.zvn", "Kavel4", 3, "Nylon", 17, 1);
    full.Init();
    EXPECT_STREQ(full.path, "");
    EXPECT_STREQ(full.name, "");
    EXPECT_EQ(full.number, -1);
    EXPECT_EQ(full.id, 0xFFFFFFFFu);
}

TEST(BankItem, EqualityComparesTheNumberAndThePathAndBankNameWhereBothHaveThem)
{
    const BankItem base("/b/A_0AC44.zvn", "Acoustic", 5, "Steel", 40, 0);
    struct Case {
        const char* what;
        BankItem other;
        bool equal;
    } cases[] = {
        {"the same entry", base, true},
        {"another item name and id", BankItem("/b/A_0AC44.zvn", "Acoustic", 5, "Other", 99, 1), true},
        {"no path and no bank name", BankItem("", "", 5, "", 0, 0), true},
        {"no path, same bank name", BankItem("", "Acoustic", 5, "", 0, 0), true},
        {"no bank name, same path", BankItem("/b/A_0AC44.zvn", "", 5, "", 0, 0), true},
        {"another number", BankItem("/b/A_0AC44.zvn", "Acoustic", 6, "Steel", 40, 0), false},
        {"another path", BankItem("/c/A_0AC44.zvn", "Acoustic", 5, "Steel", 40, 0), false},
        {"another bank name", BankItem("/b/A_0AC44.zvn", "Electric", 5, "Steel", 40, 0), false},
        {"bank name of another case", BankItem("/b/A_0AC44.zvn", "acoustic", 5, "Steel", 40, 0), false},
        {"empty entry, other number", BankItem(), false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base == c.other, c.equal) << c.what;
        // An empty path or bank name on either side is left out of the comparison, so both orders
        // must agree. Equality is not transitive: an entry with number 5 and no names matches both
        // the "Acoustic" and the "Electric" entry.
        EXPECT_EQ(c.other == base, c.equal) << c.what << " (swapped)";
    }
}

TEST(BankItem, AssignmentCopiesTheValuesAndLeavesTheTargetInItsPlace)
{
    FifoList<BankItem> list;
    list.Push(new BankItem("/a", "A", 0, "first", 1, 0));
    list.Push(new BankItem("/b", "B", 1, "second", 2, 0));
    list.Push(new BankItem("/c", "C", 2, "third", 3, 0));

    auto at = list.First();
    ++at;
    BankItem* middle = at.Item();
    *middle = BankItem("/x", "X", 9, "replaced", 7, 1);

    // The forward walk would lose "third" if the assignment had also copied the links of the
    // temporary, which is in no list. The check of Tail()->prev covers the backward link.
    std::string order;
    for (auto it = list.First(); it; ++it)
        order += std::string(it->name) + ",";
    EXPECT_EQ(order, "first,replaced,third,");
    EXPECT_STREQ(middle->path, "/x");
    EXPECT_STREQ(middle->bankName, "X");
    EXPECT_EQ(middle->number, 9);
    EXPECT_EQ(middle->id, 7u);
    EXPECT_EQ(middle->flag, 1);
    EXPECT_EQ(list.Tail()->prev, middle);
}

TEST(BankItem, ProgramAndBankEntriesBothLiveInLists)
{
    FifoList<ProgItem> programs;
    // The temporary dies with this statement, so the element read through Tail() below has to be
    // the list's own.
    programs.Push(ProgItem("Nylon", 0, 10, 0));
    programs.Push(ProgItem("Steel", 1, 11, 0));
    EXPECT_EQ(programs.Count(), 2u);
    EXPECT_STREQ(programs.Tail()->name, "Steel");

    FifoList<BankItem> banks;
    banks.Push(BankItem("/a", "A", 0, "x", 1, 0));
    banks.Push(BankItem("/b", "B", 1, "y", 2, 0));
    auto it = banks.First();
    ++it;
    EXPECT_STREQ(it->bankName, "B"); // reached through the inherited link, as a BankItem
    banks.Erase(it);
    EXPECT_EQ(banks.Count(), 1u);
    banks.DeleteItems();
    EXPECT_TRUE(banks.IsEmpty());
}
