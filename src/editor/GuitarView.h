#pragma once
// GuitarView: the concrete 800 x 588 root of the editor. The base binds the engine and
// holds the readouts, keyboard, fretboard, chord name and status line; this class lays them
// out and adds what is particular to this instrument: the logos and the defaults-menu
// button, the accent panel, two rows of sampler-panel tabs with the setup and wah-wah
// panels, AUTO and HOLD, the pick-position slider, the display window, the six macro-mode
// buttons and areas (MIDI, Pattern, Song, Joystick, Guitar, Direct), the binders that tie
// single controls to engine parameters, and the output-mode and MIDI-channel combos.
//
// Macro modes. The engine knows no macro mode: it is derived each time from Joystick
// parameter 0, the play mode (editor parameter 0) and the pattern-player state (99). A
// selection writes those parameters and the engine's notices then show the matching area.
// Editor knob 4 keeps the last page mode used in MIDI or Pattern mode.
//
// Images. Sizes come from the bundle images where they load: "kbd.png" sets the keyboard
// (else 700 x 80), "bkgnd-panel.png" the mode bar (its top at 588 - height + 6, else 258).
//
// The subsystem controllers. The pattern looper, the song-track editor, its library and the
// song looper are made through a SongControllerFactory; without one (the default) none
// exists, the pages' looper buttons stay unwired and the song view is not wired.
//
// Threads. OnQelParameterChanged, OnQelAllParametersChanged and OnOutputEvent may come on
// any engine thread, the audio thread included. Off the UI thread they allocate nothing,
// take no lock and touch no pane: parameter notices set atomic marks (a bit per id) and
// output events go into a fixed ring of (parameter, value) pairs (a full ring drops the
// newcomer and counts it); a 10 ms task of the root drains both on the UI
// thread. The output event's va_list is read during the call and never kept.
//
// Thread roles: OnQelParameterChanged, OnQelAllParametersChanged, OnOutputEvent [any];
// everything else [ui].
#include "base/Ptr.h"
#include "editor/BaseGuitarView.h"
#include "editor/GuitarViewDefaults.h"
#include "editor/NoticeRing.h"
#include "editor/ShellWidgets.h"
#include "ui/Bitmap.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/Menu.h"
#include "ui/Popup.h"
#include "ui/UiThread.h"
#include "ui/WidgetDelegates.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class IGuitarSynth;

namespace Zorvanta {

class ChordMapEditorFactory;
class IQelParameterController;
class MacromodeButtonGroup;
class MacroPanel;
class RangeController_for_IQel;
class TabPageController;
class TabSwitch;
class UcmFileChooser;
namespace platform {
class MidiPortProbe;
}
class WahWahController;

// A looper panel controller as the root drives it: it wires a page's looper buttons and
// follows the Pattern pages as they are shown and left.
class LooperPanelController {
public:
    virtual ~LooperPanelController() = default;
    // The page's looper view and buttons; tips (none: no texts) takes their status-line
    // texts.
    virtual void initButtons(Pane* page, TooltipHandler* tips) = 0;
    void initButtons(Pane* page, TooltipHandler& tips) { initButtons(page, &tips); }
    // A Pattern page was shown.
    virtual void AfterCreatePane(Pane* page) = 0;
    // The Pattern page shown is left or goes.
    virtual void BeforeDestroyPane() = 0;
};

// The song-track editor and its library controller: the root only owns them; the song
// view's wiring drives them.
class SongEditorController {
public:
    virtual ~SongEditorController() = default;
    // Wires the region with that id under view (the song view or the library pop-up).
    virtual void AfterCreatePane(Pane* view, int id) = 0;
    virtual void BeforeDestroyPane() = 0;
    // Where its file dialogs ask for a path (not owned).
    virtual void SetFileChooser(UcmFileChooser*) {}
};

// Makes the song editor's controllers over the MIDI effect's facets. Each may answer null.
class SongControllerFactory {
public:
    virtual ~SongControllerFactory() = default;
    // looper: the MIDI effect's "CLooper" (the Pattern mode's) or "PreviewLooper" (the song
    // view's, may be null); engine: null for the Pattern mode's, the root's proxy for the
    // song view's.
    virtual LooperPanelController* MakeLooperController(void* looper, void* unknown, GuitarUI::Knobs* knobs, IQel* engine)
        = 0;
    virtual SongEditorController* MakePatternController(
        IQel* engine, IGuitarSynth* synth, MidiEffect* effect, void* unknown, GuitarUI::Knobs* knobs)
        = 0;
    // Linked with the pattern controller both ways.
    virtual SongEditorController* MakeLibraryController(IQel* engine, MidiEffect* effect, void* previewLooper,
        void* unknown, GuitarUI::Knobs* knobs, SongEditorController* patternController)
        = 0;
};

// The pattern library's pop-up over the song view: its content a plain dark face, and no
// drawing of its own.
class LibraryPane : public ModalPopupPane {
public:
    Pane* createContentPane() override;
    void DrawSelf(GraphicsContext&) override {}
};

class GuitarView : public BaseGuitarView {
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 588;
    static constexpr int kModeCount = 5;
    static constexpr unsigned kOutputDrainMs = 10;
    static constexpr std::size_t kOutputSlots = 64;

    // The macro modes, in the order of their buttons.
    enum Macromode : int { kMidi = 0, kPattern = 1, kSong = 2, kJoystick = 3, kGuitar = 4, kDirect = 5 };

    // Where the layout goes, computed from the images at creation.
    struct Geometry {
        Rect keyboard;
        int modeBarTop = 0;
        Rect area; // the MIDI, Pattern, Guitar and Direct areas
        Rect songArea;
    };
    // keyboard and panel may be null (missing images).
    static Geometry ComputeGeometry(const Bitmap* keyboard, const Bitmap* panel);
    // (1, 30, w - 1, h - 30): the page inside an area of that size, below its tabs.
    static Rect PageRect(const Size& area);

    GuitarView();
    ~GuitarView() override;
    GuitarView(const GuitarView&) = delete;
    GuitarView& operator=(const GuitarView&) = delete;

    // --- PluginView -------------------------------------------------------------------
    int getWidth() const override { return kWidth; }
    int getHeight() const override { return kHeight; }
    // The base's connect; with "IQel" answered, five empty page and tab entries.
    bool connectToPlugin(IZorvantaHost* host) override;
    void disconnectFromPlugin() override;

    // --- BaseGuitarView ---------------------------------------------------------------
    String getMyName() override;
    void ShowAbout() override;
    void AsyncAlert(const char* title, const char* text, long flags) override;
    void AsyncAlert(const char* title, const char* text, long flags, Delegate1<int>* result,
        const std::vector<String>& buttons) override;
    void OnQelParameterChanged(EQelPars id) override;
    void OnQelAllParametersChanged() override;
    void onUpdateInstrument() override {}
    void sequencerParameterChanged(EQelPars id) override;
    void OnGuitarKnobChanged(int id) override;
    void OnCreate() override;
    void OnDestroy() override;
    void HandleQelMode(int mode) override;
    void HandleZuruvoveOn(bool on) override;
    Pane* CreateZuruvoveView() override;
    UcmEditorView* CreateUcmView() override;
    bool chooseFile(const char* title, const char* extension, String& path) override;

    // --- Pane -------------------------------------------------------------------------
    void Draw(GraphicsContext& gc) override;
    void DrawSelf(GraphicsContext& gc) override;
    void peerShowMenu(const MenuItemList& items, Rect& r, Ref<Delegate1<int>> chosen) override;
    void peerShowMenuReturnId(const MenuItemList& items, Rect& r, Ref<Delegate1<int>> chosen) override;
    using Pane::peerShowMenu;

    // --- Seams -------------------------------------------------------------------------
    // Not owned; set before Create. Without one no subsystem controller is made.
    void SetSongControllerFactory(SongControllerFactory* factory) { mControllerFactory = factory; }
    // Not owned: the file dialogs of the chord editors and the sampler; without one they
    // are cancelled.
    void SetFileChooser(UcmFileChooser* chooser) { mFileChooser = chooser; }
    // Not owned; the Joystick view's check of the virtual MIDI port (its own by default).
    void SetPortProbe(platform::MidiPortProbe* probe) { mPortProbe = probe; }
    // The defaults menu of the menu button.
    virtual void showDefaultsMenu(Pane* button);
    // Wires the song view's panes to the song controllers (null unwires).
    virtual void InitSongView(Pane* songArea);
    // Queued on a change of editor knob 16.
    virtual void UpdateSongLibrary();

    // --- The defaults menu (GuitarViewDefaults.cpp) -------------------------------------
    // Not owned; null (the default) starts real programs.
    void SetLauncher(DesktopLauncher* launcher) { mPrograms.SetLauncher(launcher); }
    void onDefaultsMenu(int id);
    // Opens a file or folder with the desktop's application; never waits.
    void open_path(const char* path);
    // The Extras folder beside the folder that holds the editor's bundle, then name.
    String get_extras_path(const char* name);
    // The update checker's worker in Extras; empty when the file is not there.
    String get_updater_path();
    LaunchedPrograms& Programs() { return mPrograms; }
    // Reaps the programs that ended (the launch timer's action); the timer runs while any
    // program is watched.
    void PollPrograms();
    void WatchPrograms();

    // --- The song view's pop-ups (GuitarViewSong.cpp) -------------------------------------
    void OnSongLibrary(Pane* button);
    void showSongExport(Pane* button);
    void onSongExportButton(Pane* source);
    void onSongExportDestroyed(Pane*) {}
    void showTrackSettings(Pane* button);
    void trackSettingsDestroyed(Pane* popup);
    void onLooperSettingsButton(Pane* box);
    void onTrackSettingsDropBass(Pane* box);
    void onTrackSettingsExportMarkers(Pane* box);
    bool SongViewWired() const { return mSongViewWired; }
    LibraryPane* SongLibraryPopup() const { return mLibraryPopup.get(); }

    // --- Macro modes ---------------------------------------------------------------------
    int GetMacromode();
    void OnMacromodeSelection(int mode);
    void SelectMacromode(int mode);
    void UpdateMacromode() { SelectMacromode(GetMacromode()); }
    void saveMidiOrPatternMode(int mode);
    void saveMidiOrPatternMode();
    void selectModePage(Pane* tab);
    void selectModePageInPatterns(Pane* tab);
    // Once the engine has left its Joystick mode, restoring the play mode it kept at the
    // entry, puts back the mode chosen since; true when it wrote it.
    bool reapplyModeAfterJoystick();
    void createMacroGuitar();
    SelectableButton* CreateModeButton(int k);
    static String get_macromode_name(int mode);

    // --- Pages, controllers, reactions ------------------------------------------------
    void InitSequencerPage(SequencerPage* page, bool allEffects, TooltipHandler& tips);
    void InitLooperController();
    void CreateSongViewController();
    void onUcmButtonCommand(Pane* source) { ucmButtonCommand(source); }
    void OnOutputModeCombo(int selection);
    void OnMidiChannelCombo(int selection);
    void updateOutputParameter(int n);
    void OnOutputParameterChanged(int n, int value);
    // [any] The engine's output-event callback; context is the root.
    static void OnOutputEvent(void* context, int event, va_list args);
    void holdButtonClicked(Pane*);
    void autoButtonClicked(Pane*);
    // The two reactions' queues, drained by the root's task.
    void ProcessOutputEvents();

    // --- What the tests and the gallery see ---------------------------------------------
    const Geometry& Layout() const { return mGeometry; }
    MacromodeButtonGroup* MacromodeGroup() const { return mMacromodes; }
    MacroPanel* PatternArea() const { return mPatternArea.get(); }
    MacroPanel* SongArea() const { return mSongArea.get(); }
    MacroPanel* GuitarArea() const { return mGuitarArea.get(); }
    MacroPanel* DirectArea() const { return mDirectArea.get(); }
    TabPageController* PatternTabs() const { return mPatternTabs.get(); }
    Button* MenuButton() const { return mMenuButton.get(); }
    TabSwitch* LeftTabs() const { return mLeftTabs; }
    TabSwitch* RightTabs() const { return mRightTabs; }
    Pane* DisplayWindow() const { return mDisplay; }
    int BinderCount() const { return static_cast<int>(mBinders.size()); }
    LooperPanelController* PatternLooper() const { return mPatternLooper.get(); }
    LooperPanelController* SongLooper() const { return mSongLooper.get(); }
    SongEditorController* PatternController() const { return mPatternController.get(); }
    SongEditorController* LibraryController() const { return mLibraryController.get(); }
    TooltipProxy& JoystickTips() { return mTips[0]; }
    TooltipProxy& GuitarTips() { return mTips[1]; }
    bool Selecting() const { return mSelecting; }
    // [any] Output events dropped by a full ring.
    std::size_t DroppedOutputEvents() const { return mOutputDropped.load(std::memory_order_relaxed); }

private:
    template <class P>
    P* own(P* pane)
    {
        mOwned.emplace_back(pane);
        return pane;
    }
    void addBinder(IQelParameterController* binder);
    void bindRange(Pane* root, int paneId, int par, int minimum, int maximum, const char* tip);
    void bindToggle(Pane* root, int paneId, int par, const char* tip, TooltipHandler& tips);
    void reactToQelParameter(EQelPars id);
    void onPattrnChanged();
    bool onUiThread() const { return UiThread::IsCurrent() && isCalledOnUIThread(); }
    void clearQueued();
    void deleteAreas();
    void retireGuitarArea();
    void deleteRetiredAreas();

    Ref<Bitmap> mBackground;
    Ref<Bitmap> mPanelBackground;
    std::vector<ptr_<Pane>> mOwned;
    MacromodeButtonGroup* mMacromodes = nullptr;
    std::unique_ptr<WahWahController> mWah;
    std::unique_ptr<TabPageController> mPatternTabs;
    ptr_<Button> mMenuButton;
    std::vector<Ref<IQelParameterController>> mBinders;
    std::vector<Ref<IQelParameterController>> mPopupBinders;
    std::vector<Ref<IQelParameterController>> mGuitarBinders; // go with the Guitar area
    std::unique_ptr<LooperPanelController> mPatternLooper;
    std::unique_ptr<SongEditorController> mPatternController;
    std::unique_ptr<SongEditorController> mLibraryController;
    std::unique_ptr<LooperPanelController> mSongLooper;
    Ref<RangeController_for_IQel> mSongVelocity;
    ptr_<LibraryPane> mLibraryPopup;
    bool mSongViewWired = false;
    bool mSongViewWiring = false;
    Ref<Delegate1<Pane*>> mOnSongLibrary;
    Ref<Delegate1<Pane*>> mOnTrackSettings;
    Ref<Delegate1<Pane*>> mOnSongExport;
    Pane* mWiredSongArea = nullptr;
    // The save/export and track-settings pop-ups open now; they call back into the root.
    std::vector<std::pair<Pane*, Ref<AliveFlag>>> mSongPopups;
    void keepSongPopup(Pane* popup);
    void closeSongPopups();
    LaunchedPrograms mPrograms;
    PaneTimer mProgramPoll {this, &GuitarView::PollPrograms};
    std::array<TooltipProxy, 2> mTips;
    bool mSelecting = false;
    // The play mode chosen while the engine's Joystick restore is due; 0 when none is.
    int mModeAfterJoystick = 0;

    // The areas kept beside the base's mode container and Joystick view.
    ptr_<MacroPanel> mPatternArea;
    ptr_<MacroPanel> mSongArea;
    ptr_<MacroPanel> mGuitarArea;
    ptr_<MacroPanel> mDirectArea;
    std::vector<ptr_<MacroPanel>> mRetiredAreas; // left Guitar areas, deleted at the next tick
    TabSwitch* mLeftTabs = nullptr;
    TabSwitch* mRightTabs = nullptr;
    Pane* mDisplay = nullptr;
    Combo* mOutputModeCombo = nullptr;
    Combo* mChannelCombo = nullptr;
    Geometry mGeometry;
    SongControllerFactory* mControllerFactory = nullptr;
    UcmFileChooser* mFileChooser = nullptr;
    platform::MidiPortProbe* mPortProbe = nullptr;
    std::unique_ptr<ChordMapEditorFactory> mChordTabEditors;
    Ref<Delegate1<Pane*>> mMenuDelegate;
    bool mListening = false;

    // The hand-over from the engine threads.
    struct OutputEvent {
        int parameter;
        int value;
    };
    NoticeRing<OutputEvent, kOutputSlots> mOutputRing;
    std::atomic<std::size_t> mOutputDropped {0};
    std::array<std::atomic<uint64_t>, (kQelPars + 63) / 64> mMarks {};
    std::atomic<bool> mAllMark {false};
    PaneTimer mOutputDrain {this, &GuitarView::ProcessOutputEvents};
};

} // namespace Zorvanta
