/*
 * Shows and edits the engine's humanizer knobs in two forms: a compact control with a switch and a
 * button, and the full panel that it opens in a pop-up. Pane ids carry the knob numbers, so a
 * click or a moved slider becomes a knob write, and a knob notice finds its panes the same way.
 * Notices arrive as bits through a poster, whose hand-off starts in Create and is stopped before
 * the pane goes. The panel also keeps a snapshot of knob values, against which it marks the chosen
 * preset as changed, and a busy flag that holds back refreshes during its own preset calls.
 */
#include "editor/HumanizerPanel.h"

#include "base/Assert.h"
#include "base/ModuleTexts.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"
#include "ui/Label.h"
#include "ui/NumEditor.h"
#include "ui/Tooltips.h"
#include "ui/TooltipViewer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Zorvanta {

using namespace humanizer;

// An element's index here is its cell number in kGroups, and kTallElement is such an index too, so
// reordering the rows means changing both. A zero knob means that the element has no extra
// control. Of the extras, 1268 and 1297 become word pairs through kChoices and 1260 gets a slider.
const humanizer::Element humanizer::elements[kElements] = {
    {1254, 1255, 1256, 1257, 0, "Pick position", "steps"},
    {1258, 1259, 1261, 1262, 1260, "All Strokes", "velo-"},
    {1263, 1264, 1265, 1266, 0, "Up Stroke -Velo (vel)", "velo"},
    {1267, 1269, 1270, 1271, 1268, "Random Mutes", "velo-"},
    {1272, 1273, 1274, 1275, 0, "Attack time", "ms"},
    {1276, 1277, 1278, 1279, 0, "Stroke time", "ms"},
    {1280, 1281, 1282, 1283, 0, "Strum time", "ms"},
    {1284, 1285, 1286, 1287, 0, "Tremolo/Trill", "ms"},
    {1288, 1289, 1290, 1291, 0, "All Sounds", "cents+"},
    {1292, 1293, 1294, 1295, 0, "Mute and Bridge Mute", "cents+"},
    {1296, 1298, 1299, 1300, 1297, "Resonance", "velo-"},
};

namespace {

Color Palette(int n) { return colorTable.get_color(n); }

// The grid, by cell (row × 3 + column): elements, headers (-10 - n) and an empty cell.
constexpr int kGroups[15] = {-10, -11, -12, 0, 4, 1, 10, 5, -13, 3, 6, 8, -1, 7, 9};
constexpr const char* kHeaders[] = {"Sound", "Timing", "Velocity", "Pitch"};
constexpr int kColumnX[3] = {16, 268, 520};

// The two knobs that choose between two words, and their words.
struct Choice {
    // The knob's value 0 stands for the first word, a non-zero value for the second.
    long knob;
    const char* first;
    const char* second;
};
constexpr Choice kChoices[] = {{1268, "Mute", "Bridge Mute"}, {1297, "Harm", "Pinch"}};

// Null tells createElementView and updateElement that the knob is not a pair of words.
const Choice* ChoiceOf(long knob)
{
    for (const Choice& c : kChoices) {
        if (c.knob == knob)
            return &c;
    }
    return nullptr;
}

// These knobs are shown by toggle buttons whose id is the knob itself, which is why updateElement
// treats them apart from sliders.
bool IsSwitchKnob(long knob)
{
    if (knob == kMasterKnob)
        return true;
    return std::any_of(std::begin(elements), std::end(elements), [knob](const Element& e) { return e.onOff == knob; });
}

// The element with the long name has its bar below it.
constexpr int kTallElement = 9;
// One row more: the bar moves down from 8 to 31, and the rows after it follow because they are
// placed from the bar.
constexpr int kTallExtra = 23;

struct KnobRange {
    long minimum = 0, maximum = 0, def = 0;
};

// Casts the engine's limits to whole numbers, dropping fractions. A knob for which KnobType fails
// gets the range 0 to 0, which ProgressBar::DrawSelf checks for before it divides.
KnobRange RangeOf(IQel* qel, long knob)
{
    MXKnobType type {};
    KnobRange r;
    if (qel->KnobType(knob, type)) {
        r.minimum = static_cast<long>(type.mMin);
        r.maximum = static_cast<long>(type.mMax);
        r.def = static_cast<long>(type.mDef);
    }
    return r;
}

// Trims blanks (spaces, tabs, line ends) at both ends.
String Trimmed(const String& s)
{
    const std::string_view v = s.View();
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t b = 0, e = v.size();
    while (b < e && blank(v[b]))
        ++b;
    // Stopping at b leaves length 0 for a string of blanks, which OnEditPreset takes as no name.
    while (e > b && blank(v[e - 1]))
        --e;
    return String(v.data() + b, static_cast<int>(e - b));
}

} // namespace

// Averages channel by channel, rounding down: 10 and 15 give 12.
Color mean_color(const Color& a, const Color& b)
{
    return Color(static_cast<unsigned char>((a.R() + b.R()) / 2), static_cast<unsigned char>((a.G() + b.G()) / 2),
        static_cast<unsigned char>((a.B() + b.B()) / 2));
}

// Both points lie inside the result, hence the + 1, and their order does not matter: (3, 5) and
// (10, 2) give x 3, y 2, width 8, height 4. ProgressBar relies on this when the value lies left of
// the default.
Rect MakeRect(Point p1, Point p2)
{
    return Rect(std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::abs(p2.x - p1.x) + 1, std::abs(p2.y - p1.y) + 1);
}

// --- Small panes -------------------------------------------------------------------------

ElementView::ElementView() { SetBackgroundColor(mean_color(Palette(3), Palette(9))); }

void DeleteButton::DrawSelf(GraphicsContext& gc)
{
    const Rect b = Bounds();
    gc.FillRect(b, Palette(3));
    // Half the cross's span: 4 for the 20-pixel button that the panel makes.
    const int d = b.width / 5;
    const Point c = b.Center();
    const Color cross = Palette(5);
    gc.DrawLine(Point(c.x - d, c.y - d), Point(c.x + d + 1, c.y + d + 1), cross);
    gc.DrawLine(Point(c.x + d, c.y - d), Point(c.x - d - 1, c.y + d + 1), cross);
}

void ResetButton::DrawSelf(GraphicsContext& gc)
{
    // The fill must come before the base class draws, or it would cover the caption.
    gc.FillRect(Bounds(), Palette(3));
    Button::DrawSelf(gc);
}

// Starts disabled, so DrawSelf frames it with palette entry 2 instead of 1.
ProgressBar::ProgressBar() { SetEnabled(false); }

void ProgressBar::Destroy()
{
    // The timer must stop before the pane goes, so that no Tick reaches a destroyed bar.
    mTimer.Stop(*this);
    HSlider0::Destroy();
}

// Brightness falls with the pulse: 10 gives a factor of sqrt(30 / 30) = 1, 0 gives sqrt(10 / 30),
// about 0.58.
Color ProgressBar::FillColor(int pulse)
{
    Color c = Palette(17);
    c.MultiplyBrightness(std::sqrt((2.0f * static_cast<float>(pulse) + 10.0f) / 30.0f));
    return c;
}

void ProgressBar::DrawSelf(GraphicsContext& gc)
{
    const int w = Width();
    const int h = Height();
    const int right = w - 4;
    // Rounds an even height down to an odd one so that there is a middle row: 20 gives 19 and m =
    // 9, while 21 stays 21 and gives m = 10.
    const int odd = ((h + 1) / 2) * 2 - 1;
    const int m = odd / 2;
    const Color base = Palette(IsEnabled() ? 1 : 2);
    if (mMaximum != mMinimum) {
        // Maps the range onto pixels 3 to w - 4, multiplying before dividing to keep precision. In
        // a bar 101 wide with range 0 to 50, the value 25 gives 25 * 94 / 50 + 3 = 50.
        const int v = (mValue - mMinimum) * (w - 7) / (mMaximum - mMinimum) + 3;
        const int d = (w - 7) * (mDefault - mMinimum) / (mMaximum - mMinimum) + 3;
        // The fill runs from the default to the value, so it grows to the left for values below
        // the default.
        gc.FillRect(MakeRect(Point(d, m + 3), Point(v, m - 2)), FillColor(mPulse));
        // The default gets its own mark only strictly between the ends, where it would otherwise
        // fall on the frame.
        if (d > 3 && d < right)
            gc.DrawLine(Point(d, m - 5), Point(d, m + 6), base);
    }
    gc.DrawRect(MakeRect(Point(3, m - 2), Point(right, m + 3)), base);
}

// A value other than the default restarts the pulse from full, even in the middle of a fade. The
// default itself returns early and lets a running fade finish.
void ProgressBar::SetValue(int value)
{
    HSlider0::SetValue(value);
    if (value == mDefault)
        return;
    mTimer.Stop(*this);
    mPulse = kPulseSteps;
    mTimer.Start(*this, kPulsePeriodMs);
}

void ProgressBar::Tick()
{
    if (mPulse > 0)
        --mPulse;
    if (mPulse == 0)
        mTimer.Stop(*this);
    // Also repaints on the tick that stops the timer, so the last and dimmest step is shown.
    Invalidate();
}

// Empties the box on construction, so one must be made for each enumeration that fills it. A null
// current name becomes an empty one, which selects nothing.
HumPresetCollector::HumPresetCollector(Combo& box, const char* current) : mBox(box), mCurrent(current ? current : "")
{
    mBox.ResetContent();
}

void HumPresetCollector::operator()(const char* name)
{
    if (!name)
        return;
    const int item = mBox.AddString(name);
    if (!mCurrent.IsEmpty() && mCurrent == String(name)) {
        mBox.SetSelection(item);
        // Stays empty when no listed name equals the current one; the panel then has no preset
        // name to mark as changed.
        mFound = mBox.GetItemText(item);
    }
}

// A match is never reset, so names that follow it in the enumeration cannot undo it.
void HumPresetComparator::operator()(const char* name)
{
    if (name && mName == String(name))
        mFound = true;
}

// --- The panel ---------------------------------------------------------------------------

HumanizerPanel::HumanizerPanel(IQel* qel) : mQel(qel)
{
    ZV_ASSERT(mQel != nullptr);
    mPoster = Ref<KnobNoticePoster>(new KnobNoticePoster(MakeLiveCall(this, &HumanizerPanel::OnKnobBits).get()));
    mOnSwitch = MakeLiveCall(this, &HumanizerPanel::OnSwitch);
    mOnSelect = MakeLiveCall(this, &HumanizerPanel::OnSelectPreset);
    mOnEdit = MakeLiveCall(this, &HumanizerPanel::OnEditPreset);
    mOnDelete = MakeLiveCall(this, &HumanizerPanel::OnDeletePreset);
    mOnReset = MakeLiveCall(this, &HumanizerPanel::OnResetSettings);
}

// Stops the hand-off here as well, for a panel deleted without Destroy.
HumanizerPanel::~HumanizerPanel() { mPoster->handOff.Stop(); }

// Splits one alignment number into two parts: the low two bits and the bits 4 and 8. For example,
// 2 | 4 passes 2 and 4 separately.
ALabel* HumanizerPanel::addLabel(Pane* parent, const Rect& r, const char* text, int alignment)
{
    ALabel* label = ModePanel::CreateLabel(text, static_cast<unsigned>(alignment & 3), static_cast<unsigned>(alignment & 12));
    return add(label, parent, r);
}

void HumanizerPanel::Create(Pane* parent, const Rect& r)
{
    PaneControllingSubpanes<Pane>::Create(parent, r);
    const int w = r.width;
    const int h = r.height;

    std::vector<long> knobs;
    for (const Element& e : elements) {
        for (long k : {e.onOff, e.value1, e.value2, e.bar, e.extra}) {
            // Zero marks a missing extra knob and must not be registered.
            if (k != 0)
                knobs.push_back(k);
        }
    }
    mQel->AddKnobChangedDelegate(mPoster.get(), knobs.data(), knobs.size());
    for (long k : {kMasterKnob, kPresetKnob, kStrengthKnob})
        mQel->AddKnobChangedDelegate(mPoster.get(), k);
    mQel->AddPresetListener(kPresetKind, this);
    // Tells Destroy that there are registrations to undo, so that a second Destroy does not remove
    // them again.
    mListening = true;
    mPoster->handOff.Start(this);

    Pane* background = add(new Pane, this, Rect(0, 0, w, h));
    background->SetBackgroundColor(Palette(9));
    Pane* header = add(new Pane, this, Rect(0, 0, w, 52));
    header->SetBackgroundColor(mean_color(Palette(7), Palette(3)));

    ALabel* title = addLabel(this, Rect(40, 16, 80, 22), "Humanize", 4);
    title->SetTextColor(Palette(10));
    title->SetTextAttributeBold(true);
    title->SetEmbossedColor(Palette(14));

    auto* master = add(new BitmapToggleButton("switch.png"), header, Rect(18, 18, 18, 18), int(kMasterKnob));
    master->AddCommandListener(mOnSwitch.get());
    master->SizeToContent();
    master->setSelected(mQel->KnobValue(kMasterKnob) != 0);

    Pane* strength = add(new Pane, header, Rect(w - 574, 12, 244, 28));
    strength->SetBackgroundColor(mean_color(Palette(3), Palette(9)));
    addLabel(strength, Rect(4, 4, 60, 20), "Strength:", 2 | 4);
    create_element(kStrengthKnob, strength, Rect(68, 4, 101, 20), Rect(170, 4, 36, 20), "%");

    Pane* presets = add(new Pane, header, Rect(w - 300, 12, 288, 28));
    presets->SetBackgroundColor(mean_color(Palette(3), Palette(9)));
    addLabel(presets, Rect(4, 4, 50, 20), "Preset:", 2 | 4);
    mPresetBox = new EditCombo;
    ModePanel::InitStyleComboBox(mPresetBox);
    add(mPresetBox, presets, Rect(58, 4, 138, 20), int(kPresetKnob));
    mPresetBox->mSelectionChanged.Add(mOnSelect.get());
    mPresetBox->mTextChanged.Add(mOnEdit);
    auto* remove = add(new DeleteButton, presets, Rect(200, 4, 20, 20), kDeleteId);
    remove->AddCommandListener(mOnDelete.get());
    auto* reset = add(new ResetButton, presets, Rect(224, 4, 60, 20), kResetId);
    reset->setText("Reset");
    reset->AddCommandListener(mOnReset.get());
    UpdatePresets();

    // Walks the grid column by column although kGroups is stored by rows. Rows are 85 apart, one
    // more than a plain element's height of 84, and y carries the additions of taller elements
    // down the column. The first column runs: header at 48, element 0 at 82, element 10 at 167,
    // and element 3 at 279, since element 10 added 27.
    int x = 0, y = 0;
    for (int i = 0; i < 15; ++i) {
        const int column = i / 5;
        const int row = i % 5;
        if (row == 0) {
            x = kColumnX[column];
            y = 48;
        } else {
            y += 85;
        }
        // A header cell gives its caption by -10 - cell: -12 picks entry 2, "Velocity". The cell
        // -1 matches neither branch and leaves its place empty.
        const int cell = kGroups[row * 3 + column];
        if (cell <= -10) {
            ALabel* label = addLabel(background, Rect(x, y, 236, 28), kHeaders[-10 - cell], 1 | 8);
            label->SetTextAttributeBold(true);
            label->SetTextColor(Palette(1));
            label->SetEmbossedColor(Palette(14));
            // Takes back part of the row step, so the element below a header starts 85 - 51 = 34
            // lower.
            y -= 51;
        } else if (cell >= 0) {
            createElementView(cell, x, y, background);
        }
    }
    saveCurrentPreset();
}

// Builds one element's view at y and adds to y whatever height exceeds the plain 84, so that the
// caller's next row clears it: 27 for an extra row, 23 for the tall element.
void HumanizerPanel::createElementView(int element, int x, int& y, Pane* background)
{
    const Element& e = elements[element];
    const bool tall = element == kTallElement;
    const int height = (e.extra ? 111 : 84) + (tall ? kTallExtra : 0);
    Pane* view = add(new ElementView, background, Rect(x, y, 236, height));

    addLabel(view, Rect(32, 8, 204, 20), e.name, 0 | 4);
    auto* onOff = add(ModePanel::CreateCheckButton(), view, Rect(8, 8, 20, 20), int(e.onOff));
    onOff->AddCommandListener(mOnSwitch.get());
    onOff->SizeToContent();
    onOff->setSelected(mQel->KnobValue(e.onOff) != 0);

    const int b = tall ? 8 + kTallExtra : 8;
    if (tall)
        y += kTallExtra;
    auto* bar = new ProgressBar;
    const KnobRange range = RangeOf(mQel, e.bar);
    bar->SetRange(static_cast<int>(range.minimum), static_cast<int>(range.maximum));
    bar->SetDefaultValue(static_cast<int>(range.def));
    add(bar, view, Rect(127, b, 101, 20), int(e.bar));
    // Calls the base class's SetValue on purpose: ProgressBar's own would start the pulse for a
    // value that has not just changed.
    bar->HSlider0::SetValue(static_cast<int>(mQel->KnobValue(e.bar)));

    int r = b + 23;
    if (e.extra) {
        if (const Choice* choice = ChoiceOf(e.extra)) {
            const Color hilite = Palette(ModePanel::Palette::kHiliteText);
            // The pair takes two neighbouring ids above the knob's offset; OnSwitch reads the
            // distance from the first as the value to write.
            auto* first = add(new ToggleButton, view, Rect(20, r, 52, 24), int(e.extra + kChoiceIdOffset));
            first->setText(choice->first);
            first->setTextAlignment(2, 1);
            first->setHiliteTextColor(hilite);
            first->AddCommandListener(mOnSwitch.get());
            addLabel(view, Rect(72, r, 20, 24), " / ", 1 | 4);
            auto* second = add(new ToggleButton, view, Rect(92, r, 144, 24), int(e.extra + kChoiceIdOffset + 1));
            second->setText(choice->second);
            second->setTextAlignment(0, 1);
            second->setHiliteTextColor(hilite);
            second->AddCommandListener(mOnSwitch.get());
            // Must follow the adding of both buttons, since it looks them up by id to light the
            // right one.
            updateElement(e.extra, mQel->KnobValue(e.extra));
        } else {
            create_element(e.extra, view, Rect(32, r, 101, 20), Rect(134, r, 36, 20), "velo+");
        }
        r += 27;
        y += 27;
    }
    create_element(e.value1, view, Rect(32, r, 101, 20), Rect(134, r, 36, 20), e.unit);
    r += 23;
    create_element(e.value2, view, Rect(32, r, 101, 20), Rect(134, r, 36, 20), "%");
}

// Gives one knob two controls: a slider whose id is the knob, and a number editor whose id adds
// kEditorIdOffset. Notify and updateElement depend on this scheme to get from pane to knob and
// back.
void HumanizerPanel::create_element(long knob, Pane* parent, const Rect& sliderRect, const Rect& editorRect,
    const char* unit)
{
    const KnobRange range = RangeOf(mQel, knob);
    const int value = static_cast<int>(mQel->KnobValue(knob));
    auto* slider = new HSlider3;
    slider->AddListener(this);
    add(slider, parent, sliderRect, int(knob));
    slider->SetRange(static_cast<int>(range.minimum), static_cast<int>(range.maximum));
    slider->SetDefaultValue(static_cast<int>(range.def));
    slider->SetValue(value);

    auto* editor = new NumberEditor;
    editor->SetBackgroundColor(Palette(3));
    const Rect wide(editorRect.x, editorRect.y, editorRect.width + 10, editorRect.height);
    add(editor, parent, wide, int(knob + kEditorIdOffset));
    editor->SetViewOnly(false);
    editor->AddListener(this);
    editor->SetRange(static_cast<int>(range.minimum), static_cast<int>(range.maximum));
    editor->SetValue(value);
    // Placed after the widened editor: for an editor at x 134, width 36 + 10, the unit starts at
    // 184 and gets 60 pixels.
    if (unit && *unit)
        addLabel(parent, Rect(wide.x + wide.width + 4, wide.y, 3 * wide.height, wide.height), unit, 0 | 4);
}

void HumanizerPanel::Destroy()
{
    if (mListening) {
        mQel->RemovePresetListener(kPresetKind, this);
        mQel->RemoveKnobChangedDelegate(mPoster.get());
        mListening = false;
    }
    mPoster->handOff.Stop();
    // With the box null, an UpdatePresets or showPresetName that comes later returns at once
    // instead of touching a destroyed pane.
    mPresetBox = nullptr;
    PaneControllingSubpanes<Pane>::Destroy();
}

void HumanizerPanel::Draw(GraphicsContext& gc)
{
    if (!mFont)
        SetSubtreeFont(Font::Create(Font::kSansSerif, 9.0f, Font::kRegular, Font::kPoints).get());
    PaneControllingSubpanes<Pane>::Draw(gc);
}

// --- Knobs -------------------------------------------------------------------------------

void HumanizerPanel::OnKnobBits(uint64_t bits)
{
    // The bits tell only which knobs changed. The value is read here, so a knob that changed
    // several times before the hand-off shows its latest value.
    for (long knob = kFirstKnob; knob <= kLastKnob; ++knob) {
        if (bits & KnobBit(knob))
            OnElementChange(knob, mQel->KnobValue(knob));
    }
}

// Brings the panes of one knob in line with its value, without writing to the engine itself.
// Switches and word pairs are sorted out first; what remains has a slider or a bar under the
// knob's id and, if create_element made it, an editor. A pane that is not found is skipped.
void HumanizerPanel::updateElement(long knob, long value)
{
    if (knob < kFirstKnob || knob > kLastKnob || knob == kPresetKnob)
        return;
    if (IsSwitchKnob(knob)) {
        if (auto* toggle = dynamic_cast<ToggleButton*>(FindById(int(knob))))
            toggle->setSelected(value != 0);
        return;
    }
    if (ChoiceOf(knob)) {
        const int first = int(knob + kChoiceIdOffset);
        if (auto* a = dynamic_cast<ToggleButton*>(FindById(first)))
            a->setSelected(value == 0);
        if (auto* b = dynamic_cast<ToggleButton*>(FindById(first + 1)))
            b->setSelected(value != 0);
        return;
    }
    if (auto* slider = dynamic_cast<Slider*>(FindById(int(knob))))
        slider->SetValue(static_cast<int>(value));
    if (auto* editor = dynamic_cast<NumEditor*>(FindById(int(knob + kEditorIdOffset))))
        editor->SetValue(static_cast<int>(value));
}

void HumanizerPanel::OnElementChange(long knob, long value)
{
    updateElement(knob, value);
    // With no preset chosen there is nothing to mark, and during the panel's own preset calls the
    // comparison would run against values in transition.
    if (!mBusy && !mPresetName.IsEmpty())
        showPresetName();
}

void HumanizerPanel::showPresetName()
{
    if (!mPresetBox)
        return;
    // The star comes from comparing values, not from a flag, so setting a knob back to its stored
    // value removes it again.
    mPresetBox->setDefaultText(compareCurrentPreset() ? mPresetName : mPresetName + " *");
    mPresetBox->setSelection(-1, false);
}

void HumanizerPanel::OnSwitch(Pane* pane)
{
    const int id = pane->Id();
    // The word pairs must be tested before the plain toggles: they are ToggleButtons too, but
    // their ids are not knob numbers. The second button of 1268 has distance 1 and so writes 1,
    // "Bridge Mute".
    for (const Choice& c : kChoices) {
        if (id == c.knob + kChoiceIdOffset || id == c.knob + kChoiceIdOffset + 1) {
            mQel->SetKnobValue(c.knob, id - (c.knob + kChoiceIdOffset));
            return;
        }
    }
    // Writes the opposite of the state on show; the button follows when the knob notice reaches
    // updateElement.
    if (auto* toggle = dynamic_cast<ToggleButton*>(pane))
        mQel->SetKnobValue(id, toggle->isSelected() ? 0 : 1);
}

void HumanizerPanel::Notify(RangeControl* control)
{
    auto* pane = dynamic_cast<Pane*>(control);
    if (!pane)
        return;
    // The control's type decides whether the editor offset has to be taken off its id to get the
    // knob.
    const long knob = dynamic_cast<NumEditor*>(pane) ? pane->Id() - kEditorIdOffset : pane->Id();
    mQel->SetKnobValue(knob, control->GetValue());
}

// Looks at the elements' own switches and not at the master knob; false without an engine.
bool HumanizerPanel::isAnyEffectTurnedOn(IQel* qel)
{
    return qel && std::any_of(std::begin(elements), std::end(elements),
        [qel](const Element& e) { return qel->KnobValue(e.onOff) != 0; });
}

// --- Presets -----------------------------------------------------------------------------

void HumanizerPanel::saveCurrentPreset()
{
    // Replaces the reference values as a whole. The bars, the master switch and the strength are
    // not among them, so changing those does not put a star on the preset's name.
    mSnapshot.clear();
    for (const Element& e : elements) {
        for (long k : {e.onOff, e.value1, e.value2, e.extra}) {
            if (k != 0)
                mSnapshot[k] = mQel->KnobValue(k);
        }
    }
}

// Compares live engine values with the snapshot and stops at the first difference; an empty
// snapshot counts as equal.
bool HumanizerPanel::compareCurrentPreset() const
{
    for (const auto& [knob, value] : mSnapshot) {
        if (mQel->KnobValue(knob) != value)
            return false;
    }
    return true;
}

// Rebuilds the list, selects the engine's current preset in it and takes a new snapshot, so the
// values of this moment become the unchanged state. It does nothing while mBusy is set.
void HumanizerPanel::UpdatePresets()
{
    if (mBusy || !mPresetBox)
        return;
    mPresetBox->setDefaultText(String());
    char current[260] = {};
    // A result of 0 or less is treated as no current preset: the empty name selects nothing in the
    // collector.
    if (mQel->GetPreset(kPresetKind, current, static_cast<int>(sizeof current)) <= 0)
        current[0] = 0;
    mPresetName = String();
    Ref<HumPresetCollector> collector(new HumPresetCollector(*mPresetBox, current));
    mQel->EnumPresets(kPresetKind, *collector);
    mPresetName = collector->Found();
    saveCurrentPreset();
}

void HumanizerPanel::OnSelectPreset(Combo* box)
{
    if (!box || box->GetSelection() < 0)
        return;
    mPresetName = box->GetSelectionText();
    // While set, notices that arrive inside SetPreset neither put a star on the name nor rebuild
    // the list. A deferred UpdatePresets that runs after the flag is cleared does its full work.
    mBusy = true;
    mQel->SetPreset(kPresetKind, mPresetName.c_str());
    mBusy = false;
}

void HumanizerPanel::OnEditPreset()
{
    if (!mPresetBox)
        return;
    // A name of blanks only stores nothing; the list is rebuilt either way.
    const String name = Trimmed(mPresetBox->DefaultText());
    if (!name.IsEmpty()) {
        mPresetBox->ResetContent();
        Ref<HumPresetComparator> comparator(new HumPresetComparator(name.c_str()));
        mQel->EnumPresets(kPresetKind, *comparator);
        // A new name is stored without a question, since the Alert is reached only when the
        // comparator found the name in the list.
        const bool overwrite = !comparator->Found()
            || Alert(GetModuleName(), "The preset with this name already exists. Do you want to overwrite it?", 1) != 0;
        if (overwrite) {
            mBusy = true;
            mQel->AddPreset(kPresetKind, name.c_str());
            mBusy = false;
        }
    }
    UpdatePresets();
}

void HumanizerPanel::OnDeletePreset(Pane*)
{
    if (!mPresetBox || mPresetBox->GetSelection() < 0)
        return;
    // Copied now, because the name must outlive the dialog and the list that it was read from.
    const String name = mPresetBox->GetSelectionText();
    if (Alert(GetModuleName(), "Are you sure want to remove this preset?", 1) != 0) {
        mBusy = true;
        mQel->RemovePreset(kPresetKind, name.c_str());
        mBusy = false;
    }
    UpdatePresets();
}

void HumanizerPanel::OnResetSettings(Pane*)
{
    mBusy = true;
    // A null name stands in place of a preset; the UpdatePresets below then takes name and
    // snapshot from what the engine reports.
    mQel->SetPreset(kPresetKind, nullptr);
    mBusy = false;
    UpdatePresets();
}

// Deferred, so that the list is not rebuilt inside the engine's own call to its listener.
void HumanizerPanel::PresetChanged() { DeferTask(this, &HumanizerPanel::UpdatePresets); }

void HumanizerPanel::AllPresetsChanged() { DeferTask(this, &HumanizerPanel::UpdatePresets); }

// --- The compact control -----------------------------------------------------------------

HumanizerMini::HumanizerMini() = default;

HumanizerMini::~HumanizerMini()
{
    if (mPoster)
        mPoster->handOff.Stop();
    DestroyAndDelete(mPopup);
    DestroyAndDelete(mPanel);
    DestroyAndDelete(mButton);
    DestroyAndDelete(mSwitch);
}

void HumanizerMini::Init(IQel* qel)
{
    mQel = qel;
    mOnButton = MakeLiveCall(this, &HumanizerMini::buttonClicked);
    mOnSwitch = MakeLiveCall(this, &HumanizerMini::onClicked);
    mOnPopupClosed = MakeLiveCall(this, &HumanizerMini::onDestroy);
    if (!mButton) {
        mButton = ModePanel::CreateButton("HUMANIZE...");
        mButton->AddCommandListener(mOnButton.get());
    }
    if (!mSwitch) {
        mSwitch = new BitmapToggleButton("switch.png");
        mSwitch->AddCommandListener(mOnSwitch.get());
    }
    // Needs an engine, and is skipped when a poster already exists. Unlike the panel, the compact
    // control watches just the master knob.
    if (mQel && !mPoster) {
        mPoster = Ref<KnobNoticePoster>(new KnobNoticePoster(MakeLiveCall(this, &HumanizerMini::OnKnobBits).get()));
        mQel->AddKnobChangedDelegate(mPoster.get(), kMasterKnob);
    }
    Update();
}

void HumanizerMini::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    // Centres the 18-pixel switch in a square as wide as the control is high: a height of 28 gives
    // 5. The button starts right after that square.
    const int s = (r.height - 18) / 2;
    if (mSwitch)
        mSwitch->Create(this, Rect(s, s, 18, 18));
    if (mButton)
        mButton->Create(this, Rect(r.height, 0, r.width - r.height - 2, r.height));
    if (mPoster)
        mPoster->handOff.Start(this);
}

void HumanizerMini::SetViewer(TooltipHandler& handler)
{
    if (mSwitch)
        handler.AddTooltipNotifier(new ToggleTooltip(mSwitch, "Humanize"));
    if (mButton)
        handler.AddTooltipNotifier(new ToggleNotifier(mButton, "Close Humanize Settings", "Open Humanize Settings"));
}

void HumanizerMini::Update()
{
    if (!mSwitch)
        return;
    // A master knob that is on counts as on only if it can have an effect: some element is on, or
    // the panel is open to turn one on. With the master at 1, all elements off and the panel
    // closed, the switch shows off.
    const bool on = mQel && mQel->KnobValue(kMasterKnob) != 0
        && (mPanel != nullptr || HumanizerPanel::isAnyEffectTurnedOn(mQel));
    mSwitch->setSelected(on);
}

void HumanizerMini::OnKnobBits(uint64_t bits)
{
    if (mQel && (bits & KnobBit(kMasterKnob)))
        onElementChange(kMasterKnob, mQel->KnobValue(kMasterKnob));
}

void HumanizerMini::onElementChange(long knob, long value)
{
    if (knob == kMasterKnob && mSwitch)
        mSwitch->setSelected(value != 0);
}

void HumanizerMini::onClicked(Pane*)
{
    if (!mQel || !mSwitch)
        return;
    // Switching on with no element active would change nothing, so the panel opens too and lets
    // the user choose one. In the other cases the click simply flips the master knob.
    if (!mSwitch->isSelected() && !mPanel && !HumanizerPanel::isAnyEffectTurnedOn(mQel)) {
        mQel->SetKnobValue(kMasterKnob, 1);
        show(true);
        return;
    }
    mQel->SetKnobValue(kMasterKnob, mSwitch->isSelected() ? 0 : 1);
}

void HumanizerMini::buttonClicked(Pane*)
{
    if (!mButton)
        return;
    if (!mButton->isSelected())
        show(true);
    else
        hide();
}

// Discards an earlier panel and pop-up, then builds new ones; without an engine or a parent
// nothing opens.
void HumanizerMini::show(bool open)
{
    if (!open) {
        hide();
        return;
    }
    if (!mQel || !Parent())
        return;
    DestroyAndDelete(mPanel);
    mPanel = nullptr;
    if (mPopup) {
        // Detached before the deletion, so that the old pop-up's closing cannot call onDestroy,
        // and through it hide, in the middle of opening.
        mPopup->mClosed.Remove(mOnPopupClosed.get());
        DestroyAndDelete(mPopup);
    }
    mPanel = new HumanizerPanel(mQel);
    mPopup = new PopupPane;
    Pane* parent = Parent();
    Pane* top = GetTopmostAncestor();
    // Centres the pop-up in the topmost pane, then converts to the parent's coordinates: a top
    // 1000 wide, a pop-up of 800 and a parent at 60 give 100 - 60 = 40. The y below puts its
    // bottom edge at the button's top.
    const int x = (top->Width() - kWidth) / 2 - parent->PositionInWorld().x;
    const int y = Frame().y + (mButton ? mButton->Frame().y : 0) - kHeight;
    mPopup->mClosed.Add(mOnPopupClosed.get());
    mPopup->Create(parent, Rect(x, y, kWidth, kHeight));
    mPanel->Create(mPopup, mPopup->ContentRect());
    if (mButton)
        mButton->setSelected(true);
    // Has to come after mPanel is set, because an open panel counts in the switch's state.
    Update();
}

void HumanizerMini::hide()
{
    if (mPanel) {
        // The member is cleared before anything is torn down. If destroying the pop-up calls back
        // through onDestroy, the nested hide finds no panel and deletes nothing twice.
        HumanizerPanel* panel = std::exchange(mPanel, nullptr);
        panel->SetVisible(false);
        panel->Destroy();
        delete panel;
        if (mButton)
            mButton->setSelected(false);
        // The pop-up goes with its panel (closing it from outside leaves no empty frame).
        if (mPopup && mPopup->IsOpen())
            mPopup->Destroy();
    }
    Update();
}

// Runs when the pop-up closes, also from outside, and takes the panel down with it so that the
// button no longer shows it as open.
void HumanizerMini::onDestroy(Pane*)
{
    hide();
    if (mButton)
        mButton->setSelected(mPanel != nullptr);
}

// Cuts the engine's notices before the panes go. The poster is released last of the three steps,
// since removing the delegate still needs its pointer; hide then closes an open panel while this
// pane still exists.
void HumanizerMini::BeforeDestroy()
{
    if (mPoster) {
        mPoster->handOff.Stop();
        if (mQel)
            mQel->RemoveKnobChangedDelegate(mPoster.get());
        mPoster = nullptr;
    }
    hide();
    Pane::BeforeDestroy();
}

} // namespace Zorvanta
