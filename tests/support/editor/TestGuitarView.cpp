/*
 * Builds an editor root by hand, with fixed positions in place of a real layout, and records what
 * the root does to its parts. connectToPlugin makes the mode pages, and OnCreate then creates the
 * child panes and hands the buttons and the setup panel to the base class. OnCreate takes its
 * number of buttons from PageCount, so pages have to exist by then to get one. OnDestroy undoes
 * the keyboard connection.
 */
#include "editor/TestGuitarView.h"

namespace kvtest {

using namespace Zorvanta;

namespace {

// Neck().Construct gets these arrays with the counts 23 and 6, so the sizes must change together.
// The x values rise throughout, and the two y sets span 50 and 70 pixels.
constexpr int kFretX[23] = {25, 74, 122, 166, 208, 248, 285, 321, 355, 385, 415, 443, 470, 495, 519, 541, 561,
    582, 600, 618, 635, 650, 666};
constexpr int kYFirst[6] = {22, 32, 42, 52, 62, 72};
constexpr int kYLast[6] = {14, 28, 42, 56, 69, 84};

} // namespace

void RecordingSetupPanel::SetResetHandler(Delegate* handler)
{
    BaseSetupPanel::SetResetHandler(handler);
    calls.push_back(handler ? "reset handler" : "no reset handler");
}

void RecordingSetupPanel::SetQel_Sampler(IQel* engine, ISampler* sampler)
{
    // Counts as bound only when both pointers are set; one null is logged as unbound.
    calls.push_back(engine && sampler ? "engine bound" : "engine unbound");
}

void RecordingSetupPanel::SetDisplayMode(bool sharps)
{
    calls.push_back(std::string("sharps ") + (sharps ? "1" : "0"));
}

void RecordingSetupPanel::Reset()
{
    // Does nothing while no handler is set, and adds no entry to calls.
    if (mResetHandler)
        (*mResetHandler)();
}

bool TestGuitarView::connectToPlugin(IZorvantaHost* host)
{
    if (!BaseGuitarView::connectToPlugin(host))
        return false;
    // Modes are set up only while there are no pages, so connecting again keeps the existing ones.
    if (PageCount() == 0)
        SetModeCount(kModes);
    return true;
}

Pane* TestGuitarView::CreateZuruvoveView()
{
    ++joystickViews;
    auto* view = new Pane;
    view->Create(this, Rect(0, 40, 800, 350));
    return view;
}

UcmEditorView* TestGuitarView::CreateUcmView()
{
    // Empties ucmView as it returns it, so a second call gives null unless the test has set a new
    // view.
    return std::exchange(ucmView, nullptr);
}

void TestGuitarView::OnCreate()
{
    SetBackgroundColor(Color(30, 30, 30));
    InstrumentCombo()->Create(this, Rect(10, 10, 190, 20));
    ModeContainer()->Create(this, Rect(0, 40, 800, 350));
    for (int i = 0; i < PageCount(); ++i) {
        auto* button = new SelectableTextButton("Mode");
        // Buttons stand 40 apart and are 36 wide: the sixth, at i = 5, covers x 410 to 446 and
        // stays clear of the hold button at 455.
        button->Create(this, Rect(210 + 40 * i, 10, 36, 20));
        SetModeButton(i, button);
        // A mode without a page still gets its button. The pages share one rectangle inside the
        // container.
        if (SequencerPage* page = Page(i))
            page->Create(ModeContainer(), Rect(0, 0, 800, 350));
    }
    Viewer().Create(this, Rect(0, 494, 800, 14));
    GetKeyboard().Create(this, kKeyboardArea);
    GetKeyboard().Connect(&QelProxy());
    Neck().Construct(23, 6, kFretX, kYFirst, kYLast, -1, 4);
    Neck().Create(this, kNeckArea);
    ChordName().Create(this, Rect(665, 8, 130, 24));
    hold = new ToggleButton;
    hold->Create(this, Rect(455, 10, 30, 20));
    SetHoldButton(hold);
    autoFret = new ToggleButton;
    autoFret->Create(this, Rect(490, 10, 30, 20));
    SetAutoFretButton(autoFret);
    createLoadAmount(this, Rect(525, 13, 70, 14));
    createOscillatorsInUse(this, Rect(600, 13, 60, 14));
    auto* joystick = new SelectableTextButton("Joystick");
    joystick->Create(this, Rect(748, 400, 50, 20));
    SetGModeButton(joystick);
    auto* ucm = new SelectableTextButton("Maps");
    ucm->Create(this, Rect(748, 425, 50, 20));
    SetUcmButton(ucm);
    setup = new RecordingSetupPanel;
    SetSetupPanel(setup);
}

void TestGuitarView::OnDestroy()
{
    // Disconnects only if an engine is attached, and does so before the base class takes the view
    // down.
    if (GetKeyboard().Engine())
        GetKeyboard().Disconnect();
    BaseGuitarView::OnDestroy();
}

} // namespace kvtest
