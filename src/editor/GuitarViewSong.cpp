// The song view's wiring and its three pop-ups: the pattern library over the song view,
// the save and export pop-up and the track settings.
//
// The full song view embeds a looper view (pane 139) that has its own panes 100, 108,
// 111 and 94; the song's own panes are always looked up outside it, or the song's
// velocity would be bound to the looper's "Velo add" box.
#include "editor/GuitarView.h"

#include "editor/HumanizerPanel.h"
#include "editor/Layouts.h"
#include "editor/PaneIds.h"
#include "editor/ParameterBinders.h"
#include "editor/MacromodeButtons.h"
#include "editor/PatternController.h"
#include "editor/UcmView.h"
#include "guitar/EditorKnobs.h"
#include "looper/CLooper.h"
#include "looper/MidiEffect.h"
#include "ui/LinearLayout.h"
#include "ui/NumEditor.h"
#include "ui/Tooltips.h"

#include <algorithm>
#include <functional>

namespace Zorvanta {

namespace {

namespace Id = Layouts::PaneId;

// Turns a plain parameter number into the enum type the engine calls take. The numbers below are
// kept as ints so that they can sit in the kTrackFields table.
constexpr EQelPars Par(int id) { return static_cast<EQelPars>(id); }

// Engine parameter numbers, handed to the IQel through Par(). They are a separate numbering from
// the pane ids in Id::, so the two must not be mixed in a lookup.
constexpr int kDropBass = 49;
constexpr int kAudStrLS = 104;
constexpr int kSongVelo = 105;
constexpr int kSngStrL = 107;
constexpr int kSngStrU = 108;
constexpr int kSngStrSharp = 109;
constexpr int kSngCurve = 110;

// Numbers of editor knobs, read with Knobs::Par and written with Knobs::SetPar. These values go to
// the knobs object and not to the engine.
constexpr int kKnobAuditionVelocity = 10;
constexpr int kKnobSongLibrary = 16;
constexpr int kKnobMarkers = 17;

constexpr int kPopupLeftLimit = -4;

// The status-line texts of the song view's controls; the second is shown while a
// selectable button is selected.
struct ButtonTip {
    int id;
    const char* text;
    const char* selectedText;
};
// An id that the current layout lacks is skipped when the tips are attached, so one table serves
// layouts with different sets of controls.
constexpr ButtonTip kButtonTips[] = {
    {Id::kUndo, "Undo", nullptr},
    {Id::kRedo, "Redo", nullptr},
    {Id::kSaveSong, "Save/Export song track", nullptr},
    {Id::kSaveExportPopup, "Save/Export song track", nullptr},
    {Id::kLoadSong, "Load song track", nullptr},
    {Id::kTrackSettings, "Settings", nullptr},
    {Id::kAudition, "Audition chord changes on playback", nullptr},
    {Id::kSongStop, "Stop playback", nullptr},
    {Id::kSongPlay, "Play song", "Pause song playback"},
    {Id::kStyleFilter, "Style Filter is Off", "Style Filter is On"},
    {Id::kFilterTempo, "Filter: tempo", nullptr},
    {Id::kFilterMeter, "Filter: meter", nullptr},
    {Id::kFilterFeel, "Filter: rhythm feel", nullptr},
    {Id::kFilterTechnique, "Filter: playing technique", nullptr},
    {Id::kLibraryButton, "Open pattern library", "Close pattern library"},
    {Id::kTempo, "Pattern tempo multiplier", nullptr},
    {Id::kVelocity, "Add/Reduce velocity", nullptr},
    {Id::kPlayPattern, "Start pattern playback", "Stop pattern playback"},
    {Id::kNextPattern, "Next pattern", nullptr},
    {Id::kPreviousPattern, "Previous pattern", nullptr},
};

// The number editors of the track settings bound to engine parameters.
struct TrackField {
    int id;
    int parameter;
    int minimum, maximum;
};
// kVelocity here edits the same engine parameter as the velocity box that InitSongView binds. The
// range -100 to 100 is written in both places and has to be changed in both.
constexpr TrackField kTrackFields[] = {
    {Id::kUpperString, kSngStrU, 1, 6},
    {Id::kLowerString, kSngStrL, 1, 6},
    {Id::kBassChordStrings, kSngStrSharp, 2, 5},
    {Id::kAuditionStrumTime, kAudStrLS, 45, 300},
    {Id::kVelocityCurve, kSngCurve, 0, 3},
    {Id::kVelocity, kSongVelo, -100, 100},
};

// Every pane with that id under root outside the subtree of excluded, in FindById's order.
std::vector<Pane*> FindAllOutside(Pane* root, int id, const Pane* excluded)
{
    // Walks depth first, a pane before its children and the children from last to first: with
    // children A, B, C the order is C, B, A. Reaching the excluded pane returns before its
    // children are visited, which cuts off the whole subtree. A null excluded pane cuts off
    // nothing, and a null root gives an empty list.
    std::vector<Pane*> found;
    std::function<void(Pane*)> walk = [&](Pane* p) {
        if (p == excluded)
            return;
        if (p->Id() == id)
            found.push_back(p);
        for (int i = p->AttachedCount(); i-- > 0;)
            walk(p->AttachedAt(i));
    };
    if (root)
        walk(root);
    return found;
}

template <class T>
T* FindOutside(Pane* root, int id, const Pane* excluded)
{
    // The id is resolved first and the type checked afterwards. If the pane found is not a T the
    // result is null; the search does not go on to another pane with the same id.
    return dynamic_cast<T*>(FindByIdOutside(root, id, excluded));
}

template <class T>
T* Find(Pane* root, int id)
{
    return root ? dynamic_cast<T*>(root->FindById(id)) : nullptr;
}

// The song view's embedded looper view, whose panes are not the song's.
Pane* LooperViewOf(Pane* area)
{
    return area ? area->FindById(Id::kSongLooper) : nullptr;
}

void ShowChecked(Pane* box, bool on)
{
    // A null pane or one that is not a toggle is ignored, so callers can pass the result of
    // FindById without testing it.
    if (auto* toggle = dynamic_cast<ToggleButton*>(box))
        toggle->setSelected(on);
}

bool WasChecked(Pane* box)
{
    // Anything that is not a toggle counts as unchecked, null included.
    auto* toggle = dynamic_cast<ToggleButton*>(box);
    return toggle && toggle->isSelected();
}

using SongPopup = PaneControllingSubpanes<PopupPane>;

// The rectangle of a w x h pop-up above button in its parent: moved left to end at the
// parent's right edge, never left of x = -4.
Rect PlaceAbove(Pane* button, int w, int h)
{
    // With the parent's right edge at 300, a button at x = 250 and w = 100, the pop-up would end
    // at 350, so x moves back by 50 to 200. With w = 320 the same step gives -20, which the limit
    // raises to -4, and the pop-up then runs past the right edge. Its bottom edge lies on the
    // button's top edge. Without a parent, right equals x + w and nothing moves.
    const Rect b = button->Frame();
    int x = b.x;
    const int right = button->Parent() ? button->Parent()->Bounds().Right() : x + w;
    if (x + w > right)
        x -= x + w - right;
    return Rect(std::max(x, kPopupLeftLimit), b.y - h, w, h);
}

// A pop-up that owns view, above button in the button's parent, deleted when it closes.
SongPopup* OpenAbove(Pane* button, LinearLayout* view, int id, Delegate1<Pane*>* closed)
{
    // The view has to be measured first, because its measured size decides both the size and the
    // position of the pop-up.
    view->measure(0, 0);
    auto* popup = new SongPopup;
    // An id of -1 leaves the pop-up's own id untouched.
    if (id != -1)
        popup->SetId(id);
    // Destroy also deletes the pop-up, so a pointer kept past this call can dangle. Callers hand
    // the result to keepSongPopup, which stores it with its alive token.
    popup->SetWillBeDeletedOnDestroy(true);
    popup->mClosed.Add(closed);
    popup->Create(button->Parent(), PlaceAbove(button, view->MeasuredWidth(), view->MeasuredHeight()));
    view->Create(popup, popup->ContentRect());
    popup->AddSubpane(view, -1);
    return popup;
}

} // namespace

// --- Wiring -----------------------------------------------------------------------------

void GuitarView::InitSongView(Pane* area)
{
    GuitarUI::Knobs* knobs = EditorKnobs();
    // A null area means the song view is going away. Its pop-ups are closed even if the view was
    // never wired; the rest undoes the wiring and is skipped in that case.
    if (!area) {
        closeSongPopups();
        if (!mSongViewWired)
            return;
        // The knob records whether the library was open before the pop-up is destroyed. Destroying
        // it here bypasses OnSongLibrary, which would write 0, so the next wiring finds the 1 and
        // UpdateSongLibrary opens the library again.
        if (knobs)
            knobs->SetPar(kKnobSongLibrary, mLibraryPopup ? 1 : 0);
        // The controller lets go of the library's panes while they still exist; the pop-up is
        // destroyed only after that.
        if (mLibraryController)
            mLibraryController->BeforeDestroyPane();
        DestroyAndDelete(mLibraryPopup.release());
        mSongVelocity = nullptr;
        // The area argument is null here, so the lookups use the area remembered when the view was
        // wired.
        Pane* looperView = LooperViewOf(mWiredSongArea);
        if (auto* library = FindOutside<Button>(mWiredSongArea, Id::kLibraryButton, looperView))
            library->RemoveCommandListener(mOnSongLibrary.get());
        if (mPatternController)
            mPatternController->BeforeDestroyPane();
        if (mSongLooper)
            mSongLooper->BeforeDestroyPane();
        mWiredSongArea = nullptr;
        mSongViewWired = false;
        return;
    }
    // Wiring happens once per area and needs the looper controller. A nested call made during
    // wiring skips this block because mSongViewWiring is set, and UpdateSongLibrary then returns
    // early because mSongViewWired is still false. To move to another area, the view must first be
    // unwired with a null area.
    if (!mSongViewWired && !mSongViewWiring && mSongLooper) {
        mSongViewWiring = true;
        // The pattern controller gets its file chooser before it is attached to the panes.
        if (mPatternController) {
            mPatternController->SetFileChooser(mFileChooser);
            mPatternController->AfterCreatePane(area, Id::kTimeline);
        }
        // The full view embeds a looper view, which gets both its panes and its buttons wired.
        // Without one, a mini looper found in the area is attached to the controller, but
        // initButtons is not called for it.
        Pane* looperView = LooperViewOf(area);
        if (looperView) {
            mSongLooper->AfterCreatePane(looperView);
            mSongLooper->initButtons(looperView, nullptr);
        } else if (Pane* mini = area->FindById(Id::kLooperRoot)) {
            mSongLooper->AfterCreatePane(mini);
        }
        if (mLibraryController)
            mLibraryController->AfterCreatePane(area, Id::kLibrary);

        // The delegates are made once and kept for later wirings. Unwiring passes the same
        // mOnSongLibrary object to RemoveCommandListener, so it must not be replaced between
        // adding and removing.
        if (!mOnSongLibrary) {
            mOnSongLibrary = MemberDelegate(this, &GuitarView::OnSongLibrary);
            mOnTrackSettings = MemberDelegate(this, &GuitarView::showTrackSettings);
            mOnSongExport = MemberDelegate(this, &GuitarView::showSongExport);
        }
        if (auto* library = FindOutside<Button>(area, Id::kLibraryButton, looperView))
            library->AddCommandListener(mOnSongLibrary.get());
        // Both settings buttons (the icon and "Chord settings...") open the track settings.
        for (Pane* settings : FindAllOutside(area, Id::kTrackSettings, looperView))
            if (auto* button = dynamic_cast<Button*>(settings))
                button->AddCommandListener(mOnTrackSettings.get());
        // The casts give the braced list a single element type, without which the loop would not
        // compile.
        for (int id : {int(Id::kSaveExportPopup), 175, 176})
            if (auto* button = FindOutside<Button>(area, id, looperView))
                button->AddCommandListener(mOnSongExport.get());

        // The humanizer is given the engine before its pane is created, and it fills the whole
        // slot.
        if (auto* slot = FindOutside<PaneControllingSubpanes<Pane>>(area, Id::kHumaniserSlot, looperView)) {
            auto* humanizer = new HumanizerMini;
            humanizer->Init(&QelProxy());
            humanizer->Create(slot, slot->Bounds());
            humanizer->SetViewer(Viewer());
            slot->AddSubpane(humanizer, -1);
        }
        if (auto* velocity = FindOutside<NumEditor>(area, Id::kVelocity, looperView)) {
            mSongVelocity = new RangeController_for_IQel(&QelProxy(), Par(kSongVelo), velocity);
            mSongVelocity->SetRange(-100, 100);
        }
        // A selectable pane with both texts switches between them, as the play button does with
        // "Play song" and "Pause song playback". A pane that is not selectable gets the plain text
        // even if the table holds a second one.
        for (const ButtonTip& tip : kButtonTips) {
            Pane* pane = FindByIdOutside(area, tip.id, looperView);
            if (!pane)
                continue;
            auto* selectable = dynamic_cast<SelectableButton*>(pane);
            if (selectable && tip.text && tip.selectedText)
                Viewer().AddTooltipNotifier(new ToggleNotifier(selectable, tip.selectedText, tip.text));
            else if (selectable && !tip.text && tip.selectedText)
                Viewer().AddTooltipNotifier(new ToggleTooltip(selectable, tip.selectedText));
            else
                Viewer().AddTooltipNotifier(new TooltipNotifier(pane, tip.text));
        }
        // The area is remembered and the view marked as wired before UpdateSongLibrary runs below,
        // since that method does nothing for an unwired view.
        mWiredSongArea = area;
        mSongViewWired = true;
        mSongViewWiring = false;
    }
    // Runs for an already wired view too, so calling InitSongView again with an area brings the
    // library pop-up in line with its knob.
    UpdateSongLibrary();
}

// --- The library pop-up -----------------------------------------------------------------

void GuitarView::OnSongLibrary(Pane* button)
{
    GuitarUI::Knobs* knobs = EditorKnobs();
    auto* toggle = dynamic_cast<ToggleButton*>(button);
    // This handler is a toggle: with the pop-up open it only closes it, and the button argument
    // may then be null.
    if (mLibraryPopup) {
        if (knobs)
            knobs->SetPar(kKnobSongLibrary, 0);
        if (toggle)
            toggle->setSelected(false);
        // The controller leaves the pop-up's panes before they are destroyed, and is then attached
        // to the song area again. Each AfterCreatePane is paired with a BeforeDestroyPane, as in
        // the opening branch below.
        if (mLibraryController)
            mLibraryController->BeforeDestroyPane();
        DestroyAndDelete(mLibraryPopup.release());
        if (mLibraryController && mSongArea)
            mLibraryController->AfterCreatePane(mSongArea.get(), Id::kLibrary);
        return;
    }
    // The pop-up is placed from the button's world position, so the button must be part of a pane
    // tree. The song area supplies the width.
    if (!button || !button->GetTopmostAncestor() || !mSongArea)
        return;
    // The pop-up is created inside the button, so its rectangle is relative to the button, and
    // subtracting b.x and b.y puts its corner at (8, 26) in world coordinates. For a button at
    // (500, 400) the rectangle starts at (-492, -374) and is 368 high, so it ends at 394, 6 above
    // the button. The content is 362 high, which is the height less the top margin of 6, and 12
    // narrower for the two side margins.
    const Rect b = button->BoundsInWorld();
    const Rect s = mSongArea->PaddedBounds();
    const int height = b.y - 32;
    auto* layout = new LinearLayout(LinearLayout::kVertical);
    layout->AddChild(Layouts::loadPatternLibraryFilteredView(s.width - 12, b.y - 38),
        LinearLayout::LayoutParams(LinearLayout::kFill, LinearLayout::kFill).withMargins(6, 6, 6, 0));
    auto* popup = new LibraryPane;
    popup->SetDropsShadow(false);
    const Rect r(8 - b.x, 26 - b.y, s.width, height);
    popup->SetModalRect(r);
    popup->Create(button, r);
    layout->Create(popup, Rect(0, 0, s.width, height));
    popup->AddSubpane(layout, -1);
    mLibraryPopup = popup;
    // The controller serves one set of panes at a time, so it leaves the song area before it takes
    // over the pop-up.
    if (mLibraryController) {
        mLibraryController->BeforeDestroyPane();
        mLibraryController->AfterCreatePane(popup, Id::kLibrary);
    }
    if (toggle)
        toggle->setSelected(true);
    if (knobs)
        knobs->SetPar(kKnobSongLibrary, 1);
}

void GuitarView::UpdateSongLibrary()
{
    GuitarUI::Knobs* knobs = EditorKnobs();
    // A change of the knob after the view was unwired opens nothing.
    if (!knobs || !mSongViewWired || !mSongArea)
        return;
    // OnSongLibrary toggles, so it may be called only when pop-up and knob disagree. It then
    // writes the knob to the value that was asked for, and a further call finds nothing to do.
    const bool open = mLibraryPopup != nullptr;
    if (open == (knobs->Par(kKnobSongLibrary) != 0))
        return;
    if (Pane* button = FindByIdOutside(mSongArea.get(), Id::kLibraryButton, LooperViewOf(mSongArea.get())))
        OnSongLibrary(button);
}

// --- Save and export ----------------------------------------------------------------------

void GuitarView::showSongExport(Pane* button)
{
    // The pop-up is created in the button's parent, so a button without one cannot open it.
    if (!button || !button->Parent())
        return;
    LinearLayout* view = Layouts::loadSaveExportView();
    keepSongPopup(OpenAbove(
        button, view, Id::kSaveExportPopup, MemberDelegate(this, &GuitarView::onSongExportDestroyed).get()));
    Ref<Delegate1<Pane*>> command = MemberDelegate(this, &GuitarView::onSongExportButton);
    for (int id : {int(Id::kSaveSongFile), int(Id::kExportMidi), int(Id::kExportMarkers), 175, 176})
        if (auto* b = Find<Button>(view, id))
            b->AddCommandListener(command.get());
    // The markers box starts from the knob, which the track settings also use.
    if (GuitarUI::Knobs* knobs = EditorKnobs())
        ShowChecked(view->FindById(Id::kExportMarkers), knobs->Par(kKnobMarkers) != 0);
}

void GuitarView::onSongExportButton(Pane* source)
{
    // Climbs from the clicked button to the pop-up that holds it. The button that opens the pop-up
    // can carry the same id, but it is a sibling of the pop-up and so is not met on the way up.
    Pane* popup = source;
    while (popup && popup->Id() != Id::kSaveExportPopup)
        popup = popup->Parent();
    if (!source || !popup)
        return;
    ZVQel& qel = QelProxy();
    const int id = source->Id();
    if (id == Id::kSaveSongFile || id == Id::kExportMidi) {
        // One path serves both buttons; this flag picks the file type, the extension and the
        // engine call. If the chooser is missing or returns false nothing is written, but the
        // pop-up still closes.
        const bool midi = id == Id::kExportMidi;
        String path;
        if (mFileChooser
            && mFileChooser->Choose(systemWindow(), false, midi ? "MIDI File" : "Guitar Track", midi ? "mid" : "wvtrack",
                "", path)) {
            if (midi)
                qel.ExportTrackToMidi(path.c_str());
            else
                qel.SaveTrack(path.c_str());
        }
        // Closed from its own button's command: at the next tick.
        popup->DeferTask(popup, &Pane::Destroy);
    } else if (id == Id::kExportMarkers) {
        // The box still shows its old state when the command arrives, so a checked box writes 0
        // and an unchecked one writes 1. The box is then set from the knob, so it shows the value
        // actually held.
        if (GuitarUI::Knobs* knobs = EditorKnobs()) {
            knobs->SetPar(kKnobMarkers, WasChecked(source) ? 0 : 1);
            ShowChecked(source, knobs->Par(kKnobMarkers) != 0);
        }
    }
}

void GuitarView::keepSongPopup(Pane* popup)
{
    // Entries of pop-ups that have closed by themselves are dropped here, which keeps the list
    // from growing with each opening. The token is stored beside the pointer because a deleted
    // pop-up cannot be asked whether it is alive.
    std::erase_if(mSongPopups, [](const auto& kept) { return !kept.second->IsAlive(); });
    mSongPopups.emplace_back(popup, popup->AliveToken());
}

void GuitarView::closeSongPopups()
{
    // The list is moved to a local one first, so a close callback that changes mSongPopups cannot
    // disturb the loop. Each token is tested just before its pop-up is used, because closing one
    // may already have ended another.
    std::vector<std::pair<Pane*, Ref<AliveFlag>>> open;
    open.swap(mSongPopups);
    for (auto& [popup, alive] : open)
        if (alive->IsAlive())
            popup->Destroy();
}

// --- Track settings -----------------------------------------------------------------------

void GuitarView::showTrackSettings(Pane* button)
{
    if (!button || !button->Parent())
        return;
    // The shell's settings have no "Drop Bass:" row: the editor never writes DropBass.
    LinearLayout* view = Layouts::loadTrackSettingsView(false);
    keepSongPopup(OpenAbove(button, view, -1, MemberDelegate(this, &GuitarView::trackSettingsDestroyed).get()));

    for (const TrackField& field : kTrackFields) {
        auto* editor = Find<NumEditor>(view, field.id);
        if (!editor)
            continue;
        // The binder ties the editor to the engine parameter and is kept in mPopupBinders until
        // trackSettingsDestroyed clears them.
        auto* binder = new RangeController_for_IQel(&QelProxy(), Par(field.parameter), editor);
        mPopupBinders.emplace_back(binder);
        binder->SetRange(field.minimum, field.maximum);
    }
    GuitarUI::Knobs* knobs = EditorKnobs();
    // This value lives in an editor knob, so it takes a knob listener where the fields above take
    // an engine binder. The range is set before the stored value is shown.
    if (auto* velocity = Find<NumEditor>(view, Id::kAuditionVelocity)) {
        Ref<RangeControlListener> listener(new RangeControlListener_for_GuitarUI(knobs, kKnobAuditionVelocity));
        velocity->AddListener(listener.get());
        velocity->SetRange(1, 127);
        if (knobs)
            velocity->SetValue(static_cast<int>(knobs->Par(kKnobAuditionVelocity)));
    }
    // Without an effect or its preview looper the method stops here: the number editors above are
    // already working, while the boxes below get neither commands nor a state.
    MidiEffect* effect = GetMidiEffect();
    auto* player = effect ? static_cast<CLooper*>(effect->get_interface("PreviewLooper")) : nullptr;
    if (!player)
        return;
    // Pairs each box with the method that handles it. The first two share a handler, which tells
    // them apart by pane id.
    struct Box {
        int id;
        void (GuitarView::*command)(Pane*);
    };
    const Box boxes[] = {
        {Id::kVelocityViaPitchBend, &GuitarView::onLooperSettingsButton},
        {Id::kLegato, &GuitarView::onLooperSettingsButton},
        {Id::kDropBass, &GuitarView::onTrackSettingsDropBass},
        {Id::kMarkersRow, &GuitarView::onTrackSettingsExportMarkers},
    };
    for (const Box& box : boxes)
        if (auto* b = Find<Button>(view, box.id))
            b->AddCommandListener(MemberDelegate(this, box.command).get());
    // The boxes mirror three different stores: the preview looper for the first two, the engine
    // for the bass drop and an editor knob for the markers.
    ShowChecked(view->FindById(Id::kVelocityViaPitchBend), player->isPitchWheelUsed());
    ShowChecked(view->FindById(Id::kLegato), player->isLegato());
    ShowChecked(view->FindById(Id::kDropBass), QelProxy().GetPar(Par(kDropBass)) != 0);
    ShowChecked(view->FindById(Id::kMarkersRow), knobs && knobs->Par(kKnobMarkers) != 0);
}

void GuitarView::trackSettingsDestroyed(Pane* popup)
{
    // The binders refer to editors inside the pop-up, so they are dropped when it closes.
    mPopupBinders.clear();
    // The timeline is looked for first under the pane that handled the pop-up, and after that in
    // the wired song area. If neither has one, the focus is left alone.
    auto* closed = dynamic_cast<BasicPopupPane*>(popup);
    Pane* parent = closed ? closed->HandlingPane() : nullptr;
    Pane* timeline = parent ? parent->FindById(Id::kTimeline) : nullptr;
    // The song's settings buttons sit beside the track, not above it: keys go back to the
    // track all the same.
    if (!timeline && mSongArea && mSongViewWired)
        timeline = mSongArea->FindById(Id::kTimeline);
    if (timeline)
        timeline->SetFocus();
}

void GuitarView::onLooperSettingsButton(Pane* box)
{
    // The looper is fetched anew for each click, so no pointer to it is kept while the pop-up is
    // open.
    MidiEffect* effect = GetMidiEffect();
    auto* player = effect ? static_cast<CLooper*>(effect->get_interface("PreviewLooper")) : nullptr;
    if (!player || !box)
        return;
    if (box->Id() == Id::kVelocityViaPitchBend) {
        // The new state is the opposite of what the box shows. It is read back from the player
        // afterwards, so the box follows the player even if the request had no effect.
        player->usePitchWheel(!WasChecked(box));
        ShowChecked(box, player->isPitchWheelUsed());
    } else if (box->Id() == Id::kLegato) {
        player->doLegato(!WasChecked(box));
        ShowChecked(box, player->isLegato());
    }
}

void GuitarView::onTrackSettingsDropBass(Pane* box)
{
    // Works like the looper boxes, with the engine parameter as the store: write 0 or 1, then show
    // what the engine reports.
    QelProxy().SetPar(Par(kDropBass), WasChecked(box) ? 0 : 1);
    ShowChecked(box, QelProxy().GetPar(Par(kDropBass)) != 0);
}

void GuitarView::onTrackSettingsExportMarkers(Pane* box)
{
    GuitarUI::Knobs* knobs = EditorKnobs();
    if (!knobs)
        return;
    // This is the knob behind the markers box of the export pop-up too, so a change made in either
    // one is seen when the other is next opened.
    knobs->SetPar(kKnobMarkers, WasChecked(box) ? 0 : 1);
    ShowChecked(box, knobs->Par(kKnobMarkers) != 0);
}

} // namespace Zorvanta
