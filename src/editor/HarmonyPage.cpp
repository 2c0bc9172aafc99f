/*
 * Drives the six interval items of both Harmony pages from shared templates, so the two classes
 * differ only in base class, column layout and the chooser that the first one adds. A picked item
 * calls the page's delegate, which leads through OnItemSelected to WriteInterval and the engine;
 * the way back runs through UpdateParameter to ShowInterval. Init attaches the delegate, and
 * Destroy or the destructor detaches it.
 */
#include "editor/HarmonyPage.h"

#include "editor/HarmonyLayout.h"

namespace Zorvanta {

namespace harmony {

const char kCaptions[6][16] = {"4th Down", "5th Up", "Octave", "Power Chord 1", "Power Chord 2", "2 Octaves"};

namespace {

constexpr Rect kHumanizerRect(int w) { return Rect(w - 170, 148, 163, 27); }

template <class Item>
void Listen(Item (&items)[kItems], Delegate1<RadioItem*>* handler, bool& listening)
{
    // The flag pairs one Add with one Remove per item, so a second Init does not attach the
    // handler twice.
    if (listening)
        return;
    for (Item& item : items)
        item.selected.Add(handler);
    listening = true;
}

// Runs from Destroy and again from the destructor, where the flag makes the second call do
// nothing. The destructor needs it because the delegate is declared after the items and so dies
// before them.
template <class Item>
void StopListening(Item (&items)[kItems], Delegate1<RadioItem*>* handler, bool& listening)
{
    if (!listening)
        return;
    for (Item& item : items)
        item.selected.Remove(handler);
    listening = false;
}

template <class Item>
void CreateItems(Item (&items)[kItems], Pane& page, const Columns& c)
{
    // Item 4, for example, goes to the second column at row 4 % 3 = 1, y 66.
    for (int i = 0; i < kItems; ++i) {
        items[i].Caption().setText(kCaptions[i]);
        const bool first = i < 3;
        items[i].Create(&page,
            Rect(first ? c.x1 : c.x2, kRowY[i % 3], first ? c.width1 : c.width2, kItemHeight));
    }
}

// The engine's value v of 57 shown: item v - 1 selected, none for 7 and 8.
template <class Item>
void ShowInterval(Item (&items)[kItems], IQel* engine)
{
    // Without an engine the value 0 is compared as -1, which matches no item, so all six are
    // cleared.
    const int value = engine ? engine->GetPar(kInterval) : 0;
    for (int i = 0; i < kItems; ++i)
        items[i].SetSelected(i == value - 1);
}

template <class Item>
void WriteInterval(Item (&items)[kItems], RadioItem* picked, IQel* engine)
{
    // The item is found by its address; a pointer to something else writes nothing.
    for (int i = 0; i < kItems; ++i) {
        if (&items[i] != picked)
            continue;
        if (engine) {
            engine->SetParCapture(kInterval, true);
            engine->SetPar(kInterval, i + 1);
            engine->SetParCapture(kInterval, false);
        }
        return;
    }
}

} // namespace

} // namespace harmony

// --- HarmonyPage ---------------------------------------------------------------------

HarmonyPage::HarmonyPage()
{
    mOnItem.mObject = this;
    mOnItem.mMethod = &HarmonyPage::OnItemSelected;
}

HarmonyPage::~HarmonyPage() { harmony::StopListening(mItems, &mOnItem, mListening); }

void HarmonyPage::Init(IQel* engine)
{
    SequencerPageBase::Init(engine, 1);
    harmony::Listen(mItems, &mOnItem, mListening);
}

void HarmonyPage::Create(Pane* parent, const Rect& r)
{
    SequencerPageBase::Create(parent, r);
    getVeloFx()->Create(this, rectVeloEffect);
    harmony::CreateItems(mItems, *this, harmony::MidiColumns(Width() - PageFurniture::kPanelInset));
    Humanizer().Create(this, harmony::kHumanizerRect(Width()));
    // Comes last so that the items exist when the engine's value is shown.
    UpdateAllParameters();
}

void HarmonyPage::Destroy()
{
    // Only Init listens again, so a page created anew after this needs Init first, or picks go
    // unheard.
    harmony::StopListening(mItems, &mOnItem, mListening);
    SequencerPageBase::Destroy();
}

void HarmonyPage::UpdateParameter(EQelPars p)
{
    if (p == harmony::kInterval)
        harmony::ShowInterval(mItems, Engine());
    SequencerPageBase::UpdateParameter(p);
}

void HarmonyPage::OnItemSelected(RadioItem* item) { harmony::WriteInterval(mItems, item, Engine()); }

// --- PatternMode::HarmonyPage --------------------------------------------------------

namespace PatternMode {

HarmonyPage::HarmonyPage()
{
    mOnItem.mObject = this;
    mOnItem.mMethod = &HarmonyPage::OnItemSelected;
}

HarmonyPage::~HarmonyPage() { harmony::StopListening(mItems, &mOnItem, mListening); }

void HarmonyPage::Init(IQel* engine)
{
    PageBase::Init(engine, 1);
    harmony::Listen(mItems, &mOnItem, mListening);
}

void HarmonyPage::Create(Pane* parent, const Rect& r)
{
    PageBase::Create(parent, r);
    // The page's own right edge, or the panel's x when there is one.
    const int right = hasMidiControllers() ? Width() - PageFurniture::kPanelInset : Width();
    // With right at 500 the room is 300: widths 90 and 120, x2 = 380 and x1 = 290.
    harmony::CreateItems(mItems, *this, harmony::PatternColumns(right));
    Humanizer().Create(this, harmony::kHumanizerRect(Width()));
    UpdateAllParameters();
}

void HarmonyPage::Destroy()
{
    harmony::StopListening(mItems, &mOnItem, mListening);
    PageBase::Destroy();
}

void HarmonyPage::UpdateParameter(EQelPars p)
{
    if (p == harmony::kInterval)
        harmony::ShowInterval(mItems, Engine());
    PageBase::UpdateParameter(p);
}

void HarmonyPage::OnItemSelected(Zorvanta::RadioItem* item) { harmony::WriteInterval(mItems, item, Engine()); }

} // namespace PatternMode

} // namespace Zorvanta
