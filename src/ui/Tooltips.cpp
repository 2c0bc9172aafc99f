/*
 * Builds the texts shown for controls and sends them to the tooltip listeners. The base class
 * listens to its pane's mouse: entering sends generateTooltip, leaving sends an empty text.
 * Derived classes override generateTooltip, and several also subscribe to their control's changes,
 * so the text follows the value. A notifier may outlive its pane, so WatchedPane is the gate
 * before the pane, or a control that is that pane, is touched again. Destructors use it too,
 * undoing a subscription only while the other side exists.
 */
#include "ui/Tooltips.h"

#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/NumEditor.h"

#include <cstring>

namespace Zorvanta {

namespace {

Ref<AliveFlag> TokenOf(const void* object, const LifeTracked* tracked)
{
    return object && tracked ? tracked->AliveToken() : Ref<AliveFlag>();
}

} // namespace

// TooltipNotifier.

TooltipNotifier::TooltipNotifier(Pane* pane, String name)
    : mPane(pane), mPaneAlive(TokenOf(pane, pane)), mName(std::move(name))
{
    if (mPane)
        mPane->AddMouseListener(this);
}

TooltipNotifier::~TooltipNotifier()
{
    // A pane that is already gone needs no removal, and mPane would then be a dangling pointer.
    if (Pane* pane = WatchedPane())
        pane->RemoveMouseListener(this);
}

// The raw pointer is handed out only while the token says the pane lives, so use this rather than
// mPane for any access.
Pane* TooltipNotifier::WatchedPane() const { return Alive(mPaneAlive) ? mPane : nullptr; }

void TooltipNotifier::mouseEnter(MouseEvent&) { notifyTooltipListeners(generateTooltip()); }

void TooltipNotifier::mouseLeave(MouseEvent&) { notifyTooltipListeners(String()); }

String TooltipNotifier::generateTooltip() { return mName; }

// ToggleTooltip.

ToggleTooltip::ToggleTooltip(ToggleButton* button, const char* caption)
    : TooltipNotifier(button, String()), mButton(button), mCaption(caption ? caption : "")
{
}

String ToggleTooltip::generateTooltip()
{
    String text = mCaption;
    text += ": ";
    // A destroyed button reads as "Off"; the WatchedPane test must stay on the left so that
    // mButton is not touched then.
    text += (WatchedPane() && mButton->isSelected()) ? "On" : "Off";
    return text;
}

// A click can change the state while the pointer stays over the button, so the text is sent again
// without waiting for a new enter.
void ToggleTooltip::mouseUp(MouseEvent&) { notifyTooltipListeners(generateTooltip()); }

// ToggleNotifier.

ToggleNotifier::ToggleNotifier(SelectableButton* button, String name)
    : TooltipNotifier(button, name), mButton(button)
{
    // A button named "Loop" gets "Loop is On" and "Loop is Off".
    mOnText = name;
    mOnText += " is On";
    mOffText = name;
    mOffText += " is Off";
    attach();
}

ToggleNotifier::ToggleNotifier(SelectableButton* button, String onText, String offText)
    : TooltipNotifier(button, String()), mButton(button), mOnText(std::move(onText)), mOffText(std::move(offText))
{
    attach();
}

void ToggleNotifier::attach()
{
    if (mButton)
        mButton->mSelectionChanged.Add(MemberDelegate(this, &ToggleNotifier::onSelectionChanged).get());
}

ToggleNotifier::~ToggleNotifier()
{
    // A newly made delegate is passed here, so the match rests on its target and method, not on
    // its address. Both must stay the same as in attach.
    if (WatchedPane())
        mButton->mSelectionChanged.Remove(MemberDelegate(this, &ToggleNotifier::onSelectionChanged).get());
}

bool ToggleNotifier::isToggleTurnedOn() const { return WatchedPane() && mButton->isSelected(); }

String ToggleNotifier::generateTooltip() { return isToggleTurnedOn() ? mOnText : mOffText; }

void ToggleNotifier::onSelectionChanged(SelectableButton*) { notifyTooltipListeners(generateTooltip()); }

// RangeControlTooltip.

RangeControlTooltip::RangeControlTooltip(Pane* pane, String name, RangeControl* control, Delegate1<Args&>* formatter)
    : TooltipNotifier(pane, std::move(name)), mControl(control), mFormatter(formatter)
{
    if (mControl)
        mControl->AddListener(this);
}

// Without a pane there is no token to consult, so the control must then outlive this notifier.
RangeControlTooltip::~RangeControlTooltip()
{
    // The control is the watched pane for every control of the toolkit.
    if (mControl && (WatchedPane() || !mPane))
        mControl->RemoveListener(this);
}

String RangeControlTooltip::generateTooltip()
{
    String text = mName;
    // A destroyed pane counts as a destroyed control, and the bare name is all that can be given.
    if (!mControl || (mPane && !WatchedPane()))
        return text;
    const String value = generateValueText(mControl->GetValue());
    // An empty value leaves out the colon as well, so a control without a formatter shows just its
    // name.
    if (!value.IsEmpty()) {
        text += ": ";
        text += value;
    }
    return text;
}

String RangeControlTooltip::generateValueText(int value)
{
    if (!mFormatter)
        return String();
    // The formatter reads the value from args and writes its answer into args.text; if it writes
    // nothing, the text stays empty.
    Args args {value, String()};
    (*mFormatter)(args);
    return args.text;
}

void RangeControlTooltip::BeginNotify(RangeControl*)
{
    notifyTooltipListeners(generateTooltip());
    // Set after the first text and cleared before the last, so mChanging covers just the
    // notifications in between.
    mChanging = true;
}

void RangeControlTooltip::Notify(RangeControl*) { notifyTooltipListeners(generateTooltip()); }

void RangeControlTooltip::EndNotify(RangeControl*)
{
    mChanging = false;
    notifyTooltipListeners(generateTooltip());
}

// NotifyingRangeControl.

NotifyingRangeControl::NotifyingRangeControl(Pane* pane, String name, RangeControl* control, String units, int divisor)
    : RangeControlTooltip(pane, std::move(name), control, nullptr), mUnits(std::move(units)), mDivisor(divisor)
{
}

String NotifyingRangeControl::generateValueText(int v)
{
    const char* u = mUnits.c_str();
    // Also keeps a divisor of zero away from the division below.
    if (mDivisor <= 1)
        return String::NewWithFormat("%d%s", v, u);
    // Division truncates towards zero, so quotient and remainder both carry the sign. With divisor
    // 10, 125 gives 12 and 5, shown as "12.5", and -125 gives -12 and -5, so the remainder is
    // negated for "-12.5".
    const int q = v / mDivisor;
    const int r = v % mDivisor;
    if (q < 0)
        return String::NewWithFormat("%d.%d%s", q, -r, u);
    // A zero quotient has no sign to print, so the minus is written out: -5 with divisor 10
    // becomes "-0.5".
    if (r < 0)
        return String::NewWithFormat("-%d.%d%s", -q, -r, u);
    return String::NewWithFormat("%d.%d%s", q, r, u);
}

// NoteNumTooltip.

NoteNumTooltip::NoteNumTooltip(NoteNumEditor& editor, String name)
    : NotifyingRangeControl(&editor, std::move(name), &editor, String(), 1), mEditor(editor)
{
}

String NoteNumTooltip::generateTooltip()
{
    String text = mName;
    text += ": ";
    // The value comes from the editor's own text, not from generateValueText. Once the editor is
    // gone, the name and colon remain.
    if (WatchedPane())
        text += mEditor.GetTextValue();
    return text;
}

NoteNumTooltip* NoteNumEditor::CreateTooltip(String name) { return new NoteNumTooltip(*this, std::move(name)); }

// Combo tooltips.

ComboTooltipBase::ComboTooltipBase(Combo& combo) : TooltipNotifier(&combo, String()), mCombo(combo)
{
    mCombo.mSelectionChanged.Add(this);
}

ComboTooltipBase::~ComboTooltipBase()
{
    if (WatchedPane())
        mCombo.mSelectionChanged.Remove(this);
}

void ComboTooltipBase::operator()(Combo*) { notifyTooltipListeners(generateTooltip()); }

ComboTooltip::ComboTooltip(Combo& combo, const char* name) : ComboTooltipBase(combo)
{
    // Without a name the prefix stays empty, so the selection is shown without a leading colon.
    if (name && *name) {
        mPrefix = name;
        mPrefix += ": ";
    }
}

String ComboTooltip::generateTooltip()
{
    if (!WatchedPane() || mCombo.GetCount() < 1)
        return String();
    String text = mPrefix;
    text += mCombo.GetSelectionText();
    return text;
}

ComboTextTooltip::ComboTextTooltip(Combo& combo, const char* texts) : ComboTooltipBase(combo)
{
    // The texts lie end to end, each with its own terminator, and an empty one ends the list. The
    // literal "Sine\0Saw\0" gives two entries, its implicit final zero being the end mark.
    for (const char* p = texts; p && *p; p += std::strlen(p) + 1)
        mTexts.emplace_back(p);
}

String ComboTextTooltip::generateTooltip()
{
    if (!WatchedPane())
        return String();
    const int selection = mCombo.GetSelection();
    // Texts match selections by position. With two texts, selection 2 or -1 gives an empty text.
    if (selection < 0 || selection >= static_cast<int>(mTexts.size()))
        return String();
    return mTexts[static_cast<std::size_t>(selection)];
}

ComboTooltip* BCombo::CreateTooltip(const char* name) { return new ComboTooltip(*this, name); }

NotifyingRangeControl* CreateRangeControlTooltip(NumberEditor* editor, const char* name, const char* unit, int divisor)
{
    if (!editor)
        return nullptr;
    // The editor serves as both pane and control, so the pane's token also covers the control. The
    // caller owns the result; a null one may be passed to AddTooltipNotifier, which ignores it.
    return new NotifyingRangeControl(editor, String(name ? name : ""), editor, String(unit ? unit : ""), divisor);
}

} // namespace Zorvanta
