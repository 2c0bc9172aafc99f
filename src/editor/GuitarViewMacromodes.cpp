// The editor root's macro modes: derived from the engine, written on a selection, and the
// six areas shown, created and deleted.
#include "editor/ChordMapEdit.h"
#include "editor/GuitarView.h"
#include "editor/LayoutTables.h"
#include "editor/MacromodeButtons.h"
#include "editor/ParameterBinders.h"
#include "editor/TabSwitch.h"
#include "editor/ZuruvoveView.h"
#include "guitar/EditorKnobs.h"
#include "guitar/KnobIds.h"
#include "joystick/Parameters.h"

#include <iterator>
#include <utility>

namespace Zorvanta {

namespace {

constexpr EQelPars Par(int id) { return static_cast<EQelPars>(id); }

constexpr int kMode = 0;
constexpr int kPattrn = 99;
constexpr int kFirstPageMode = 1;
constexpr int kModeDirect = 6;
constexpr int kModeMidiGuitar = 9;
constexpr int kModeChords = 3;
constexpr int kPattrnOff = 0;
constexpr int kPattrnPattern = 1;
constexpr int kPattrnSong = 2;
constexpr int kPattrnPreview = 3; // shown as "Library"
constexpr int kSavedModeKnob = 4;
constexpr int kGuitarPageId = 84;

bool IsPageMode(long mode) { return mode >= 1 && mode <= 5; }
// The play modes the engine itself holds while the Joystick plays; it leaves them again.
bool IsJoystickPlayMode(long mode) { return mode == 7 || mode == 8; }

// The Joystick view's effect lists of this instrument's two kinds.
void SetupZuruvoveView(ZuruvoveView& view, bool electric)
{
    if (electric) {
        view.SetupFxStarPower(Electric::fxsStarPower, std::size(Electric::fxsStarPower));
        view.SetupFxStarPowerHold(Electric::fxsStarPowerHold, std::size(Electric::fxsStarPowerHold));
        view.SetupFxDirPad(Electric::fxsDirPad, std::size(Electric::fxsDirPad));
    } else {
        view.SetupFxStarPower(Acoustic::fxsStarPower, std::size(Acoustic::fxsStarPower));
        view.SetupFxStarPowerHold(Acoustic::fxsStarPowerHold, std::size(Acoustic::fxsStarPowerHold));
        view.SetupFxDirPad(Acoustic::fxsDirPad, std::size(Acoustic::fxsDirPad));
    }
}

} // namespace

String GuitarView::get_macromode_name(int mode)
{
    if (mode >= 0 && mode < theMacromodeCount)
        return String(theMacromodeName[mode]);
    String name;
    name.Format("<macromode_%d>", mode);
    return name;
}

int GuitarView::GetMacromode()
{
    if (ZuruvovePars() && ZuruvovePars()->GetPar(::Zuruvove::par::kOn) != 0)
        return kJoystick;
    ZVQel& qel = QelProxy();
    const int mode = qel.GetPar(Par(kMode));
    if (mode == kModeDirect)
        return kDirect;
    if (mode == kModeMidiGuitar)
        return kGuitar;
    const int pattrn = qel.GetPar(Par(kPattrn));
    if (pattrn == kPattrnPattern)
        return kPattern;
    return pattrn != kPattrnOff ? kSong : kMidi;
}

void GuitarView::saveMidiOrPatternMode(int mode)
{
    GuitarUI::Knobs* knobs = EditorKnobs();
    if (!knobs || !IsPageMode(mode))
        return;
    const int pattrn = QelProxy().GetPar(Par(kPattrn));
    if (pattrn == kPattrnSong || pattrn == kPattrnPreview)
        return;
    knobs->SetPar(kSavedModeKnob, mode);
}

void GuitarView::saveMidiOrPatternMode()
{
    saveMidiOrPatternMode(QelProxy().GetPar(Par(kMode)));
}

void GuitarView::OnMacromodeSelection(int mode)
{
    if (mode < kMidi || mode > kDirect)
        return;
    ZVQel& qel = QelProxy();
    ::Zuruvove::IZuruvovePars* joystick = ZuruvovePars();
    GuitarUI::Knobs* knobs = EditorKnobs();
    const bool outer = !mSelecting;
    mSelecting = true;
    if (outer)
        mModeAfterJoystick = 0;
    // The engine leaves its Joystick mode later, on its own thread, by restoring the play
    // mode it kept at the entry: the mode chosen here is put back after that (below).
    bool restoreDue = false;
    // The mode written here, not read back: the engine may restore its own in between.
    int written = -1;
    auto setMode = [&](int value) {
        written = value;
        qel.SetPar(Par(kMode), value);
    };
    auto joystickOff = [&] {
        if (joystick && joystick->GetPar(::Zuruvove::par::kOn) != 0) {
            restoreDue = qel.KnobValue(gk::kJoystickMode) != 0;
            joystick->SetPar(::Zuruvove::par::kOn, 0);
        }
    };
    auto restorePageMode = [&] {
        const long saved = knobs ? knobs->Par(kSavedModeKnob) : 0;
        if (IsPageMode(saved))
            setMode(static_cast<int>(saved));
        else if (!IsPageMode(qel.GetPar(Par(kMode))))
            // Nothing saved (a fresh engine saves nothing): the area's first page, or the
            // Direct or MIDI-guitar mode would outrank the choice.
            setMode(kFirstPageMode);
    };
    switch (mode) {
    case kMidi:
    case kPattern:
        joystickOff();
        restorePageMode();
        qel.SetPar(Par(kPattrn), mode == kMidi ? kPattrnOff : kPattrnPattern);
        break;
    case kSong: {
        saveMidiOrPatternMode();
        const int pattrn = qel.GetPar(Par(kPattrn));
        joystickOff();
        setMode(kModeChords);
        qel.SetPar(Par(kPattrn), pattrn == kPattrnPreview ? kPattrnPreview : kPattrnSong);
        InitSongView(mSongArea.get());
        break;
    }
    case kJoystick:
        saveMidiOrPatternMode();
        if (joystick)
            joystick->SetPar(::Zuruvove::par::kOn, 1);
        qel.SetPar(Par(kPattrn), kPattrnOff);
        break;
    default:
        saveMidiOrPatternMode();
        joystickOff();
        setMode(mode == kGuitar ? kModeMidiGuitar : kModeDirect);
        qel.SetPar(Par(kPattrn), kPattrnOff);
        break;
    }
    if (restoreDue) {
        const int chosen = written >= 0 ? written : qel.GetPar(Par(kMode));
        if (chosen != qel.KnobValue(gk::kStoredPlayMode))
            mModeAfterJoystick = chosen;
    }
    if (!outer)
        return;
    mSelecting = false;
    // A write that changed nothing sends no notice: the area follows the engine here too.
    updateMode();
}

bool GuitarView::reapplyModeAfterJoystick()
{
    if (mModeAfterJoystick == 0)
        return false;
    ZVQel& qel = QelProxy();
    if (qel.KnobValue(gk::kJoystickMode) != 0) {
        // Switched on again before the engine left it: it restores nothing.
        if (GetMacromode() == kJoystick)
            mModeAfterJoystick = 0;
        return false;
    }
    const int chosen = std::exchange(mModeAfterJoystick, 0);
    if (qel.GetPar(Par(kMode)) == chosen)
        return false;
    qel.SetPar(Par(kMode), chosen);
    return true;
}

void GuitarView::SelectMacromode(int mode)
{
    if (mMacromodes)
        mMacromodes->SetSelection(mode);
    if (mode == kJoystick && !ZuruvoveSlot())
        ZuruvoveSlot() = CreateZuruvoveView();
    else if (mode == kGuitar && !mGuitarArea)
        createMacroGuitar();
    else if (mode == kSong)
        InitSongView(mSongArea.get());

    Pane* shown = nullptr;
    Pane* const areas[] = {ModeContainer(), mPatternArea.get(), mSongArea.get(), ZuruvoveSlot().get(),
        mGuitarArea.get(), mDirectArea.get()};
    for (int i = 0; i < static_cast<int>(std::size(areas)); ++i) {
        Pane* area = areas[i];
        if (!area)
            continue;
        const bool selected = i == mode;
        if (selected)
            shown = area;
        if (i == kGuitar && !selected) {
            retireGuitarArea();
            continue;
        }
        area->SetVisible(selected);
        if (i == kPattern && !selected && mPatternLooper)
            mPatternLooper->BeforeDestroyPane();
    }
    if (shown && shown->Parent())
        shown->SetFocus();
    Invalidate();
}

void GuitarView::retireGuitarArea()
{
    // A notice of the engine may be what leaves the mode, and the page listens to the
    // proxy whose event is being raised: it is taken down at the next tick.
    GuitarTips().RemoveAllTooltipNotifiers();
    mGuitarBinders.clear();
    mGuitarArea->SetVisible(false);
    mRetiredAreas.emplace_back(mGuitarArea.release());
    DeferTask(this, &GuitarView::deleteRetiredAreas);
}

void GuitarView::deleteRetiredAreas()
{
    while (!mRetiredAreas.empty()) {
        DestroyAndDelete(mRetiredAreas.back().release());
        mRetiredAreas.pop_back();
    }
}

void GuitarView::HandleQelMode(int mode)
{
    if (reapplyModeAfterJoystick())
        mode = QelProxy().GetPar(Par(kMode));
    const int macromode = GetMacromode();
    if ((macromode == kMidi || macromode == kPattern) && !IsPageMode(mode) && !IsJoystickPlayMode(mode)
        && !mSelecting && QelProxy().Engine()) {
        // A play mode without a page here (a fresh engine's): the first page, played as shown.
        mode = kFirstPageMode;
        QelProxy().SetPar(Par(kMode), mode);
    }
    SelectMacromode(macromode);
    if (macromode == kPattern) {
        if (mPatternTabs) {
            mPatternTabs->Select(mode - 1);
            if (Pane* page = mPatternTabs->SelectedPage()) {
                if (auto* p = dynamic_cast<SequencerPage*>(page))
                    p->updateAllParameters();
                if (mPatternLooper)
                    mPatternLooper->AfterCreatePane(page);
            }
        }
    } else if (macromode == kGuitar) {
        if (mPatternLooper)
            mPatternLooper->BeforeDestroyPane();
        if (mGuitarArea)
            if (auto* page = dynamic_cast<SequencerPage*>(mGuitarArea->FindById(kGuitarPageId)))
                page->updateAllParameters();
    } else {
        if (mPatternLooper)
            mPatternLooper->BeforeDestroyPane();
        BaseGuitarView::HandleQelMode(mode);
        return;
    }
    updateAllButMode();
}

void GuitarView::HandleZuruvoveOn(bool on)
{
    if (on)
        SelectMacromode(kJoystick);
    else if (!mSelecting)
        SelectMacromode(GetMacromode());
}

void GuitarView::onPattrnChanged()
{
    // The selection in progress writes the pattern state itself and shows its area after.
    if (mSelecting)
        return;
    const int v = QelProxy().GetPar(Par(kPattrn));
    if (v == kPattrnPattern) {
        if (mPatternArea && mPatternArea->IsVisible())
            return;
        OnMacromodeSelection(kPattern);
    } else if (v == kPattrnSong || v == kPattrnPreview) {
        if (mSongArea && mSongArea->IsVisible())
            return;
        OnMacromodeSelection(kSong);
    } else {
        OnMacromodeSelection(GetMacromode());
    }
}

Pane* GuitarView::CreateZuruvoveView()
{
    ZVQel& qel = QelProxy();
    auto* view = new Zorvanta::ZuruvoveView(ZuruvovePars(), Host(), &qel, this);
    SetupZuruvoveView(*view, qel.Engine() && qel.IsElectric());
    view->SetTooltipHandler(&JoystickTips());
    if (!mChordTabEditors)
        mChordTabEditors = std::make_unique<ChordMapEditorFactory>(mFileChooser);
    view->SetChordTabEditorFactory(mChordTabEditors.get());
    if (mPortProbe)
        view->SetPortProbe(mPortProbe);
    const Rect group = mMacromodes ? mMacromodes->Frame() : Rect(7, mGeometry.modeBarTop, 786, 34);
    view->Create(this, Rect::FromCorners(group.x, group.y + group.height, group.x + group.width, Height()));
    return view;
}

void GuitarView::createMacroGuitar()
{
    const Rect group = mMacromodes ? mMacromodes->Frame() : Rect(7, mGeometry.modeBarTop, 786, 34);
    mGuitarArea = new MacroPanel;
    mGuitarArea->Create(
        this, Rect::FromCorners(group.x, group.y + group.height, group.x + group.width, mGeometry.keyboard.y - 5));
    ZVQel& qel = QelProxy();
    SequencerPage* page = qel.Engine() ? SequencerPage::CreatePage(SequencerPage::kSolo) : nullptr;
    if (page) {
        page->Init(&qel);
        page->SetViewer(GuitarTips());
        page->Create(mGuitarArea.get(), PageRect(mGuitarArea->Frame().GetSize()));
        page->SetId(kGuitarPageId);
        mGuitarArea->AddControlledPane(page);
        // The page's binders go with the area.
        const std::size_t before = mBinders.size();
        InitSequencerPage(page, false, GuitarTips());
        mGuitarBinders.assign(std::make_move_iterator(mBinders.begin() + static_cast<std::ptrdiff_t>(before)),
            std::make_move_iterator(mBinders.end()));
        mBinders.resize(before);
    }
    SelectableButton* tab = CreateModeButton(0);
    tab->Create(mGuitarArea.get(), Rect(1, 1, 130, 30));
    mGuitarArea->AddControlledPane(tab);
    if (page)
        page->SetVisible(true);
    tab->setSelected(true);
}

void GuitarView::selectModePage(Pane* tab)
{
    int value = 1;
    for (const QelModeRow& r : qelModes)
        if (tab && tab->Id() == r.tabId)
            value = r.modeValue;
    // A page chosen while the engine's Joystick restore is due is the one to keep.
    if (mModeAfterJoystick != 0
        || (QelProxy().KnobValue(gk::kJoystickMode) != 0 && GetMacromode() != kJoystick))
        mModeAfterJoystick = value;
    if (QelProxy().Engine())
        QelProxy().SetPar(Par(kMode), value);
}

void GuitarView::selectModePageInPatterns(Pane* tab)
{
    selectModePage(tab);
    updateMode();
}

} // namespace Zorvanta
