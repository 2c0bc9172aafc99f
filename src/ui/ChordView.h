#pragma once
// Chord names as the editor typesets them, and two small panes.
//
// ChordDrawer draws one chord value (Kord) as a name: a large root letter, a small raised
// accidental, the chord-type suffix on the baseline, a raised neck-position numeral and
// user-chord star, and an optional slash bass. Only a regular chord with a root and a
// chord type is drawn. ChordView is a pane showing one chord, centred. FadePane covers an
// area with the translucent "fade.png" to dim part of a panel.
//
// Thread roles: UI thread only.

#include "chords/Kord.h"
#include "ui/Bitmap.h"
#include "ui/Color.h"
#include "ui/Pane.h"

namespace Zorvanta {

class GraphicsContext;

// Spelling tables, indexed by sharps × 12 + pitch class (0 = C).
extern const char* const pitch_letter[24];
extern const char* const pitch_signum[24];
// Roman numerals for 0 to 10; positions 1 to 4 use them.
extern const char* const latin_digit[11];

class ChordDrawer {
public:
    // An empty chord in black, not a user chord, spelt with flats.
    explicit ChordDrawer(bool centred);

    // Stores the chord and clears the user-chord flag.
    void SetChord(const Kord& chord);
    void SetChordUser(bool user) { mUser = user; }
    // True spells with sharps the accidentals the chord does not fix itself.
    void DisplayChordWithDieses(bool sharps) { mSharps = sharps; }
    void SetTextColor(const Color& color) { mColor = color; }
    void SetCenter(bool centred) { mCentred = centred; }
    const Kord& Chord() const { return mChord; }

    // Draws the chord in r, each piece clipped to it, and leaves in r the extent drawn;
    // r is kept as it was when nothing is drawn.
    void DrawChord(GraphicsContext& gc, Rect& r);

private:
    Kord mChord;
    Color mColor;
    bool mUser = false;
    bool mSharps = false;
    bool mCentred;
};

class ChordView : public Pane {
public:
    ChordView() : mDrawer(true) {}

    void SetChord(const Kord& chord, bool user);
    void DisplayChordWithDieses(bool sharps);
    void SetTextColor(const Color& color);
    void DrawSelf(GraphicsContext& gc) override;
    const ChordDrawer& Drawer() const { return mDrawer; }

private:
    ChordDrawer mDrawer;
};

class FadePane : public Pane {
public:
    // Not opaque: what lies below shows through.
    FadePane();

    void Create(Pane* parent, const Rect& r) override;
    void Destroy() override;
    // "fade.png" stretched over the pane, loaded on first use.
    void DrawSelf(GraphicsContext& gc) override;

private:
    Ref<Bitmap> mImage;
};

} // namespace Zorvanta
