#pragma once
// Pop-up menu entries and the item list the menu operations of a pane take.
//
// Thread roles: plain values, UI thread.

#include "base/String.h"

#include <cstdint>
#include <vector>

namespace Zorvanta {

class MenuItem {
public:
    // Low three bits: 1 shift, 2 control, 3 option, other values no modifier. The value 8
    // marks a special key: with it the key '$' stands for Return and 'u' for Delete.
    using Modifier = uint32_t;
    static constexpr Modifier kShift = 1;
    static constexpr Modifier kControl = 2;
    static constexpr Modifier kOption = 3;
    static constexpr Modifier kSpecialKey = 8;

    // Item flags.
    static constexpr uint32_t kChecked = 1;
    static constexpr uint32_t kSeparator = 2;
    static constexpr uint32_t kDisabled = 4;

    // Empty text, no shortcut, not checked, not disabled.
    MenuItem(int id, bool separator);
    explicit MenuItem(const String& text) : MenuItem(text, -1) {}
    MenuItem(const String& text, int id);

    // Each setter answers the item, so calls chain. None may be used on a separator.
    MenuItem& SetId(int id);
    MenuItem& SetText(const String& text);
    MenuItem& SetChecked(bool checked);
    MenuItem& SetDisabled(bool disabled);
    MenuItem& SetShortcut(Modifier modifier, char key);

    const String& Text() const { return mText; }
    int Id() const { return mId; }
    char ShortcutKey() const { return mShortcutKey; }
    Modifier ShortcutModifier() const { return mModifier; }
    uint32_t Flags() const { return mFlags; }
    bool IsChecked() const { return mFlags & kChecked; }
    bool IsSeparator() const { return mFlags & kSeparator; }
    bool IsDisabled() const { return mFlags & kDisabled; }

private:
    MenuItem& SetFlag(uint32_t flag, bool on);

    String mText;
    int mId;
    char mShortcutKey = 0;
    Modifier mModifier = 0;
    uint32_t mFlags = 0;
};

inline MenuItem MenuSeparator() { return MenuItem(-1, true); }

class MenuItemList {
public:
    virtual unsigned long size() const = 0;
    virtual const MenuItem& operator[](unsigned long index) const = 0;

protected:
    ~MenuItemList() = default;
};

class MenuItemListImpl : public MenuItemList {
public:
    MenuItemListImpl() = default;
    virtual ~MenuItemListImpl() = default;

    unsigned long size() const override { return mItems.size(); }
    const MenuItem& operator[](unsigned long index) const override { return mItems.at(index); }

    // Appends an item and answers it, so its setters can follow.
    MenuItem& Add(const MenuItem& item)
    {
        mItems.push_back(item);
        return mItems.back();
    }
    bool empty() const { return mItems.empty(); }
    void clear() { mItems.clear(); }
    std::vector<MenuItem>& Items() { return mItems; }
    const std::vector<MenuItem>& Items() const { return mItems; }

private:
    std::vector<MenuItem> mItems;
};

} // namespace Zorvanta
