/*
 * Opens panes over a window, routes clicks and keys that should close them, and builds alert boxes
 * on top of that. Create attaches the pop-up to the root of the handling pane, not to the handling
 * pane itself, and puts a content pane inside it; subpanes added later are redirected into that
 * content. Closing runs once per opening, guarded by mOpen: the controlled panes go first, then
 * listeners are told, then the content goes and the focus returns. The handling pane and the
 * earlier focus owner may be deleted meanwhile, so each is kept with a token that is checked
 * before use.
 */
#include "ui/Popup.h"

#include "ui/ColorTable.h"
#include "ui/Label.h"

namespace Zorvanta {

namespace {

constexpr int kEscape = 53;
constexpr int kReturn = 36;

} // namespace

// BasicPopupPane.

BasicPopupPane::BasicPopupPane() = default;

BasicPopupPane::~BasicPopupPane()
{
    // The controlled panes leave before the content pane they are attached to is deleted.
    for (auto& p : mControlled) {
        if (p->Parent())
            p->Destroy();
    }
    mControlled.clear();
    deleteContent();
}

// Shifts r into the coordinates of the topmost pane and returns that pane, whose own position is
// not added. For a button at (10, 20) in a panel at (100, 50), a rectangle at (0, 30) ends at
// (110, 100). Null leaves r alone and gives null.
Pane* BasicPopupPane::findRootAdjustRect(Pane* pane, Rect& r)
{
    for (; pane; pane = pane->Parent()) {
        if (!pane->Parent())
            return pane;
        r.Offset(pane->Position());
    }
    return nullptr;
}

void BasicPopupPane::rememberHandlingPane(Pane* handlingPane)
{
    mHandling = handlingPane;
    mHandlingAlive = handlingPane ? handlingPane->AliveToken() : Ref<AliveFlag>();
}

Pane* BasicPopupPane::HandlingPane() const { return Alive(mHandling, mHandlingAlive); }

void BasicPopupPane::Create(Pane* handlingPane, const Rect& r)
{
    rememberHandlingPane(handlingPane);
    Rect inRoot = r;
    Pane* root = findRootAdjustRect(handlingPane, inRoot);
    // The pop-up covers the whole root, so clicks beside the content land on it and can close it.
    // Its origin is the root's, so inRoot serves unchanged as the content's frame.
    Pane::Create(root, root ? root->Bounds() : Rect());
    create_contents(inRoot);
}

void BasicPopupPane::create_contents(const Rect& r)
{
    mOpen = true;
    // The focus owner is read after attaching, since only then can the root be reached, and before
    // SetFocus replaces it.
    mPreviousFocus = GetFocus();
    mPreviousFocusAlive = mPreviousFocus ? mPreviousFocus->AliveToken() : Ref<AliveFlag>();
    SetFocus();
    Invalidate();
    deleteContent();
    mContent = createContentPane();
    // mContent is already set, so AddPane recognises the content and attaches it to the pop-up
    // itself.
    mContent->Create(this, r);
    mContent->SetEnabled(true);
}

Pane* BasicPopupPane::createContentPane()
{
    Pane* content = new Pane;
    content->SetOpaque(true);
    Color face = colorTable.get_color(9);
    face.MultiplyBrightness(0.9f);
    content->SetBackgroundColor(face);
    return content;
}

// mContent is cleared before the pane is destroyed, so calls made during its removal find no
// content and fall back to the pop-up's own answers.
void BasicPopupPane::deleteContent() { DestroyAndDelete(std::exchange(mContent, nullptr)); }

void BasicPopupPane::AddPane(Pane* subpane)
{
    if (mContent && subpane != mContent)
        mContent->AddPane(subpane);
    else
        Pane::AddPane(subpane);
}

int BasicPopupPane::SubpaneCount() const { return mContent ? mContent->SubpaneCount() : Pane::SubpaneCount(); }

Pane* BasicPopupPane::SubpaneAt(int index) { return mContent ? mContent->SubpaneAt(index) : Pane::SubpaneAt(index); }

Rect BasicPopupPane::ContentRect() const { return mContent ? mContent->Bounds() : Rect(); }

Rect BasicPopupPane::contentFrame() const { return mContent ? mContent->Frame() : Rect(); }

void BasicPopupPane::AddSubpane(Pane* pane, int id)
{
    if (!pane)
        return;
    if (id != -1)
        pane->SetId(id);
    // The pane is listed for Destroy to close but is not attached yet; that takes a call to its
    // Create.
    mControlled.emplace_back(pane);
}

void BasicPopupPane::AddSubpane(Pane* pane, int id, const Rect& r)
{
    if (!pane)
        return;
    AddSubpane(pane, id);
    // AddPane sends the pane into the content, so r is in the content's coordinates.
    pane->Create(this, r);
}

void BasicPopupPane::SetDropsShadow(bool drops)
{
    if (mDropsShadow == drops)
        return;
    mDropsShadow = drops;
    Invalidate();
}

// The pop-up's parent is the root, so ordinary bubbling would miss the pane that opened it. If
// that pane is gone, the key is marked unhandled.
void BasicPopupPane::HandleKey(KeyEvent& e) { Pane::CallHandleKey(HandlingPane(), e); }

void BasicPopupPane::Draw(GraphicsContext& gc)
{
    Ref<Font> font = Font::Create("Helvetica Neue", "9pt", Font::kRegular);
    // Selected around the whole of Pane::Draw, so the subpanes start with this font as well.
    AutoTool<Font> selected(gc, font.get());
    Pane::Draw(gc);
}

void BasicPopupPane::DrawSelf(GraphicsContext& gc)
{
    if (!mDropsShadow || !mContent)
        return;
    // The bitmap is loaded at the first painting that needs it and then kept.
    if (!mShadow)
        mShadow = CreateBitmap("drop-shadow.png");
    if (!Bitmap_isValid(mShadow))
        return;
    const Rect c = contentFrame();
    // The shadow reaches beyond the content on all four sides. It is drawn before the subpanes, so
    // the content covers its middle.
    const Rect area(c.x - kShadowMargin, c.y - kShadowMargin, c.width + 2 * kShadowMargin,
        c.height + 2 * kShadowMargin);
    DrawStretched(gc, mShadow, area, mShadow->Width() / 4);
}

void BasicPopupPane::Destroy()
{
    if (!mOpen)
        return;
    // Cleared first, so a Destroy called from a listener or a subpane during closing returns at
    // once.
    mOpen = false;
    std::vector<ptr_<Pane>> controlled;
    // The list is moved to a local one, so callbacks that change mControlled do not disturb the
    // loop.
    controlled.swap(mControlled);
    for (auto& p : controlled)
        p->Destroy();
    controlled.clear();
    // Listeners are called while the content pane still exists and the pop-up is still attached.
    mClosed(this);
    deleteContent();
    // The focus goes back only if the pop-up still has it, and before Pane::Destroy cuts the way
    // to the root.
    if (HasFocus()) {
        if (Pane* previous = Alive(mPreviousFocus, mPreviousFocusAlive)) {
            // Only a pane still in this window gets the focus back.
            if (previous->GetTopmostAncestor() == GetTopmostAncestor())
                setFocusTo(previous);
        }
    }
    mPreviousFocus = nullptr;
    mPreviousFocusAlive = nullptr;
    Pane::Destroy();
    if (mDeleteOnDestroy)
        delete this;
}

// PopupPane and PropertiesPane.

void PopupPane::HandleMouse(MouseEvent& e)
{
    // Only clicks outside the content reach the pop-up itself.
    if (e.type == kMouseDown && e.button == MouseButtons::Left) {
        // Returns without passing the click on, so the pop-up's mouse listeners do not see it.
        closeLater();
        return;
    }
    Pane::HandleMouse(e);
}

void PopupPane::HandleKey(KeyEvent& e)
{
    if (e.type == kKeyDown && e.key == kEscape) {
        closeLater();
        return;
    }
    BasicPopupPane::HandleKey(e);
}

void PropertiesPane::HandleMouse(MouseEvent& e)
{
    if (e.type == kMouseDown && (e.button == MouseButtons::Left || e.button == MouseButtons::Right)) {
        closeLater();
        return;
    }
    Pane::HandleMouse(e);
}

void PropertiesPane::HandleKey(KeyEvent& e)
{
    // Return closes this one too; other keys go on to the handling pane.
    if (e.type == kKeyDown && (e.key == kEscape || e.key == kReturn)) {
        closeLater();
        return;
    }
    BasicPopupPane::HandleKey(e);
}

// ModalPopupPane.

void ModalPopupPane::Create(Pane* handlingPane, const Rect& r)
{
    rememberHandlingPane(handlingPane);
    if (mModal.width <= 0 && mModal.height <= 0)
        mModal = handlingPane ? handlingPane->Bounds() : Rect();
    // Painting is clipped to the pop-up's bounds, so the frame includes the shadow margin as well
    // as the modal area.
    Rect frame = Rect::Union(mModal,
        Rect(r.x - kShadowMargin, r.y - kShadowMargin, r.width + 2 * kShadowMargin, r.height + 2 * kShadowMargin));
    // Taken before findRootAdjustRect moves the frame. If the frame starts at (-10, -5) in the
    // handling pane, the offset is (10, 5), and content asked for at (50, 80) lands at (60, 85) in
    // the pop-up.
    const Point inHandling = frame.Origin();
    Pane* root = findRootAdjustRect(handlingPane, frame);
    Pane::Create(root, frame);
    // Content and modal rectangle from the handling pane's coordinates into the pop-up's.
    mModalOffset = Point() - inHandling;
    create_contents(r.Moved(mModalOffset));
}

bool ModalPopupPane::Contains(Point p) const
{
    // Points in the frame but outside both rectangles, such as on the shadow, fall through to the
    // panes beneath.
    return contentFrame().Contains(p) || mModal.Moved(mModalOffset).Contains(p);
}

// AlertButton.

void AlertButton::DrawSelf(GraphicsContext& gc)
{
    gc.FillRect(Bounds(), colorTable.get_color(3));
    gc.DrawRect(Bounds(), colorTable.get_color(6));
    Button::DrawSelf(gc);
}

// AlertPopupPane.

AlertPopupPane::AlertPopupPane(const char* title, const char* message, long timeoutMs)
    : mTitle(title ? title : ""), mTimeoutMs(timeoutMs)
{
    const char* text = message ? message : "";
    const char* start = text;
    // The text is cut at each newline and at the end: "a\nb" gives two lines, an empty message one
    // empty line.
    for (const char* p = text;; ++p) {
        if (*p == '\n' || *p == '\0') {
            mLines.emplace_back(start, static_cast<int>(p - start));
            if (*p == '\0')
                break;
            start = p + 1;
        }
    }
}

AlertPopupPane::~AlertPopupPane() = default;

void AlertPopupPane::SetButtons(Delegate1<int>* onResult, const std::vector<String>& captions)
{
    // Must be called before Create, which reads the captions to make the buttons.
    mOnResult = onResult;
    mCaptions = captions;
}

void AlertPopupPane::Create(Pane* handlingPane, const Rect& r)
{
    PaneControllingSubpanes<PopupPane>::Create(handlingPane, r);
    const int w = ContentWidth();
    const int h = ContentHeight();
    const Color text = colorTable.get_color(1);

    auto* title = new ALabel;
    AddSubpane(title, -1);
    title->Create(this, Rect(0, 0, w, 28));
    title->SetText(mTitle).SetTextAttributeBold(true).SetTextColor(text).SetTextAlignment(5);

    const int area = h - 60;
    if (mLines.size() > 1) {
        // Lines start 18 apart below the title for as long as they begin within the area. With h =
        // 150 the area is 90, so at most five are shown.
        for (std::size_t i = 0; i < mLines.size() && 18 * static_cast<int>(i) < area; ++i) {
            auto* line = new ALabel;
            AddSubpane(line, -1);
            line->Create(this, Rect(0, 28 + 18 * static_cast<int>(i), w, 18));
            line->SetText(mLines[i]).SetTextColor(text).SetTextAlignment(1);
        }
    } else {
        auto* line = new ALabel;
        AddSubpane(line, -1);
        line->Create(this, Rect(0, 28, w, area));
        line->SetText(mLines.empty() ? "" : mLines[0].c_str()).SetTextColor(text).SetTextAlignment(1);
    }

    auto addButton = [&](int id, const char* caption, const Rect& at) {
        auto* button = new AlertButton;
        AddSubpane(button, id);
        button->Create(this, at);
        button->setText(caption);
        button->setTextColor(text);
        button->AddCommandListener(MemberDelegate(this, &AlertPopupPane::onButton).get());
    };
    if (mCaptions.empty()) {
        addButton(kOkId, "OK", Rect((w - 50) / 2, h - 26, 50, 20));
    } else {
        const int n = static_cast<int>(mCaptions.size());
        // Buttons share the width with gaps of 6: for w = 300 and three captions, bw is 92 and
        // they start at 6, 104 and 202.
        const int bw = (w - 6 * n - 6) / n;
        for (int i = 0; i < n; ++i)
            addButton(kFirstCaptionId + i, mCaptions[static_cast<std::size_t>(i)], Rect(6 + (bw + 6) * i, h - 26, bw, 20));
    }
}

void AlertPopupPane::ShowAlert(Pane* handlingPane, const Rect& r)
{
    ZV_ASSERT(handlingPane);
    Create(handlingPane, r);
    ShowAlert();
}

void AlertPopupPane::ShowAlert(Pane* handlingPane, int width, int height)
{
    ZV_ASSERT(handlingPane);
    ShowAlert(handlingPane,
        Rect((handlingPane->Width() - width) / 2, (handlingPane->Height() - height) / 3, width, height));
}

void AlertPopupPane::ShowAlert()
{
    // A timeout of zero or less leaves the alert open until something else closes it.
    if (mTimeoutMs > 0)
        mTimeout.Start(*this, static_cast<unsigned>(mTimeoutMs));
}

void AlertPopupPane::onButton(Pane* button)
{
    if (!button)
        return;
    // The result counts from kOkId, so the plain OK button reports 0. The alert is not destroyed
    // here, because that would release the button whose command is still running.
    mResult = button->Id() - kOkId;
    closeLater();
}

void AlertPopupPane::onTimeout() { Destroy(); }

void AlertPopupPane::Destroy()
{
    if (!IsOpen())
        return;
    // Taking the result puts -1 back, so an earlier answer is not reported again.
    const int result = std::exchange(mResult, -1);
    // The local reference keeps the delegate alive during its call, even if mOnResult is replaced
    // meanwhile.
    if (Ref<Delegate1<int>> report = mOnResult)
        (*report)(result);
    mTimeout.Stop(*this);
    PaneControllingSubpanes<PopupPane>::Destroy();
}

} // namespace Zorvanta
