/*
 * Builds menu entries and changes them through chained setters, each of which asserts that the
 * entry is not a separator; the separator flag itself is set only in the constructor.
 */
#include "ui/Menu.h"

#include "base/Assert.h"

namespace Zorvanta {

MenuItem::MenuItem(int id, bool separator) : mId(id), mFlags(separator ? kSeparator : 0) {}

MenuItem::MenuItem(const String& text, int id) : mText(text), mId(id) {}

MenuItem& MenuItem::SetId(int id)
{
    ZV_ASSERT(!IsSeparator());
    mId = id;
    return *this;
}

MenuItem& MenuItem::SetText(const String& text)
{
    ZV_ASSERT(!IsSeparator());
    mText = text;
    return *this;
}

MenuItem& MenuItem::SetChecked(bool checked) { return SetFlag(kChecked, checked); }

MenuItem& MenuItem::SetDisabled(bool disabled) { return SetFlag(kDisabled, disabled); }

MenuItem& MenuItem::SetShortcut(Modifier modifier, char key)
{
    ZV_ASSERT(!IsSeparator());
    mModifier = modifier;
    mShortcutKey = key;
    return *this;
}

MenuItem& MenuItem::SetFlag(uint32_t flag, bool on)
{
    ZV_ASSERT(!IsSeparator());
    // Touches the given bit alone: disabling a checked item turns 1 into 5.
    mFlags = on ? (mFlags | flag) : (mFlags & ~flag);
    return *this;
}

} // namespace Zorvanta
