/*
 * Edits one line of UTF-8 text through two byte offsets, mAnchor and mCaret, which coincide when
 * nothing is selected. Key and Mouse turn events into moves, deletions and insertions and follow
 * them with Changed, which scrolls the caret into view and tells the host to repaint. Both offsets
 * must stay on character boundaries, since substr, erase and insert cut wherever they are told.
 */
#include "ui/linux/EditField.h"

#include "ui/GraphicsContext.h"
#include "ui/TextBackend.h"
#include "ui/TextEncoding.h"

#include <algorithm>
#include <cairo.h>

using namespace Zorvanta;

namespace zorvanta::x11 {

namespace {

constexpr int kInset = 3;
// Key codes the field acts on.
enum : int {
    kA = 0,
    kX = 7,
    kC = 8,
    kV = 9,
    kReturn = 36,
    kBackspace = 51,
    kEscape = 53,
    kEnter = 76,
    kHome = 115,
    kForwardDelete = 117,
    kEnd = 119,
    kLeft = 123,
    kRight = 124,
};

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 masks to 0x80, while the lead byte 0xC3
// masks to 0xC0.
bool IsContinuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// In "aé", bytes 61 C3 A9, offset 3 steps back over A9 to 1, and NextBoundary takes 1 forward to
// 3.
std::size_t PreviousBoundary(const std::string& s, std::size_t i)
{
    if (i == 0)
        return 0;
    --i;
    while (i > 0 && IsContinuation(s[i]))
        --i;
    return i;
}

std::size_t NextBoundary(const std::string& s, std::size_t i)
{
    if (i >= s.size())
        return s.size();
    ++i;
    while (i < s.size() && IsContinuation(s[i]))
        ++i;
    return i;
}

} // namespace

EditField::EditField(Host& host, const Rect& frame, const std::string& text, Font* font)
    : mHost(host), mFrame(frame), mText(CleanUtf8(text.data(), static_cast<int>(text.size())))
{
    mFont = font ? Ref<Font>(font) : Font::Create("Helvetica Neue", "9pt", Font::Style(-1));
    // Opening selects everything, so typing replaces the old text.
    mAnchor = 0;
    mCaret = mText.size();
}

std::string EditField::SelectedText() const
{
    const std::size_t a = std::min(mAnchor, mCaret), b = std::max(mAnchor, mCaret);
    return mText.substr(a, b - a);
}

double EditField::Advance(std::size_t bytes) const
{
    return TextBackend::Default().Advance(*mFont, mText.substr(0, std::min(bytes, mText.size())));
}

// Picks the character boundary nearest to x. With the frame at 10 and no scroll, x = 25 gives the
// target 25 - 13 = 12; boundaries at 0, 8 and 16 lie 12, 4 and 4 away, and the strict comparison
// keeps 8, the left one of a tie.
std::size_t EditField::OffsetAt(int x) const
{
    const double target = x - (mFrame.x + kInset) + mScroll;
    std::size_t best = 0;
    double bestDistance = target < 0 ? -target : target;
    for (std::size_t i = NextBoundary(mText, 0); i <= mText.size(); i = NextBoundary(mText, i)) {
        const double d = Advance(i) - target;
        const double distance = d < 0 ? -d : d;
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
        // NextBoundary returns the size again at the end, so without this break the loop would
        // never finish.
        if (i == mText.size())
            break;
    }
    return best;
}

void EditField::Changed()
{
    // Keeps the caret inside the visible part.
    const double caretX = Advance(mCaret);
    const double visible = std::max(mFrame.width - 2 * kInset, 1);
    // With 100 visible pixels and the caret at 130, mScroll becomes 30; a caret moved back to 20
    // then lowers it to 20. In between the view stands still.
    if (caretX - mScroll > visible)
        mScroll = caretX - visible;
    if (caretX < mScroll)
        mScroll = caretX;
    mHost.FieldChanged();
}

// Leaves both offsets at the start of the removed range; without a selection the text is
// unchanged. Callers must call Changed themselves.
void EditField::DeleteSelection()
{
    const std::size_t a = std::min(mAnchor, mCaret), b = std::max(mAnchor, mCaret);
    mText.erase(a, b - a);
    mCaret = mAnchor = a;
}

// Replaces the selection, if there is one. Line breaks are dropped without a space, so "a\r\nb"
// becomes "ab"; testing single bytes is enough because no multi-byte UTF-8 character contains
// these values.
void EditField::Insert(const std::string& s)
{
    DeleteSelection();
    const std::string clean = CleanUtf8(s.data(), static_cast<int>(s.size()));
    std::string oneLine;
    for (char c : clean)
        if (c != '\n' && c != '\r')
            oneLine.push_back(c);
    mText.insert(mCaret, oneLine);
    mCaret += oneLine.size();
    mAnchor = mCaret;
}

void EditField::MoveTo(std::size_t offset, bool extend)
{
    mCaret = std::min(offset, mText.size());
    if (!extend)
        mAnchor = mCaret;
}

void EditField::Key(int type, int key, const std::string& typed, unsigned modifiers)
{
    if (type != 0 && type != 1)
        return;
    const bool shift = modifiers & 1;
    const bool command = modifiers & 2;
    const bool selection = mAnchor != mCaret;
    switch (key) {
    case kReturn:
    case kEnter:
        mHost.FieldReturn();
        return; // the host may have deleted the field
    case kEscape:
        mHost.FieldEscape();
        return;
    case kLeft:
        // An unshifted arrow only collapses a selection: with offsets 1 and 4, Left goes to 1 and
        // Right to 4, even with command held.
        if (selection && !shift)
            MoveTo(std::min(mAnchor, mCaret), false);
        else
            MoveTo(command ? 0 : PreviousBoundary(mText, mCaret), shift);
        Changed();
        return;
    case kRight:
        if (selection && !shift)
            MoveTo(std::max(mAnchor, mCaret), false);
        else
            MoveTo(command ? mText.size() : NextBoundary(mText, mCaret), shift);
        Changed();
        return;
    case kHome:
        MoveTo(0, shift);
        Changed();
        return;
    case kEnd:
        MoveTo(mText.size(), shift);
        Changed();
        return;
    case kBackspace:
        // Without a selection, one is made over the previous character so that DeleteSelection
        // serves both cases; at offset 0 it is empty and nothing is removed.
        if (!selection)
            mAnchor = PreviousBoundary(mText, mCaret);
        DeleteSelection();
        Changed();
        return;
    case kForwardDelete:
        if (!selection)
            mAnchor = NextBoundary(mText, mCaret);
        DeleteSelection();
        Changed();
        return;
    default:
        break;
    }
    // Every branch in here returns, so a key pressed with command never inserts its typed text.
    if (command) {
        switch (key) {
        case kA:
            mAnchor = 0;
            mCaret = mText.size();
            Changed();
            return;
        case kC:
        case kX:
            // Without a selection the clipboard is left alone. The copy must come before
            // DeleteSelection, which collapses the range SelectedText reads.
            if (selection)
                mHost.SetClipboard(SelectedText());
            if (key == kX && selection) {
                DeleteSelection();
                Changed();
            }
            return;
        case kV: {
            std::string pasted;
            if (mHost.GetClipboard(pasted)) {
                Insert(pasted);
                Changed();
            }
            return;
        }
        default:
            return;
        }
    }
    if (!typed.empty()) {
        Insert(typed);
        Changed();
    }
}

bool EditField::Mouse(int type, Point position, unsigned modifiers, int clicks)
{
    switch (type) {
    case 9:
        if (!mFrame.Contains(position))
            return false;
        // Stays set until the release, so a drag that leaves the frame still extends the selection
        // from the anchor.
        mTracking = true;
        if (clicks >= 2) {
            mAnchor = 0;
            mCaret = mText.size();
        } else {
            MoveTo(OffsetAt(position.x), modifiers & 1);
        }
        Changed();
        return true;
    case 8:
        if (!mTracking)
            return false;
        MoveTo(OffsetAt(position.x), true);
        Changed();
        return true;
    case 10:
        if (!mTracking)
            return mFrame.Contains(position);
        mTracking = false;
        return true;
    default:
        return mTracking || mFrame.Contains(position);
    }
}

void EditField::Draw(GraphicsContext& gc)
{
    // mFrame is in the view's pixels, so drawing needs a zero origin; the caller's origin and clip
    // are put back at the end.
    const Point origin = gc.ChangeOrigin(Point());
    gc.FillRect(mFrame, Color(0, 0, 0));
    const Rect inner(mFrame.x + kInset, mFrame.y, mFrame.width - 2 * kInset, mFrame.height);
    Region clip;
    gc.GetClipping(clip);
    gc.IntersectClipping(inner);
    const int textX = inner.x - static_cast<int>(mScroll);
    // The highlight goes down before the text, which it would otherwise cover.
    if (mAnchor != mCaret) {
        const int a = static_cast<int>(Advance(std::min(mAnchor, mCaret)));
        const int b = static_cast<int>(Advance(std::max(mAnchor, mCaret)));
        gc.FillRect(Rect(textX + a, mFrame.y + 2, b - a, mFrame.height - 4), Color(0x30, 0x5C, 0xA8));
    }
    AutoTool<Font> font(gc, mFont.get());
    gc.SetTextColor(Color(0xFF, 0xFF, 0xFF));
    gc.DrawString(Rect(textX, mFrame.y, static_cast<int>(Advance(mText.size())) + 4, mFrame.height), mText.c_str(),
        -1, 4);
    const int caret = textX + static_cast<int>(Advance(mCaret));
    gc.FillRect(Rect(caret, mFrame.y + 2, 1, mFrame.height - 4), Color(0xFF, 0xFF, 0xFF));
    gc.SetClipping(clip);
    gc.ChangeOrigin(origin);
}

} // namespace zorvanta::x11
