/*
 * Builds the editor window and keeps it in step with the engine. OnCreate lays out the panes and
 * ties controls to engine parameters through binders; a changed parameter reaches
 * reactToQelParameter, which hands its value to the binders that carry its number. Changes
 * reported off the UI thread are left as marks and queued events, and ProcessOutputEvents applies
 * them later. OnDestroy stops the event sources first, then drops the binders and the panes they
 * point to, so that the window can be created again.
 */
#include "editor/GuitarView.h"
#include "editor/GuitarViewSongControllers.h"

#include "base/Assert.h"
#include "base/ModuleTexts.h"
#include "editor/ChordMapEdit.h"
#include "editor/ControlPanel.h"
#include "editor/LayoutTables.h"
#include "editor/Layouts.h"
#include "editor/MacromodeButtons.h"
#include "editor/ModePanel.h"
#include "editor/ParameterBinders.h"
#include "editor/SetupPanel.h"
#include "editor/TabSwitch.h"
#include "editor/UcmView.h"
#include "editor/WahWahController.h"
#include "looper/MidiEffect.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"
#include "ui/LinearLayout.h"
#include "ui/NumEditor.h"
#include "ui/Slider.h"
#include "ui/Tooltips.h"

#include <cstdio>

namespace Zorvanta {

namespace {

constexpr EQelPars Par(int id) { return static_cast<EQelPars>(id); }

// Numbers of engine parameters, turned into ids by Par. Two of them are also known to the neck
// under other names: 14 is the capo it writes and 111 the string shift it reads, so they must stay
// equal in both places.
constexpr int kMode = 0;
constexpr int kStrmTime = 1;
constexpr int kFretPos = 14;
constexpr int kAutoFret = 15;
constexpr int kHold = 31;
constexpr int kLatch = 32;
constexpr int kSlStrLSp = 47;
constexpr int kChdDtctT = 51;
constexpr int kSlKeyHld = 58;
constexpr int kSilent = 62;
constexpr int kPickPos = 81;
constexpr int kAdvCtrls = 87;
constexpr int kTrackMod = 100;
constexpr int kSusFxNtf = 101;
constexpr int kBassMode = 103;
constexpr int kSongVelo = 105;
constexpr int kBartMode = 111;

constexpr int kKnobSongLibrary = 16;

constexpr int kTextPalette = 8;
constexpr int kDarkPalette = 9;

// Pane ids shared with the builders.
constexpr int kStrumTimeSlider = 0;
constexpr int kSlowStrumSlider = 1;
constexpr int kWahPanel = 41;
constexpr int kSetupPanelHolder = 64;
constexpr int kInputOctave = 76;
constexpr int kUserChordsButton = 90;
constexpr int kGuitarPageId = 84;

// The effect id that InitSequencerPage leaves out of the solo lists when it is asked for less than
// all effects.
constexpr int kEffectModeToggle = 38;
constexpr int kOutputModeParameter = 1;
constexpr int kMidiChannelParameter = 2;
// An event code, compared with the event argument of OnOutputEvent; unlike the two numbers above
// it does not name an output parameter.
constexpr int kOutputEventParameter = 0;

constexpr int kAlertWidth = 320;
constexpr int kAlertHeight = 100;
constexpr int kButtonAlertWidth = 500;

const Color kRootFace(24, 24, 24);

// A plain pane with one bundle image drawn by its alignment word.
class ImagePane : public Pane {
public:
    // Both directions share one word: 1 and 2 are centre and right, 4 and 8 are centre and bottom.
    // A vertical 1 would collide with the horizontal one, so it is moved to 4: (1, 1) becomes 5,
    // centred both ways.
    ImagePane(const char* image, unsigned hAlign, unsigned vAlign)
        : mImage(CreateBitmap(image))
        , mAlign(hAlign | ((vAlign & 1) ? ((vAlign & ~1u) | 4u) : vAlign))
    {
    }
    void DrawSelf(GraphicsContext& gc) override
    {
        if (!mImage)
            return;
        const int dx = Width() - mImage->Width();
        const int dy = Height() - mImage->Height();
        // Right wins over centre when both bits are set, and no bit means the left edge. An image
        // 100 wide in a pane of 120 is drawn at 10 when centred; one wider than the pane gets a
        // negative offset and overhangs both sides.
        const int x = (mAlign & 2) ? dx : (mAlign & 1) ? dx / 2 : 0;
        const int y = (mAlign & 8) ? dy : (mAlign & 4) ? dy / 2 : 0;
        gc.DrawBitmap(Point(x, y), mImage.get());
    }

private:
    Ref<Bitmap> mImage;
    unsigned mAlign;
};

// The display window's frame: "display.png" at its origin, else a dark face.
class DisplayPane : public Pane {
public:
    void DrawSelf(GraphicsContext& gc) override
    {
        Ref<Bitmap> image = CreateBitmap("display.png");
        if (image)
            gc.DrawBitmap(Point(0, 0), image.get());
        else
            gc.FillRect(Bounds(), colorTable.get_color(kDarkPalette));
    }
};

// The user chord bank editor in the base's chord-map pop-up.
class UcmEditor : public UcmEditorView {
public:
    explicit UcmEditor(UcmFileChooser* files) : mView(ucm::Kavel::description), mNeckListener(mView.NeckPlaybackListener())
    {
        mView.SetFileChooser(files);
        mClose = MemberDelegate(this, &UcmEditor::onClose);
    }
    // The view is a member and also a child of this pane, so it is taken down here, while it is
    // still whole. One that was never created has no parent and is skipped.
    ~UcmEditor() override
    {
        if (mView.Parent())
            mView.Destroy();
    }
    bool Connect(IZorvantaHost* host) override { return mView.Connect(host); }
    Size PreferredSize() const override { return mView.GetPreferredSize(); }
    Delegate1<SPlaybackEvent>* NeckPlaybackListener() override { return mNeckListener.get(); }
    void Create(Pane* parent, const Rect& r) override
    {
        Pane::Create(parent, r);
        mView.Create(this, Rect(0, 0, r.width, r.height));
        mView.CloseButton().AddCommandListener(mClose.get());
    }
    UcmView& View() { return mView; }

private:
    void onClose(Pane*) { mCloseClicked(); }

    // Must stay declared before mNeckListener, whose initialiser calls into it; members are built
    // in the order of declaration.
    UcmView mView;
    Ref<Delegate1<SPlaybackEvent>> mNeckListener;
    Ref<Delegate1<Pane*>> mClose;
};

void DestroyAndDeleteAll(std::vector<ptr_<Pane>>& panes)
{
    // The last made first: a later pane may live inside an earlier one.
    while (!panes.empty()) {
        DestroyAndDelete(panes.back().release());
        panes.pop_back();
    }
}

} // namespace

Pane* LibraryPane::createContentPane()
{
    Pane* content = new Pane;
    content->SetOpaque(true);
    content->SetBackgroundColor(colorTable.get_color(kDarkPalette));
    return content;
}

// --- Geometry ---------------------------------------------------------------------------

GuitarView::Geometry GuitarView::ComputeGeometry(const Bitmap* keyboard, const Bitmap* panel)
{
    // The window is stacked from the bottom up: keyboard, area, mode bar. Without images the
    // keyboard counts as 700 by 80 and the mode bar starts at 258, so the areas start at 258 + 34
    // = 292, where 34 is the height given to the bar in OnCreate.
    Geometry g;
    const int w = keyboard ? keyboard->Width() : 700;
    const int h = keyboard ? keyboard->Height() : 80;
    g.keyboard = Rect((kWidth - w) / 2, kHeight - h - 5, w, h);
    g.modeBarTop = panel ? kHeight - panel->Height() + 6 : 258;
    g.area = Rect::FromCorners(7, g.modeBarTop + 34, 793, g.keyboard.y - 5);
    // The same top as the other areas, but reaching over the keyboard's place down to the window's
    // edge.
    g.songArea = Rect::FromCorners(7, g.modeBarTop + 34, 793, kHeight);
    return g;
}

// Leaves the top 30 pixels to the row of mode tabs: an area of 786 by 200 gives a page of 785 by
// 170 at (1, 30).
Rect GuitarView::PageRect(const Size& area)
{
    return Rect(1, 30, area.width - 1, area.height - 30);
}

// --- Construction and binding -----------------------------------------------------------

GuitarView::GuitarView() = default;

GuitarView::~GuitarView()
{
    // Panes still held go before the base's, which some of them live in; the Joystick view
    // before the tooltip proxy and the editor factory it uses.
    DestroyAndDelete(ZuruvoveSlot().release());
    deleteAreas();
    DestroyAndDeleteAll(mOwned);
    DestroyAndDelete(mMenuButton.release());
    DestroyAndDelete(mLibraryPopup.release());
}

// The base must succeed first. A host that offers no engine interface still connects, but the mode
// count is then not set.
bool GuitarView::connectToPlugin(IZorvantaHost* host)
{
    if (!BaseGuitarView::connectToPlugin(host))
        return false;
    if (host->get_interface("IQel"))
        SetModeCount(kModeCount);
    return true;
}

void GuitarView::disconnectFromPlugin()
{
    // Undoes connectToPlugin in reverse order: the modes go while the base is still connected.
    SetModeCount(0);
    BaseGuitarView::disconnectFromPlugin();
}

String GuitarView::getMyName()
{
    return GetModuleName();
}

bool GuitarView::chooseFile(const char* title, const char* extension, String& path)
{
    return mFileChooser && mFileChooser->Choose(systemWindow(), true, title, extension, "", path);
}

// --- Layout -----------------------------------------------------------------------------

void GuitarView::addBinder(IQelParameterController* binder)
{
    // The list keeps a reference to the binder until OnDestroy clears it, so callers may go on
    // using the raw pointer after this call. From here on reactToQelParameter can reach it.
    mBinders.emplace_back(binder);
}

// The steps depend on their order. Later ones find panes by id that earlier ones made, the areas
// use the geometry worked out from the images, and the last lines send the engine's values to
// binders that must exist by then.
void GuitarView::OnCreate()
{
    ZVQel& qel = QelProxy();
    // Left edge of the display window, 300 wide and centred. AUTO and HOLD are placed against its
    // two sides from the same value.
    const int c = (kWidth - 300) / 2;
    // Under the background images; all that shows where one is missing.
    SetOpaque(true);
    SetBackgroundColor(kRootFace);

    // 1-3: logos and the menu button over them.
    own(new ImagePane(Kavel::logoImageName, 1, 1))
        ->Create(this, Rect((kWidth - theLogoRect.width) / 2, theLogoRect.y, theLogoRect.width, theLogoRect.height));
    own(new ImagePane("zv.png", 1, 1))
        ->Create(this, Rect((kWidth - theMakerLogoRect.width) / 2, theMakerLogoRect.y, theMakerLogoRect.width,
            theMakerLogoRect.height));
    mMenuButton = new Button;
    // Kept in a member because OnDestroy needs the same delegate to remove the listener again.
    mMenuDelegate = MemberDelegate(this, &GuitarView::showDefaultsMenu);
    mMenuButton->AddCommandListener(mMenuDelegate.get());
    mMenuButton->Create(
        this, Rect((kWidth - theMenuRect.width) / 2, theMenuRect.y, theMenuRect.width, theMenuRect.height));

    // 4: the accent panel.
    own(ControlPanel::CreateView(this, Electric::accentPanel));

    // 5: the fretboard over the background's neck band.
    const FretBoardDescription& neck = Kavel::description;
    std::vector<int> yFirst(static_cast<std::size_t>(neck.strings));
    std::vector<int> yLast(static_cast<std::size_t>(neck.strings));
    for (int s = 0; s < neck.strings; ++s) {
        // The table's heights are relative to the window and the neck's pane starts at neck.top,
        // so they are shifted by it. The fret lines are passed on as they are and so must already
        // count from the pane's left edge.
        yFirst[static_cast<std::size_t>(s)] = neck.stringY[s] - neck.top;
        yLast[static_cast<std::size_t>(s)] = neck.stringY2[s] - neck.top;
    }
    std::vector<int> frets(neck.fretX, neck.fretX + neck.frets);
    // The -1 is the unused argument; the 4 makes fret -4 the lowest one tracked. This has to come
    // before Create, which asserts it.
    Neck().Construct(neck.frets, neck.strings, frets.data(), yFirst.data(), yLast.data(), -1, 4);
    if (neck.capoImage && *neck.capoImage)
        Neck().SetCapoImage(neck.capoImage);
    Neck().Connect(&qel, &GetKeyboard());
    // A keyboard that already has an engine is left alone, so it is not connected a second time.
    if (!GetKeyboard().Engine())
        GetKeyboard().Connect(&qel);
    Neck().Create(this, Rect(neck.left, neck.top, 700, neck.bottom - neck.top));

    // 6: the pick-position slider.
    auto* pick = own(new HSlider("plectrum.png", 1));
    auto* pickBinder = new RangeController_for_IQel(&qel, Par(kPickPos), pick);
    addBinder(pickBinder);
    pickBinder->SetRange(-7, 7);
    pick->Create(this, Kavel::rcPickPosition);
    Viewer().AddTooltipNotifier(new NotifyingRangeControl(pick, "Pick position", pick, "", 1));

    // 7, 8: the images and the keyboard.
    mBackground = CreateBitmap(neck.image);
    mPanelBackground = CreateBitmap("bkgnd-panel.png");
    Ref<Bitmap> keys = CreateBitmap("kbd.png");
    // Comes before the keyboard, the mode bar and the areas, which take their rectangles from it.
    // Either image may be missing.
    mGeometry = ComputeGeometry(keys.get(), mPanelBackground.get());
    GetKeyboard().CreateWithImage(this, mGeometry.keyboard, keys.get(), nullptr);

    // 9: AUTO and HOLD.
    auto* autoButton = ModePanel::CreateButton("AUTO");
    auto* holdButton = ModePanel::CreateButton("HOLD");
    SetAutoFretButton(autoButton);
    SetHoldButton(holdButton);
    holdButton->AddCommandListener(MemberDelegate(this, &GuitarView::holdButtonClicked).get());
    // One button serves two parameters: holdButtonClicked picks which of them to write at the time
    // of the click, so both get a notify handler.
    holdButton->AddNotifyListener(new NotifyHandler_for_IQel(&qel, Par(kSlKeyHld)));
    holdButton->AddNotifyListener(new NotifyHandler_for_IQel(&qel, Par(kHold)));
    autoButton->AddCommandListener(MemberDelegate(this, &GuitarView::autoButtonClicked).get());
    autoButton->AddNotifyListener(new NotifyHandler_for_IQel(&qel, Par(kAutoFret)));
    autoButton->Create(this, Rect(c - 50, 136, 50, 27));
    holdButton->Create(this, Rect(c + 299, 136, 50, 27));

    // 10, 11: the sampler panels behind their two tab rows.
    mLeftTabs = own(new TabSwitch);
    mRightTabs = own(new TabSwitch);
    std::vector<Pane*> panels;
    for (int k = 0; k < Electric::samplerPanelCount; ++k) {
        const bool left = k < Electric::samplerPanelAtLeftCount;
        Pane* panel = own(ControlPanel::CreateView(this, Electric::samplerPanels[k]));
        // A panel that cannot be made gets no tab and is not searched for the TIMING sliders
        // later.
        if (!panel)
            continue;
        panels.push_back(panel);
        (left ? mLeftTabs : mRightTabs)->InsertTab(Electric::samplerPanelNames[k], panel, -1);
        // Panels overhang the window's side by 7 pixels and start at 24, one pixel under the tab
        // row, which is 25 high.
        panel->SetLocation(left ? -7 : kWidth - panel->Width() + 7, 24);
    }
    mRightTabs->Create(this, Rect(kWidth - 251, 0, 253, 25));
    mRightTabs->Select(0);

    // 12: the setup panel.
    auto* setup = new Zorvanta::SetupPanel;
    SetSetupPanel(setup);
    Pane* setupHolder = FindById(kSetupPanelHolder);
    // Without a holder pane the panel goes straight onto the root, at the same coordinates.
    setup->Create(setupHolder ? setupHolder : this, Rect(8, 0, 248, 124));
    if (Pane* octave = FindById(kInputOctave))
        Viewer().AddTooltipNotifier(new TooltipNotifier(octave, "Input octave shift"));

    // 13: the left tab row.
    mLeftTabs->Create(this, Rect(0, 0, 252, 25));
    mLeftTabs->Select(0);

    // 14: wah-wah, for an electric instrument.
    if (qel.Engine() && qel.IsElectric())
        if (Pane* wah = FindById(kWahPanel)) {
            mWah = std::make_unique<WahWahController>();
            mWah->Setup(&qel);
            mWah->AddControls(wah, 0, nullptr);
            mWah->SetViewer(Viewer());
        }

    // 15: the setup panel's controls the root binds.
    if (auto* detect = dynamic_cast<NumEditor*>(FindById(Zorvanta::SetupPanel::kDetectTime))) {
        auto* binder = new RangeController_for_IQel(&qel, Par(kChdDtctT), detect);
        addBinder(binder);
        binder->SetRange(0, 50);
        Viewer().AddTooltipNotifier(new NotifyingRangeControl(detect, "Chord detect time", detect, " ms", 1));
    }
    bindToggle(this, Zorvanta::SetupPanel::kPitchBendSwitch, kAdvCtrls, "P.B./M.W. on pressed keys", Viewer());
    if (Pane* reset = FindById(Zorvanta::SetupPanel::kReset))
        Viewer().AddTooltipNotifier(new TooltipNotifier(reset, "Reset all to default values"));
    if (auto* flats = dynamic_cast<ToggleButton*>(FindById(Zorvanta::SetupPanel::kFlats)))
        Viewer().AddTooltipNotifier(new ToggleTooltip(flats, "Display flats"));
    if (auto* sharps = dynamic_cast<ToggleButton*>(FindById(Zorvanta::SetupPanel::kSharps)))
        Viewer().AddTooltipNotifier(new ToggleTooltip(sharps, "Display sharps"));
    if ((mOutputModeCombo = dynamic_cast<Combo*>(FindById(Zorvanta::SetupPanel::kOutputMode)))) {
        // Emptied first so that items already in the list do not shift the new ones. The order
        // matters: OnOutputModeCombo sends index + 1, so "Audio" stands for 1, "Midi" for 2 and
        // "Both" for 3.
        mOutputModeCombo->ResetContent();
        for (const char* item : {"Audio", "Midi", "Both"})
            mOutputModeCombo->AddString(item);
        mOutputModeCombo->mItemChosen.Add(MemberDelegate(this, &GuitarView::OnOutputModeCombo));
    }
    if ((mChannelCombo = dynamic_cast<Combo*>(FindById(Zorvanta::SetupPanel::kMidiChannel)))) {
        mChannelCombo->ResetContent();
        char name[8];
        // Names count from 1 and indices from 0, and the index is what gets sent: "ch.1" is value
        // 0 and "ch.16" is value 15. The longest name takes 6 of the 8 bytes with its end mark.
        for (int ch = 1; ch <= 16; ++ch) {
            std::snprintf(name, sizeof name, "ch.%d", ch);
            mChannelCombo->AddString(name);
        }
        mChannelCombo->mItemChosen.Add(MemberDelegate(this, &GuitarView::OnMidiChannelCombo));
    }

    // 16: the output parameters.
    qel.AddOutputEventListener(this, &GuitarView::OnOutputEvent);
    mListening = true;
    mOutputDrain.Start(*this, kOutputDrainMs);
    WatchPrograms();
    updateOutputParameter(kOutputModeParameter);
    updateOutputParameter(kMidiChannelParameter);

    // 17: the sampler panels' controls.
    SamplerControl().AddSink(&ControlBinder());
    ControlBinder().AddControls(this, samplerControls_size, samplerControls);

    // 18: the macro-mode buttons.
    mMacromodes = own(new MacromodeButtonGroup(theMacromodeCount, "macromodes-v4"));
    mMacromodes->Create(this, Rect((kWidth - 786) / 2, mGeometry.modeBarTop, 786, 34));
    mMacromodes->mSelectionChanged.Add(MemberDelegate(this, &GuitarView::OnMacromodeSelection));

    // 19: the display window.
    mDisplay = own(new DisplayPane);
    mDisplay->Create(this, Rect(c, 60, 300, 112));
    Pane* inner = own(new Pane);
    // A margin of 10 on each side: 300 by 112 leaves 280 by 92. The rectangles below are relative
    // to this inner pane.
    inner->Create(mDisplay, Rect(10, 10, 280, 92));
    InstrumentCombo()->Create(inner, Rect(5, 5, 270, 20));
    createOscillatorsInUse(inner, Rect(6, 24, 44, 20));
    createLoadAmount(inner, Rect(230, 24, 44, 20));
    Viewer().Create(inner, Rect(5, 67, 270, 20));
    ChordName().SetTextColor(colorTable.get_color(kTextPalette));
    ChordName().Create(inner, Rect(40, 25, 200, 42));

    // 20: the MIDI area.
    const Rect& area = mGeometry.area;
    // Used for the pages of the MIDI area and of the Pattern area, so both sets sit at the same
    // place in their areas.
    const Rect page = PageRect(area.GetSize());
    ModeContainer()->Create(this, area);
    Ref<Delegate1<Pane*>> selectPage = MemberDelegate(this, &GuitarView::selectModePage);
    Ref<NotifyListener> modeCapture(new NotifyHandler_for_IQel(&qel, Par(kMode)));
    for (int k = 0; k < PageCount(); ++k) {
        SequencerPage* p = Page(k);
        if (!p)
            continue;
        p->Create(ModeContainer(), page);
        // The range test relies on the order of the page types. Each of these pages gets a button
        // of its own with its own binder, and since the binders share one parameter the buttons
        // follow each other.
        if (k >= SequencerPage::kChord && k <= SequencerPage::kBassAndPick) {
            auto* silent = own(ModePanel::CreateButton("Silent Mode"));
            silent->Create(p, Rect(8, 120, 112, 27));
            addBinder(new ToggleController_for_IQel(&qel, Par(kSilent), silent));
        }
        InitSequencerPage(p, true, Viewer());
    }
    for (int k = 0; k < PageCount(); ++k) {
        SelectableButton* tab = CreateModeButton(k);
        SetModeButton(k, tab);
        tab->AddCommandListener(selectPage.get());
        tab->AddNotifyListener(modeCapture);
        tab->Create(ModeContainer(), Rect(1 + 130 * k, 1, 130, 30));
        tab->SetId(qelModes[k].tabId);
    }

    // 21: the Pattern area.
    mPatternArea = new MacroPanel;
    mPatternArea->Create(this, area);
    mPatternTabs = std::make_unique<TabPageController>();
    Ref<Delegate1<Pane*>> selectPatternPage = MemberDelegate(this, &GuitarView::selectModePageInPatterns);
    Ref<NotifyListener> patternModeCapture(new NotifyHandler_for_IQel(&qel, Par(kMode)));
    std::array<SequencerPage*, qelModesCount> patternPages {};
    // Without an engine no page is made, and the loop further down then makes no tabs either.
    for (int k = 0; k < qelModesCount && qel.Engine(); ++k) {
        const QelModeRow& r = qelModes[k];
        SequencerPage* p = PatternPage_CreatePage(static_cast<SequencerPage::PageType>(r.page));
        if (!p)
            continue;
        patternPages[static_cast<std::size_t>(k)] = p;
        p->Init(&qel);
        p->SetViewer(Viewer());
        // Hidden before it is created, because the pages are stacked in one rectangle and would
        // otherwise cover each other.
        p->SetVisible(false);
        p->Create(mPatternArea.get(), page);
        p->SetId(r.patternPageId);
        mPatternArea->AddControlledPane(p);
        InitSequencerPage(p, true, Viewer());
    }
    InitLooperController();
    for (int k = 0; k < qelModesCount; ++k) {
        SequencerPage* p = patternPages[static_cast<std::size_t>(k)];
        if (!p)
            continue;
        // The position comes from k, not from the number of tabs made, so a mode without a page
        // leaves a gap: k = 2 is at 1 + 130 * 2 = 261 in any case.
        SelectableButton* tab = CreateModeButton(k);
        tab->AddCommandListener(selectPatternPage.get());
        tab->AddNotifyListener(patternModeCapture);
        tab->Create(mPatternArea.get(), Rect(1 + 130 * k, 1, 130, 30));
        tab->SetId(qelModes[k].tabId);
        mPatternArea->AddControlledPane(tab);
        mPatternTabs->InsertTab(tab, p, -1);
    }

    // 22: the Song area, down to the root's bottom.
    mSongArea = new MacroPanel;
    mSongArea->Create(this, mGeometry.songArea);
    mSongArea->setPadding(1, 3, 1, 3);
    auto* songLayout = new LinearLayout;
    songLayout->SetOpaque(true);
    songLayout->SetBackgroundColor(colorTable.get_color(kDarkPalette));
    const Rect songBounds = mSongArea->PaddedBounds();
    // This call takes the height before the width.
    songLayout->AddChild(Layouts::loadSongView(true, songBounds.height, songBounds.width),
        LinearLayout::LayoutParams(LinearLayout::kFill, LinearLayout::kFill));
    songLayout->Create(mSongArea.get(), songBounds);
    mSongArea->AddControlledPane(songLayout);
    CreateSongViewController();

    // 23.
    Viewer().AddTooltipNotifier(GuitarTips().CreateNotifier());

    // 24: the Direct area.
    mDirectArea = new MacroPanel;
    mDirectArea->Create(this, area);
    // Made only with an engine. The page is inset by 30 on each side, so an area 786 wide gives it
    // 726.
    if (SequencerPage* direct = qel.Engine() ? SequencerPage::CreatePage(SequencerPage::kDirect) : nullptr) {
        direct->Init(&qel);
        direct->Create(mDirectArea.get(), Rect(30, 30, area.width - 60, area.height - 60));
        mDirectArea->AddControlledPane(direct);
    }

    // 25: the TIMING panel's sliders, looked up only among the sampler panels.
    for (Pane* panel : panels) {
        bindRange(panel, kStrumTimeSlider, kStrmTime, 20, 200, "Strum time");
        bindRange(panel, kSlowStrumSlider, kSlStrLSp, 45, 300, "Slow Strum time");
    }

    // 26.
    Viewer().AddTooltipNotifier(JoystickTips().CreateNotifier());
    // Fills the controls with the engine's present values; it has to follow the last addBinder
    // above, or the binders added later would wait for a change.
    OnQelAllParametersChanged();
    // The areas made after the mode bar show the engine's mode now, not a tick later.
    updateMode();
}

// Does nothing when root has no such pane or the pane is not a range control, so it may be tried
// on any panel. The binder belongs to mBinders afterwards.
void GuitarView::bindRange(Pane* root, int paneId, int par, int minimum, int maximum, const char* tip)
{
    Pane* pane = root->FindById(paneId);
    auto* control = dynamic_cast<RangeControl*>(pane);
    if (!control)
        return;
    auto* binder = new RangeController_for_IQel(&QelProxy(), Par(par), control);
    addBinder(binder);
    binder->SetRange(minimum, maximum);
    Viewer().AddTooltipNotifier(new NotifyingRangeControl(pane, tip, control, " ms", 1));
}

// Quietly skips a root without the toggle; InitSequencerPage relies on that, since it tries the
// same ids on pages of different kinds. The tooltip goes to the handler the caller names, which
// need not be Viewer().
void GuitarView::bindToggle(Pane* root, int paneId, int par, const char* tip, TooltipHandler& tips)
{
    auto* toggle = dynamic_cast<ToggleButton*>(root->FindById(paneId));
    if (!toggle)
        return;
    addBinder(new ToggleController_for_IQel(&QelProxy(), Par(par), toggle));
    tips.AddTooltipNotifier(new ToggleTooltip(toggle, tip));
}

SelectableButton* GuitarView::CreateModeButton(int k)
{
    return ModePanel::CreateTabButton(modeImage[k].text);
}

// Prepares a page of any type: each part looks for its own controls and is left out where they are
// not found. Expects a page that has already been created.
void GuitarView::InitSequencerPage(SequencerPage* page, bool allEffects, TooltipHandler& tips)
{
    ZV_ASSERT(page != 0);
    if (SoloEffectPage* solo = page->GetSoloEffectPage()) {
        struct List {
            void (SoloEffectPage::*set)(int, const int*);
            const int* ids;
            int count;
        };
        // The counts are written out by hand next to plain pointers, so each must not exceed the
        // length of its array. The member pointers let one loop serve the six setters.
        const List lists[] = {
            {&SoloEffectPage::SetVeloUpEffects, Kavel::fxSoloVeloUp, 17},
            {&SoloEffectPage::SetVeloDownEffects, Kavel::fxSoloVeloDown, 6},
            {&SoloEffectPage::SetManualEffects, Kavel::fxSoloManual, 21},
            {&SoloEffectPage::SetSustainEffects, Kavel::fxSoloSustain, 36},
            {&SoloEffectPage::SetModulationEffects, Kavel::fxSoloModulation, 19},
            {&SoloEffectPage::SetKeySwitchEffects, Kavel::fxSoloKeySwitch, 40},
        };
        for (const List& l : lists) {
            if (allEffects) {
                (solo->*l.set)(l.count, l.ids);
                continue;
            }
            // Builds a list without the toggle effect; the table itself stays untouched. If the id
            // is in it once, a list of 21 is passed on as 20.
            std::vector<int> kept;
            for (int i = 0; i < l.count; ++i)
                if (l.ids[i] != kEffectModeToggle)
                    kept.push_back(l.ids[i]);
            (solo->*l.set)(static_cast<int>(kept.size()), kept.data());
        }
    }
    if (auto* ucm = dynamic_cast<Button*>(page->FindById(kUserChordsButton))) {
        ucm->AddCommandListener(MemberDelegate(this, &GuitarView::onUcmButtonCommand).get());
        tips.AddTooltipNotifier(new TooltipNotifier(ucm, "Show User Chords"));
    }
    bindToggle(page, Layouts::PaneId::kLatch, kLatch, "Pattern Latch", tips);
    bindToggle(page, Layouts::PaneId::kPlayFromTrack, kTrackMod, "Play pattern from track", tips);
    // The page may be prepared before anything else has made the looper controller, so it is asked
    // for here as well. Where it cannot be made, the looper buttons stay without one.
    InitLooperController();
    if (mPatternLooper)
        mPatternLooper->initButtons(page, tips);
}

// --- The subsystem controllers ----------------------------------------------------------

void GuitarView::InitLooperController()
{
    // Can be called as often as needed: it returns at once when the controller exists, and tries
    // again next time when something was missing.
    if (mPatternLooper || !mControllerFactory || !GetMidiEffect())
        return;
    void* looper = GetMidiEffect()->get_interface("CLooper");
    if (!looper)
        return;
    void* unknown = Host() ? Host()->get_interface("ZVGuitarView-COM-IUnknown") : nullptr;
    mPatternLooper.reset(mControllerFactory->MakeLooperController(looper, unknown, EditorKnobs(), nullptr));
}

void GuitarView::CreateSongViewController()
{
    if (!mControllerFactory || !Host())
        return;
    void* unknown = Host()->get_interface("ZVGuitarView-COM-IUnknown");
    auto* synth = static_cast<IGuitarSynth*>(Host()->get_interface("IGuitarSynth"));
    MidiEffect* effect = GetMidiEffect();
    // Made before the library controller, which is given a pointer to it.
    mPatternController.reset(mControllerFactory->MakePatternController(&QelProxy(), synth, effect, unknown, EditorKnobs()));
    void* preview = effect ? effect->get_interface("PreviewLooper") : nullptr;
    if (preview)
        mLibraryController.reset(mControllerFactory->MakeLibraryController(
            &QelProxy(), effect, preview, unknown, EditorKnobs(), mPatternController.get()));
    mSongLooper.reset(mControllerFactory->MakeLooperController(preview, unknown, EditorKnobs(), &QelProxy()));
}

// --- Reactions --------------------------------------------------------------------------

void GuitarView::OnQelParameterChanged(EQelPars id)
{
    BaseGuitarView::OnQelParameterChanged(id);
    if (!Connected())
        return;
    // The engine may restore its play mode here too (a deferred call drained on this
    // thread): only a page chosen in the editor replaces the mode due after the Joystick.
    if (onUiThread())
        return reactToQelParameter(id);
    // One bit for each parameter: 111 is bit 47 of word 1. Several changes before the next drain
    // fall into the same bit and cause one reaction, which reads the latest value from the engine.
    // A number outside the range marks everything instead.
    const int i = static_cast<int>(id);
    if (i >= 0 && i < kQelPars)
        mMarks[static_cast<std::size_t>(i / 64)].fetch_or(uint64_t {1} << (i % 64), std::memory_order_release);
    else
        mAllMark.store(true, std::memory_order_release);
}

// On another thread a single flag stands for the whole sweep; the next drain then runs the same
// loop over all parameters.
void GuitarView::OnQelAllParametersChanged()
{
    BaseGuitarView::OnQelAllParametersChanged();
    if (!Connected())
        return;
    if (!onUiThread()) {
        mAllMark.store(true, std::memory_order_release);
        return;
    }
    for (int id = 0; id < kQelPars; ++id)
        reactToQelParameter(Par(id));
}

// Brings the window in line with one parameter. It works from the engine's present value, not from
// a value sent along, so calling it twice or late for the same change does no harm.
void GuitarView::reactToQelParameter(EQelPars id)
{
    ZVQel& qel = QelProxy();
    const int i = static_cast<int>(id);
    if (i == kSusFxNtf) {
        if (qel.GetPar(id) != 0)
            qel.SuspendFxNotifications();
        else
            qel.ResumeFxNotifications();
    }
    // Skipped while the editor itself is selecting, so that a mode set on the way is not saved as
    // the chosen one.
    if (i == kMode && !mSelecting)
        saveMidiOrPatternMode();
    const int v = qel.GetPar(id);
    for (auto* list : {&mBinders, &mPopupBinders, &mGuitarBinders})
        for (std::size_t k = 0; k < list->size(); ++k) {
            Ref<IQelParameterController> binder = (*list)[k];
            if (binder && binder->ParameterId == id)
                binder->OnQelParameter(id, v);
        }
    if (i == kSongVelo && mSongVelocity)
        mSongVelocity->OnQelParameter(id, v);
    if (i == kBassMode || i == kBartMode)
        Invalidate();
}

// A change of pattern mode is handled by onPattrnChanged alone and reaches neither the base nor
// the pages. Other parameters go to the base first, then to the neck and the page on show.
void GuitarView::sequencerParameterChanged(EQelPars id)
{
    if (static_cast<int>(id) == static_cast<int>(kQelPatternMode)) {
        onPattrnChanged();
        return;
    }
    BaseGuitarView::sequencerParameterChanged(id);
    // The neck's own listener reacts to parameter 111 alone, so its capo depends on this call.
    if (static_cast<int>(id) == kFretPos)
        Neck().SetCapo(QelProxy().GetPar(id));
    if (mPatternTabs)
        if (auto* page = dynamic_cast<SequencerPage*>(mPatternTabs->SelectedPage()))
            page->updateParameter(id);
    if (mGuitarArea && mGuitarArea->IsVisible())
        if (auto* page = dynamic_cast<SequencerPage*>(mGuitarArea->FindById(kGuitarPageId)))
            page->updateParameter(id);
}

void GuitarView::OnGuitarKnobChanged(int id)
{
    // Deferred, so that the library is not rebuilt in the middle of the notification.
    if (id == kKnobSongLibrary)
        DeferTask(this, &GuitarView::UpdateSongLibrary);
    BaseGuitarView::OnGuitarKnobChanged(id);
}

// --- Output parameters ------------------------------------------------------------------

void GuitarView::OnOutputModeCombo(int selection)
{
    // The engine counts these modes from 1 and the list from 0; OnOutputParameterChanged takes the
    // 1 off again.
    QelProxy().SetOutputParameter(kOutputModeParameter, selection + 1);
}

void GuitarView::OnMidiChannelCombo(int selection)
{
    QelProxy().SetOutputParameter(kMidiChannelParameter, selection);
}

// Sends the current value down the same path as a change event, which fills the lists when the
// window is made.
void GuitarView::updateOutputParameter(int n)
{
    OnOutputParameterChanged(n, QelProxy().OutputParameter(n));
}

void GuitarView::OnOutputParameterChanged(int n, int value)
{
    Combo* combo = n == kOutputModeParameter ? mOutputModeCombo : n == kMidiChannelParameter ? mChannelCombo : nullptr;
    if (!combo)
        return;
    const int selection = n == kOutputModeParameter ? value - 1 : value;
    // A value that is already shown, such as the echo of the user's own choice, leaves the list
    // alone.
    if (combo->GetSelection() != selection)
        combo->SetSelection(selection);
}

void GuitarView::OnOutputEvent(void* context, int event, va_list args)
{
    // A static callback: the context is the view that was registered with it. For this event the
    // arguments must be two ints, the parameter and its value, in that order.
    if (!context || event != kOutputEventParameter)
        return;
    auto* root = static_cast<GuitarView*>(context);
    // Read here: the list is the caller's and ends with this call.
    va_list copy;
    va_copy(copy, args);
    const int parameter = va_arg(copy, int);
    const int value = va_arg(copy, int);
    va_end(copy);
    if (!root->Connected())
        return;
    // Applied directly only when nothing is queued. Otherwise an older value still in the ring
    // would be applied after this one and win.
    if (root->onUiThread() && root->mOutputRing.Empty())
        return root->OnOutputParameterChanged(parameter, value);
    // A full ring loses the new event and counts it; the count orders nothing else, so relaxed
    // access is enough.
    if (!root->mOutputRing.Push(OutputEvent {parameter, value}))
        root->mOutputDropped.fetch_add(1, std::memory_order_relaxed);
}

void GuitarView::ProcessOutputEvents()
{
    const bool connected = Connected();
    OutputEvent e;
    // The ring is emptied even without a connection, so that old events do not turn up after the
    // next one is made.
    while (mOutputRing.Pop(e))
        if (connected)
            OnOutputParameterChanged(e.parameter, e.value);
    // Each exchange takes the marks and clears them in one step, so a change that comes in
    // meanwhile is kept for the next pass. It pairs with the release stores in
    // OnQelParameterChanged, for which a plain read and reset would lose marks.
    const bool all = mAllMark.exchange(false, std::memory_order_acq_rel);
    std::array<uint64_t, (kQelPars + 63) / 64> marks {};
    for (std::size_t w = 0; w < mMarks.size(); ++w)
        marks[w] = mMarks[w].exchange(0, std::memory_order_acq_rel);
    if (!connected)
        return;
    reapplyModeAfterJoystick();
    if (all) {
        for (int id = 0; id < kQelPars; ++id)
            reactToQelParameter(Par(id));
        // The full sweep has covered the single marks too.
        return;
    }
    // Visits the set bits from the lowest up: bits & (bits - 1) clears the lowest, and the count
    // of trailing zeros gives its place. Bit 47 in word 1 gives 64 + 47 = 111.
    for (std::size_t w = 0; w < marks.size(); ++w)
        for (uint64_t bits = marks[w]; bits; bits &= bits - 1)
            reactToQelParameter(Par(static_cast<int>(w * 64) + __builtin_ctzll(bits)));
}

// Used by OnDestroy after the drain has stopped, so that the next window does not start with
// changes meant for this one.
void GuitarView::clearQueued()
{
    mOutputRing.Clear();
    for (auto& w : mMarks)
        w.store(0);
    mAllMark.store(false);
}

// --- HOLD and AUTO ----------------------------------------------------------------------

void GuitarView::holdButtonClicked(Pane* button)
{
    auto* hold = dynamic_cast<ToggleButton*>(button);
    const bool selected = hold && hold->isSelected();
    ZVQel& qel = QelProxy();
    // Key hold applies in mode 1 with silent mode off; in other cases the click goes to the
    // general hold parameter. A selected button asks for 0 and an unselected one for 1, and an
    // argument that is no toggle counts as unselected.
    const bool keyHold = qel.GetPar(Par(kMode)) == 1 && qel.GetPar(Par(kSilent)) == 0;
    qel.SetPar(Par(keyHold ? kSlKeyHld : kHold), selected ? 0 : 1);
}

void GuitarView::autoButtonClicked(Pane* button)
{
    auto* autoFret = dynamic_cast<ToggleButton*>(button);
    const bool selected = autoFret && autoFret->isSelected();
    QelProxy().SetPar(Par(kAutoFret), selected ? 0 : 1);
}

// --- Chord banks, about, alerts, menus --------------------------------------------------

UcmEditorView* GuitarView::CreateUcmView()
{
    return new UcmEditor(mFileChooser);
}

void GuitarView::ShowAbout()
{
    auto* popup = new PopupPane;
    // No member keeps the pop-up, so it has to free itself when it is destroyed.
    popup->SetWillBeDeletedOnDestroy(true);
    auto* about = new AboutPane(CreateBitmap(GetModuleAboutImage()), popup);
    const Rect r = about->GetPrefferedRect();
    popup->Create(this, Rect((kWidth - r.width) / 2, (kHeight - r.height) / 2, r.width, r.height));
    popup->AddSubpane(about, Rect(0, 0, r.width, r.height));
}

void GuitarView::AsyncAlert(const char* title, const char* text, long flags)
{
    auto* alert = new Alerter(title, text, flags);
    alert->Init(this, kAlertWidth, kAlertHeight);
    // The cast picks the overload of Alert that takes no arguments; the name alone would be
    // ambiguous.
    InvokeTask(alert, static_cast<void (Alerter::*)()>(&Alerter::Alert));
}

void GuitarView::AsyncAlert(
    const char* title, const char* text, long flags, Delegate1<int>* result, const std::vector<String>& buttons)
{
    auto* alert = new Alerter(title, text, flags);
    alert->SetButtons(result, buttons);
    // Centred unless the instrument list is in place; then the alert starts at the list's middle.
    // World positions are made relative to the window first: a list at 75 that is 20 high gives 75
    // + 10 = 85.
    int y = (kHeight - kAlertHeight) / 2;
    if (Combo* combo = InstrumentCombo(); combo && combo->Parent()) {
        const Rect r = combo->BoundsInWorld();
        const Point origin = PositionInWorld();
        y = r.y - origin.y + r.height / 2;
    }
    alert->Init(this, Rect((kWidth - kButtonAlertWidth) / 2, y, kButtonAlertWidth, kAlertHeight));
    InvokeTask(alert, static_cast<void (Alerter::*)()>(&Alerter::Alert));
}

// Waits for the base to return an id and hands it on; a caller that wants no answer may pass an
// empty delegate.
void GuitarView::peerShowMenu(const MenuItemList& items, Rect& r, Ref<Delegate1<int>> chosen)
{
    const int id = Pane::peerShowMenu(items, r);
    if (chosen)
        (*chosen)(id);
}

void GuitarView::peerShowMenuReturnId(const MenuItemList& items, Rect& r, Ref<Delegate1<int>> chosen)
{
    Ref<Delegate1<int>> kept = chosen;
    Pane::peerShowMenuReturnId(items, r, kept);
}

// --- Drawing ----------------------------------------------------------------------------

void GuitarView::Draw(GraphicsContext& gc)
{
    Ref<Font> font = Font::Create("Helvetica Neue", "9pt", Font::kRegular);
    // Lives until the function ends, so the font is selected during the whole of the base's Draw.
    AutoTool<Font> selected(gc, font.get());
    BaseGuitarView::Draw(gc);
}

// The neck image is centred at the top and the panel image at the bottom. ComputeGeometry sets the
// mode bar 6 pixels below the panel image's top edge, so the two must use the same image.
void GuitarView::DrawSelf(GraphicsContext& gc)
{
    BaseGuitarView::DrawSelf(gc);
    if (mBackground)
        gc.DrawBitmap(Point((kWidth - mBackground->Width()) / 2, 0), mBackground.get());
    if (mPanelBackground)
        gc.DrawBitmap(
            Point((kWidth - mPanelBackground->Width()) / 2, kHeight - mPanelBackground->Height()), mPanelBackground.get());
}

// --- Teardown ---------------------------------------------------------------------------

void GuitarView::deleteAreas()
{
    // Tooltips and binders refer to panes inside the area and so go before it. The destructor and
    // OnDestroy both come through here.
    if (mGuitarArea)
        GuitarTips().RemoveAllTooltipNotifiers();
    mGuitarBinders.clear();
    DestroyAndDelete(mGuitarArea.release());
    deleteRetiredAreas();
    DestroyAndDelete(mPatternArea.release());
    DestroyAndDelete(mSongArea.release());
    DestroyAndDelete(mDirectArea.release());
}

// Takes things down from the outside in: first whatever can still call into the window, then the
// objects that point at panes, and the panes at the end.
void GuitarView::OnDestroy()
{
    ZVQel& qel = QelProxy();
    if (mListening) {
        qel.RemoveOutputEventListener(this, &GuitarView::OnOutputEvent);
        mListening = false;
    }
    // Stopped before the queues are cleared, so no drain runs on a half-dismantled window.
    mOutputDrain.Stop(*this);
    mProgramPoll.Stop(*this);
    clearQueued();
    // The listener comes off while the button still exists; the button itself is deleted further
    // down.
    if (mMenuButton && mMenuDelegate)
        mMenuButton->RemoveCommandListener(mMenuDelegate.get());
    if (mPatternLooper)
        mPatternLooper->BeforeDestroyPane();
    InitSongView(nullptr);
    GuitarTips().RemoveAllTooltipNotifiers();
    // The tab controller and the binders refer to panes without owning them, so they go before the
    // areas are deleted.
    mPatternTabs.reset();
    mBinders.clear();
    mPopupBinders.clear();
    ControlBinder().ClearControls();
    // The neck unregisters its delegate by calling the engine, so this must happen while the
    // engine can still be reached.
    Neck().Disconnect();
    if (GetKeyboard().Engine())
        GetKeyboard().Disconnect();
    BaseGuitarView::OnDestroy();
    // The areas and the Joystick view are rebuilt by the next Create.
    JoystickTips().RemoveAllTooltipNotifiers();
    DestroyAndDelete(ZuruvoveSlot().release());
    // These are plain pointers to panes that are about to be deleted or are already gone; cleared,
    // they cannot be used before the next OnCreate sets them.
    mMacromodes = nullptr;
    mOutputModeCombo = nullptr;
    mChannelCombo = nullptr;
    mDisplay = nullptr;
    mLeftTabs = nullptr;
    mRightTabs = nullptr;
    deleteAreas();
    DestroyAndDeleteAll(mOwned);
    DestroyAndDelete(mMenuButton.release());
    mWah.reset();
}

} // namespace Zorvanta

namespace Zorvanta {

// The factory is set before the view is handed out, because InitLooperController and
// CreateSongViewController return without making anything when there is none.
PluginView* PluginView::NewInstance()
{
    auto* view = new GuitarView;
    view->SetSongControllerFactory(&EditorSongControllers::Instance());
    return view;
}

} // namespace Zorvanta
