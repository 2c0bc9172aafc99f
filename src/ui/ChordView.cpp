/*
 * Turns a stored chord value into a row of text pieces and paints it, and covers an area with a
 * dimming bitmap. Drawing picks the spelling, measures the pieces, lays them out left to right
 * from a start computed from their total width, and only then paints. The chord pane forwards its
 * setters to the drawer it owns and invalidates itself after each, so that a change shows at the
 * next paint.
 */
#include "ui/ChordView.h"

#include "chords/ChordName.h"
#include "ui/GraphicsContext.h"

#include <algorithm>
#include <string>

namespace Zorvanta {

// The first twelve entries spell with flats, the last twelve with sharps. Both tables must stay
// aligned: index 1 gives D with b, index 13 gives C with #.
const char* const pitch_letter[24] = {"C", "D", "D", "E", "E", "F", "G", "G", "A", "A", "B", "B", "C", "C", "D", "D", "E",
    "F", "F", "G", "G", "A", "A", "B"};
const char* const pitch_signum[24] = {"", "b", "", "b", "", "", "b", "", "b", "", "b", "", "", "#", "", "#", "", "",
    "#", "", "#", "", "#", ""};
const char* const latin_digit[11] = {"0", "I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X"};

namespace {

// Sharps when the stored accidental says so, flats when it says flats, else the default.
bool UseSharps(int sign, bool byDefault) { return sign > 0 ? true : sign < 0 ? false : byDefault; }

// The remainder of a negative number is not positive in C++, so 12 is added before the second one:
// -1 gives 11, and 14 gives 2.
int PitchClass(int key) { return ((key % 12) + 12) % 12; }

} // namespace

ChordDrawer::ChordDrawer(bool centred) : mColor(0, 0, 0), mCentred(centred) {}

void ChordDrawer::SetChord(const Kord& chord)
{
    mChord = chord;
    mUser = false;
}

void ChordDrawer::DrawChord(GraphicsContext& gc, Rect& r)
{
    // The kind first: the regular accessors stop the program on any other kind.
    if (!mChord.isRegularKord() || mChord.root() < 0 || mChord.type() < 0)
        return;
    // Root 10 with no fixed sign and flats as the default gives index 10, B with b; a positive
    // sign gives 22, A with #.
    const int rootIndex = (UseSharps(mChord.sign(), mSharps) ? 12 : 0) + PitchClass(mChord.root());
    const int position = mChord.position();
    std::string tail = position >= 1 && position <= 4 ? latin_digit[position] : "";
    if (mUser)
        tail += "*";
    const bool hasBass = mChord.bass() >= 0;
    const int bassIndex = hasBass ? (UseSharps(mChord.bassSign(), mSharps) ? 12 : 0) + PitchClass(mChord.bass()) : 0;

    Ref<Font> large = Font::Create(Font::kSansSerif, 16, Font::kBold, Font::kPixels);
    Ref<Font> small = Font::Create(Font::kSansSerif, 14, Font::kBold, Font::kPixels);
    struct Piece {
        std::string text;
        Font* font;
        Rect size; // the measurement
        Rect at;
    };
    // The order must match the enum below, which serves as the index. The font pointers are
    // borrowed from large and small, which hold the fonts until the method ends.
    Piece pieces[] = {
        {pitch_letter[rootIndex], large.get(), {}, {}},
        {pitch_signum[rootIndex], small.get(), {}, {}},
        {viewChordTable(mChord.type()), small.get(), {}, {}},
        {hasBass ? "/" : "", large.get(), {}, {}},
        {hasBass ? pitch_letter[bassIndex] : "", large.get(), {}, {}},
        {hasBass ? pitch_signum[bassIndex] : "", small.get(), {}, {}},
        {tail, small.get(), {}, {}},
    };
    enum { kRoot, kAccidental, kSuffix, kSlash, kBass, kBassAccidental, kTail };
    int total = 0;
    for (Piece& p : pieces) {
        p.size = gc.CalcStringRect(p.text.c_str(), p.font, -1);
        if (!p.text.empty())
            total += p.size.width;
    }
    const Rect& root = pieces[kRoot].size;
    // With r 100 wide and a total of 60, a centred name starts 20 further in; a total wider than r
    // makes the offset negative, and the name is cut at both ends.
    const int x0 = r.x + root.x + (mCentred ? (r.width - total) / 2 : 0);
    const int y0 = r.y + root.y + (r.height - root.height) / 2;
    int x = x0;
    // Each call advances x, so the calls below must run in reading order; an empty piece takes no
    // width.
    auto place = [&](Piece& p, int y) {
        const int width = p.text.empty() ? 0 : p.size.width;
        p.at = Rect(x, y, width, p.size.height);
        x += width;
    };
    place(pieces[kRoot], y0);
    place(pieces[kAccidental], y0 - 2);
    place(pieces[kSuffix], y0 + root.height - pieces[kSuffix].size.height);
    place(pieces[kSlash], y0);
    place(pieces[kBass], y0);
    place(pieces[kBassAccidental], y0 - 2);
    place(pieces[kTail], y0 - 2);

    const Color saved = gc.TextColor();
    gc.SetTextColor(mColor);
    for (int i = 0; i <= kTail; ++i) {
        Piece& p = pieces[i];
        const Rect clipped = Rect::Intersection(p.at, r);
        if (i == kRoot || (!p.text.empty() && !clipped.IsEmpty()))
            gc.DrawString(p.text.c_str(), clipped, p.font, 0);
    }
    gc.SetTextColor(saved);

    const int top = pieces[kSuffix].at.y;
    const int bottom = pieces[kAccidental].at.y + pieces[kAccidental].size.height;
    r = Rect(x0, top, std::min(total, r.width), bottom - top);
}

void ChordView::SetChord(const Kord& chord, bool user)
{
    // The order matters: the drawer's SetChord clears the flag that SetChordUser then sets.
    mDrawer.SetChord(chord);
    mDrawer.SetChordUser(user);
    Invalidate();
}

void ChordView::DisplayChordWithDieses(bool sharps)
{
    mDrawer.DisplayChordWithDieses(sharps);
    Invalidate();
}

void ChordView::SetTextColor(const Color& color)
{
    mDrawer.SetTextColor(color);
    Invalidate();
}

void ChordView::DrawSelf(GraphicsContext& gc)
{
    Rect r = Bounds();
    mDrawer.DrawChord(gc, r);
}

FadePane::FadePane() { SetOpaque(false); }

void FadePane::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    Invalidate();
}

void FadePane::Destroy()
{
    SetVisible(false);
    Pane::Destroy();
    mImage = nullptr;
}

void FadePane::DrawSelf(GraphicsContext& gc)
{
    // A failed load leaves mImage null, so each later paint tries again.
    if (!mImage)
        mImage = CreateBitmap("fade.png");
    if (mImage)
        gc.DrawBitmap(Bounds(), mImage.get());
}

} // namespace Zorvanta
