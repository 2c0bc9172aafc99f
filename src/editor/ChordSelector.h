#pragma once
// The chord wheel: a pop-up chord chooser drawn as a circle of fifths. Twelve positions
// carry the major chords on an outer ring and their relative minors on an inner ring;
// an arc of eight chord-type cells sits above the wheel, with an arc of alternatives over
// the cell of the chord's type; the centre disc holds a neck-position cap (upper) and a
// bass cap (lower). The wheel turns, with a short animation, so that the song key is at
// the top, where its position and its two neighbours are white with bold labels.
//
// The chord is chosen with the mouse or the keyboard, or taken over from the engine when
// it publishes a new current chord (editor parameter 39). Every change fires `changed`;
// Return, Escape, a double click on the chosen chord or a click outside all the wheel's
// parts close it.
//
// Lifetime: the opener makes the wheel with new, connects it, gives it a chord, listens
// to `changed` and `closed`, sets `ownerIndex` and `anchor`, then calls Create on its
// window's top pane. Closing fires `closed` once; the wheel then destroys and deletes
// itself at the root's next tick (a task dropped if the wheel is gone by then), and
// ignores every input in between, so a second Return, an Escape or a click before that
// tick can neither close it twice nor reach a deleted wheel. The opener must not use the
// wheel after `closed`.
//
// Angles are degrees counter-clockwise on screen from +x (see editor/GraphicsPath.h);
// `angle` is the wheel's rotation: position k is centred at angle + (3 − k) × 30°.
//
// Thread roles: UI thread only. The engine it is given is the shell's proxy, which calls
// the parameter listener on the UI thread; the animation is a periodic task of the pane.

#include "base/Delegate.h"
#include "chords/Kord.h"
#include "editor/GraphicsPath.h"
#include "plugin/QelPars.h"
#include "ui/Color.h"
#include "ui/Pane.h"
#include "ui/Tools.h"

#include <array>

class IQel;
namespace GuitarUI {
class Knobs;
}

namespace Zorvanta {

// The type cells: ring (0 minor, 1 major) × cell × chord types ended by 0; the first is
// the cell's main type, the others its alternatives.
extern const int chordMenu[2][8][7];
// The short label the wheel draws for each chord type 0 to 70 ("" for types in no cell).
extern const char* const gChordTable[71];
// The neck-position labels of positions 0 to 4.
extern const char* const posname[5];
extern const Color frameColor;
extern const Color buttonColor;
extern const Color selectedButtonColor;

class ChordSelector : public Pane, public GdiplusMixin {
public:
    // Radii of the centre disc, the ring border, the wheel, the type cells and the
    // alternatives.
    static constexpr int kDiscRadius = 40;
    static constexpr int kRingRadius = 64;
    static constexpr int kWheelRadius = 88;
    static constexpr int kCellRadius = 106;
    static constexpr int kAlternativeRadius = 124;
    static constexpr int kCells = 8;
    static constexpr int kMaxAlternatives = 5;
    static constexpr unsigned kRotationMilliseconds = 33;
    // The plain triads, the chord types of the two rings themselves.
    static constexpr int kMajorType = 0;
    static constexpr int kMinorType = 36;
    // Editor parameters: the engine's published chord and the wheel's presence.
    static constexpr int kChordReportPar = 39;
    static constexpr int kWheelOpenPar = 106;

    // Where a point lies on the wheel, given relative to the centre with y upwards.
    struct WheelHit {
        bool onWheel = false;
        int position = 0; // 0 to 11
        int ring = 0; // 0 inner (minor), 1 outer (major)
    };
    static WheelHit HitWheel(double x, double y, int angle);
    // The pitch class at a position on a ring: 7k (major) or 7k + 9 (minor), mod 12.
    static int PitchClassAt(int position, int ring);
    // v mod 12 in 0 to 11, for negative v too.
    static int Mod12(int v) { return ((v % 12) + 12) % 12; }

    ChordSelector();
    ~ChordSelector() override;

    // Stores the knob set (flats preference from knob 0, key from knobs 13 and 14, set
    // without animation) and links the engine: parameter 106 becomes 1 and the wheel
    // follows the engine's chord reports. Either may be null.
    void Connect(IQel* engine, GuitarUI::Knobs* knobs);
    // Parameter 106 back to 0 and the listener removed.
    void Disconnect();
    // Shows a chord; fires nothing. A fret chord counts as no chord.
    void SetChord(const Kord& chord);
    // The song key (root, and type 36 for minor, else major); turns the wheel to it, with
    // the animation when asked and once the wheel is created.
    void SetKey(const Kord& key, bool animate);
    // Placement (see the header): with ownerIndex −1 at r, centred at (width / 2,
    // height − 96); otherwise over the parent's whole bounds, centred at anchor; the
    // centre clamped so that the wheel stays inside. Takes the keyboard focus.
    void Create(Pane* parent, const Rect& r) override;
    // Stops the animation, disconnects from the engine and destroys the pane.
    void Destroy() override;
    void DrawSelf(GraphicsContext& gc) override;
    void HandleMouse(MouseEvent& e) override;
    // The handler of the pane's key event: answers whether it took the key.
    bool onKey(const KeyEvent& e, Pane* pane);

    // Fires `closed` with the flag, then destroys (and deletes) the wheel at the next tick.
    void Close(bool cancelled);
    bool IsClosing() const { return mClosing; }
    // Whether closing deletes the wheel (the default); an owner that holds the wheel
    // itself turns it off, and closing then only destroys it.
    void SetDeletesItselfOnClose(bool deletes) { mDeletesItself = deletes; }

    // State, as drawn.
    int Angle() const { return mAngle; }
    int TargetAngle() const { return mTarget; }
    int AngleStep() const { return mStep; }
    bool IsTurning() const { return mTimerRunning; }
    Point Centre() const { return Point(mCx, mCy); }
    const Kord& Key() const { return mKey; }
    bool FlatsPreferred() const { return mFlats; }
    int OpenCell() const { return mOpenCell; }
    int SelectedEntry() const { return mEntry; }
    int Ring() const { return mRing; }
    const GraphicsPath& CellPath(int c) const { return mCells[static_cast<std::size_t>(c)]; }
    // The alternatives of the open cell (as many as its list has).
    int AlternativeCount() const;
    const GraphicsPath& AlternativePath(int j) const { return mAlternatives[static_cast<std::size_t>(j)]; }
    const GraphicsPath& PositionSegment() const { return mPositionSegment; }
    const GraphicsPath& BassSegment() const { return mBassSegment; }
    // Whether a root in a ring is written with flats, by the key and the preference.
    bool UsesFlats(int root, int ring) const;

    Event2<ChordSelector*, bool, void> changed;
    Event2<ChordSelector*, bool, void> closed;
    // The chosen chord; C major, no bass, position 1 at first. The opener reads it.
    Kord chord;
    // −1: placed at the rectangle given to Create; any other value: over the parent,
    // centred at anchor. Openers store the index or tick of the chord they edit here.
    int ownerIndex = -1;
    Point anchor;

private:
    // The chord is a regular chord with a root and a type.
    bool chordIsValid() const;
    // The plain triad of the wheel's ring: 0 (major) or 36 (minor).
    int ringTriad() const { return mRing == 0 ? kMinorType : kMajorType; }
    // The number of entries in a cell's list of a ring.
    static int entryCount(int ring, int cell);
    void buildShapes();
    void buildAlternatives(int ring, int cell);
    void startRotation();
    void rotationTick();
    void onParameter(EQelPars id);
    void finishClose();
    // Shows the chord, repaints and fires changed(true).
    void applyChord(const Kord& k);

    // Input.
    bool onTypeCells(Point p);
    bool onCentreButtons(Point p);
    bool typeKey(int type);
    bool arrowKey(int key, bool repeat);
    bool stepKey(int direction, unsigned modifiers);

    // Drawing.
    void drawPositions(GraphicsContext& gc);
    void drawTypeCells(GraphicsContext& gc);
    void drawCaps(GraphicsContext& gc);
    void drawLabel(GraphicsContext& gc, const Rect& box, const char* text, Font* font, const Color& color);

    IQel* mEngine = nullptr;
    GuitarUI::Knobs* mKnobs = nullptr;
    Kord mKey;
    int mCx = 0;
    int mCy = 0;
    Ref<Delegate> mRotation;
    bool mTimerRunning = false;
    int mAngle = 0;
    int mTarget = 0;
    int mStep = 0;
    Ref<Delegate1<EQelPars>> mParameterListener;
    Ref<Delegate2<const KeyEvent&, Pane*, bool>> mKeyHandler;
    int mOpenCell = -1;
    int mEntry = 0;
    int mRing = 1;
    // The ring the alternative paths were built for.
    int mAlternativesRing = -1;
    std::array<GraphicsPath, kCells> mCells;
    std::array<GraphicsPath, kMaxAlternatives> mAlternatives;
    GraphicsPath mPositionSegment;
    GraphicsPath mBassSegment;
    Ref<Font> mRegular;
    Ref<Font> mBold;
    bool mFlats = false;
    bool mClosing = false;
    bool mDeletesItself = true;
};

} // namespace Zorvanta
