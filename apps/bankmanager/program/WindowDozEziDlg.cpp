/*
 * Shows the bank manager's controls as panes in a toolkit window and turns mouse clicks into
 * dialog actions. Make starts the toolkit and runs Build on the UI thread, which creates the
 * window, one pane per control and a 100 ms timer. Changes flow one way: each tick calls OnTimer,
 * and Apply copies the flagged values of a snapshot into the pane. Clicks flow the other way, from
 * a pane's HandleMouse through Hit to the base class or to a file chooser. The destructor takes
 * everything down on the UI thread again.
 */
#include "bankmanager/program/WindowDozEziDlg.h"

#include "platform/x11/WindowSystem.h"
#include "ui/GraphicsContext.h"
#include "ui/Pane.h"
#include "ui/linux/FileDialog.h"
#include "ui/linux/Toolkit.h"
#include "ui/linux/X11RootPane.h"
#include "ui/linux/X11RootView.h"

#include <chrono>
#include <functional>
#include <thread>

namespace Zorvanta {

using zorvanta::x11::Toolkit;

namespace {

const Color kFace(0xEC, 0xEC, 0xEC);
const Color kInk(0x1A, 0x1A, 0x1A);
const Color kGreyInk(0x9A, 0x9A, 0x9A);
const Color kFrame(0x8C, 0x8C, 0x8C);
const Color kWhite(0xFF, 0xFF, 0xFF);
const Color kAccent(0x3B, 0x82, 0xD8);

} // namespace

// One control of the dialog, drawn as its kind: a label, a read-only path field, a push
// button, a check box, a group box or a progress bar, in the toolkit's 12-point font.
class DialogPane final : public Pane {
public:
    DialogPane(int id, int kind, std::function<void(int)> onHit) : mId(id), mKind(kind), mOnHit(std::move(onHit)) {}

    void SetText(const String& text)
    {
        mText = text;
        Invalidate();
    }
    const String& Text() const { return mText; }
    // Stores and redraws without calling mOnHit, so a value applied by the timer is not mistaken
    // for a click.
    void SetValue(int value)
    {
        mValue = value;
        Invalidate();
    }
    int Value() const { return mValue; }
    void SetRange(int minimum, int maximum)
    {
        mMinimum = minimum;
        mMaximum = maximum;
        Invalidate();
    }

    void DrawSelf(GraphicsContext& gc) override
    {
        // 12 points as the dialog's tables mean them: 12 pixels on the screen.
        Ref<Font> font = Font::Create("Helvetica Neue", 12.0f, Font::kRegular, Font::kPixels);
        // The tool gets the bare pointer, so the reference in font is declared first and outlives
        // it.
        AutoTool<Font> use(gc, font.get());
        const Rect b = Bounds();
        const Color ink = IsEnabled() ? kInk : kGreyInk;
        gc.SetTextColor(ink);
        switch (mKind) {
        case 1: // push button
            gc.FillRect(b, IsEnabled() ? kWhite : kFace);
            gc.DrawRect(b, kFrame);
            gc.DrawString(b, mText.c_str(), -1, 1 | 4);
            break;
        case 2: { // check box
            // The 14-pixel box is centred vertically: a pane 20 high puts it at y = 3. The 8-pixel
            // mark is inset by 3 on every side, and the caption starts 5 pixels right of the box.
            const Rect box(0, (b.height - 14) / 2, 14, 14);
            gc.FillRect(box, kWhite);
            gc.DrawRect(box, kFrame);
            if (mValue)
                gc.FillRect(Rect(box.x + 3, box.y + 3, 8, 8), IsEnabled() ? kAccent : kGreyInk);
            gc.DrawString(Rect(19, 0, b.width - 19, b.height), mText.c_str(), -1, 4);
            break;
        }
        case 3: // group box: the caption above a frame
            // The frame starts at 9, half the 18-pixel caption strip, so its top line would cross
            // the text. The strip is therefore filled over the line before the text is drawn; the
            // extra 8 leaves 4 pixels on either side of the caption.
            gc.DrawRect(Rect(0, 9, b.width, b.height - 9), kFrame);
            gc.FillRect(Rect(6, 0, std::min(b.width - 12, gc.CalcStringDimentions(mText.c_str(), -1).width + 8), 18),
                kFace);
            gc.DrawString(Rect(10, 0, b.width - 20, 18), mText.c_str(), -1, 4);
            break;
        case 4: { // progress bar
            gc.FillRect(b, kWhite);
            gc.DrawRect(b, kFrame);
            // An empty or reversed range draws no bar and avoids a division by zero. With a width
            // of 202, range 0 to 10 and value 5, filled is 200 * 5 / 10 = 100. A value past the
            // maximum is cut to the inner width, one below the minimum draws nothing.
            const int span = mMaximum - mMinimum;
            const int filled = span > 0 ? (b.width - 2) * (mValue - mMinimum) / span : 0;
            if (filled > 0)
                gc.FillRect(Rect(1, 1, std::min(filled, b.width - 2), b.height - 2), kAccent);
            break;
        }
        case 5: // read-only path field
            gc.FillRect(b, kWhite);
            gc.DrawRect(b, kFrame);
            gc.DrawString(Rect(4, 0, b.width - 8, b.height), mText.c_str(), -1, 4);
            break;
        default: // label
            gc.DrawString(b, mText.c_str(), -1, 4);
            break;
        }
    }

    void HandleMouse(MouseEvent& e) override
    {
        // A click counts when the left button is released inside an enabled push button or check
        // box; the other kinds ignore the mouse.
        if (e.type != kMouseUp || e.button != MouseButtons::Left || !IsEnabled() || !Bounds().Contains(e.position)
            || (mKind != 1 && mKind != 2))
            return;
        // The toggle comes before the callback, because Hit reads the new state back from Value().
        if (mKind == 2)
            SetValue(mValue ? 0 : 1); // a check box toggles itself
        if (mOnHit)
            mOnHit(mId);
    }

private:
    int mId;
    int mKind;
    std::function<void(int)> mOnHit;
    String mText;
    int mValue = 0;
    int mMinimum = 0;
    int mMaximum = 10;
};

WindowDozEziDlg::WindowDozEziDlg(IDozEzi* controller, const char* modeText, String& source, String& target)
    : DozEziDlg(controller, modeText, source, target)
{
}

std::unique_ptr<WindowDozEziDlg> WindowDozEziDlg::Make(
    IDozEzi* controller, const char* modeText, String& source, String& target)
{
    if (!Toolkit::Start())
        return nullptr;
    std::unique_ptr<WindowDozEziDlg> dialog(new WindowDozEziDlg(controller, modeText, source, target));
    // RunSync waits for Build, so the capture by reference stays valid and mView can be read on
    // the next line. A null mView means that Build gave up, and the dialog is then destroyed on
    // return.
    Toolkit::RunSync([&] { dialog->Build(); });
    return dialog->mView ? std::move(dialog) : nullptr;
}

void WindowDozEziDlg::Build()
{
    zorvanta::x11::WindowSystem* system = Toolkit::System();
    GuiRect places[kControlCount];
    int width = 0, height = 0;
    GuiLayout(Mode(), places, width, height);
    auto view = std::make_unique<zorvanta::x11::X11RootView>(*system, 0, width, height, GuiWindowTitle(Mode()));
    if (!view->Window())
        return;
    const zorvanta::x11::WinRect screen = system->ScreenBounds();
    system->SetGeometry(view->Window(), zorvanta::x11::WinRect {screen.x + (screen.width - width) / 2,
                                            screen.y + (screen.height - height) / 2, width, height});
    mRoot = std::make_unique<zorvanta::x11::X11RootPane>();
    view->setPeer(mRoot->GetPeer());
    mRoot->SetBackgroundColor(kFace);
    // The group box first, so that the rate boxes lie above it.
    const int order[kControlCount] = {6, 0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
    for (int id : order) {
        // mPanes owns the panes; the destructor deletes them before the root.
        mPanes[id] = new DialogPane(id, GuiControlKind(id), [this](int hit) { Hit(hit); });
        const GuiRect& r = places[id];
        mRoot->CreateChild(mPanes[id], Rect(r.x, r.y, r.width, r.height));
        // A place without width and height marks a control that this mode leaves out.
        mPanes[id]->SetVisible(r.width > 0 || r.height > 0);
    }
    view->onCloseRequest = [this] { CloseRequested(); };
    mView = std::move(view);
    // The panes must exist by now: taking a snapshot clears its flags, and Apply drops a change
    // whose pane is null. Running it before Show lets the window appear with its texts already
    // set.
    OnTimer(); // what construction set
    // The delegate is kept in a member because StopPeriodic needs the same pointer again.
    mTimer = MemberDelegate(this, &WindowDozEziDlg::Tick);
    mRoot->StartPeriodic(mTimer.get(), 100);
    mView->Show();
}

WindowDozEziDlg::~WindowDozEziDlg()
{
    // On the UI thread no tick can run in the middle of this. The timer stops first, while Apply
    // still belongs to a whole object; then the view lets go of the root's peer before the panes,
    // the root and the view are destroyed. The null checks cover a Build that returned early.
    Toolkit::RunSync([this] {
        if (mRoot && mTimer)
            mRoot->StopPeriodic(mTimer.get());
        if (mView)
            mView->setPeer(nullptr);
        for (DialogPane*& pane : mPanes) {
            delete pane;
            pane = nullptr;
        }
        mRoot.reset();
        mView.reset();
    });
}

// Null for an id outside 0 to 22, and for any id when Build made no panes.
Pane* WindowDozEziDlg::PaneOf(int id) const { return id >= 0 && id < kControlCount ? mPanes[id] : nullptr; }

void WindowDozEziDlg::ModalDialog()
{
    // The UI thread runs the window and the timer; this thread only waits for the end.
    while (!Quitting())
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// Copies just the flagged values, so a new text, for example, leaves a check box's tick as the
// user set it.
void WindowDozEziDlg::Apply(int id, const GuiControl::Snapshot& change)
{
    DialogPane* pane = mPanes[id];
    if (!pane)
        return;
    if (change.flags & GuiControl::kRange)
        pane->SetRange(change.minimum, change.maximum);
    if (change.flags & GuiControl::kValue)
        pane->SetValue(change.value);
    if (change.flags & GuiControl::kText)
        pane->SetText(change.text);
    if (change.flags & GuiControl::kEnabled)
        pane->SetEnabled(change.enabled != 0);
    // A control the mode leaves out stays hidden.
    if ((change.flags & GuiControl::kShown) && (pane->Bounds().width > 0 || pane->Bounds().height > 0))
        pane->SetVisible(change.shown != 0);
    pane->Invalidate();
}

// Entries count from 1: entry must be 1 to 5, and entry 1 reads ErrTbl[0].
void WindowDozEziDlg::ShowError(int entry) { mRoot->Alert(ErrTbl[entry - 1].title, ErrTbl[entry - 1].text, 0); }

bool WindowDozEziDlg::Ask(const char* title, const char* text) { return mRoot->Alert(title, text, 1) == 1; }

void WindowDozEziDlg::Tell(const char* title, const char* text) { mRoot->Alert(title, text, 0); }

// Runs on the UI thread, called from the pane that was clicked with that pane's id.
void WindowDozEziDlg::Hit(int id)
{
    switch (id) {
    case kChooseSource: {
        FileDialog dialog("Select source bank file:", mView.get(), true, "", "", "");
        if (dialog.DoModal() && !dialog.Path().IsEmpty()) {
            // SetSourceBase takes no path, so mSource, a reference to the creator's string, must
            // be stored before the call. A cancelled chooser or an empty path leaves everything as
            // it was.
            mSource = dialog.Path();
            Control(kSourceField).SetText(mSource.c_str());
            Controller()->SetSourceBase();
        }
        return;
    }
    case kChooseTarget: {
        FileDialog dialog("Select banks destination folder:", mView.get(), true, "", "", "");
        dialog.SetChooseFolder(true);
        dialog.SetPath(mTarget);
        if (dialog.DoModal() && !dialog.Path().IsEmpty()) {
            mTarget = dialog.Path();
            // The field's text goes through the control, so the pane shows it at a later tick.
            Control(kTargetField).SetText(mTarget.c_str());
            Controller()->SetTargetPath(nullptr);
        }
        return;
    }
    case kCancel:
        HitCancel();
        return;
    case kApply:
        HitApply();
        return;
    case kClose:
        HitClose();
        return;
    default:
        // Ids 7 to 12 are the rates 0 to 5, so id 9 is rate 2. The pane has already toggled, so
        // its value is the state the user now sees.
        if (id >= kFirstRateBox && id < kFirstRateBox + 6)
            HitRateBox(id - kFirstRateBox, mPanes[id]->Value() != 0);
        return;
    }
}

} // namespace Zorvanta
