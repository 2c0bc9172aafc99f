/*
 * Gives list entries their value semantics: assignment, reset and the loose match that finds an
 * entry again after a rebuild. None of these touches the list links, so an entry can be
 * overwritten or reset while it sits in a list.
 */
#include "sampler/BankItem.h"

namespace Zorvanta {

ProgItem::ProgItem()
    : name("")
{
}

ProgItem::ProgItem(const char* name, int number, unsigned id, int flag)
    : name(name ? name : "")
    , number(number)
    , id(id)
    , flag(flag)
{
}

ProgItem& ProgItem::operator=(const ProgItem& other)
{
    name = other.name;
    number = other.number;
    id = other.id;
    flag = other.flag;
    return *this;
}

BankItem::BankItem()
{
    Init();
}

BankItem::BankItem(
    const char* path, const char* bankName, int number, const char* itemName, unsigned id, int flag)
    : ProgItem(itemName, number, id, flag)
    , path(path ? path : "")
    , bankName(bankName ? bankName : "")
{
}

BankItem& BankItem::operator=(const BankItem& other)
{
    ProgItem::operator=(other);
    path = other.path;
    bankName = other.bankName;
    return *this;
}

void BankItem::Init()
{
    path.Empty();
    bankName.Empty();
    name = "";
    number = -1;
    id = 0xFFFFFFFFu;
    flag = 0;
}

bool BankItem::operator==(const BankItem& other) const
{
    if (number != other.number)
        return false;
    // An empty path or bank name on either side matches anything, so equality is not transitive:
    // number 3 without a path equals number 3 in two different files, which do not equal each
    // other.
    if (!path.IsEmpty() && !other.path.IsEmpty() && path != other.path)
        return false;
    if (!bankName.IsEmpty() && !other.bankName.IsEmpty() && bankName != other.bankName)
        return false;
    return true;
}

} // namespace Zorvanta
