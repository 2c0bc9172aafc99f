#pragma once
// Entries of the sampler's bank and instrument lists. A ProgItem names one program or
// bank record inside an opened bank file; a BankItem adds the file's path and the bank's
// own name, so that an entry can be found again after the lists have been rebuilt (a
// channel's selected bank, the instrument named in a saved state).
//
// Both are FifoList items: BankItem inherits its links from ProgItem, and a list holds
// only one of the two types.
//
// Thread roles: [control]; the lists belong to the control thread.

#include "base/String.h"

#include <cstdint>

namespace Zorvanta {

class ProgItem {
public:
    // The empty entry: no name, number and item id -1, flag 0.
    ProgItem();
    ProgItem(const char* name, int number, unsigned id, int flag);
    // Copies everything, links included; a list relinks what it takes.
    ProgItem(const ProgItem& other) = default;
    // Copies the values, never the links, so the target keeps its place in its list.
    ProgItem& operator=(const ProgItem& other);
    ~ProgItem() = default;

    ProgItem* next = nullptr;
    ProgItem* prev = nullptr;
    String name; // the program's or bank record's name
    int32_t number = -1; // program or bank number
    uint32_t id = 0xFFFFFFFFu; // the bank record that holds the item
    int32_t flag = 0; // as the storage reports it
};

class BankItem : public ProgItem {
public:
    // The empty entry (Init).
    BankItem();
    BankItem(const char* path, const char* bankName, int number, const char* itemName, unsigned id, int flag);
    BankItem(const BankItem& other) = default;
    // Copies item name, number, item id, flag, path and bank name; not the links.
    BankItem& operator=(const BankItem& other);
    ~BankItem() = default;

    // Back to the empty entry: no path, bank name or item name, number and item id -1,
    // flag 0.
    void Init();

    // Same number, and the same path and bank name wherever both sides have one: an entry
    // without path and bank name stands for its number in any bank. Item name and item id
    // are not compared, so an entry still matches after its bank was rebuilt.
    bool operator==(const BankItem& other) const;
    bool operator!=(const BankItem& other) const { return !(*this == other); }
    // Equal in every field the assignment copies (not only found again, as == asks).
    bool SameInEveryField(const BankItem& other) const
    {
        return number == other.number && id == other.id && flag == other.flag && name == other.name
            && path == other.path && bankName == other.bankName;
    }

    String path; // the bank file
    String bankName; // the bank's own name, "Unnamed" when it has none
};

} // namespace Zorvanta
