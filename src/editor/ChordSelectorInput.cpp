// The wheel's mouse and keyboard. Every operation that needs a chord does nothing without
// a valid one; the wheel positions and the letter keys always make one. Once the wheel
// is closing, input is ignored.
#include "editor/ChordSelector.h"

#include "editor/NoteNames.h"
#include "guitar/EditorKnobs.h"

#include <algorithm>

namespace Zorvanta {

namespace {

// The root view's positional key codes.
enum KeyCode : int {
    kVkA = 0,
    kVkS = 1,
    kVkD = 2,
    kVkF = 3,
    kVkG = 5,
    kVkC = 8,
    kVkB = 11,
    kVkE = 14,
    kVk6 = 22,
    kVk5 = 23,
    kVkEquals = 24,
    kVk9 = 25,
    kVk7 = 26,
    kVkMinus = 27,
    kVk8 = 28,
    kVkU = 32,
    kVkI = 34,
    kVkReturn = 36,
    kVkJ = 38,
    kVkM = 46,
    kVkEscape = 53,
    kVkPadMultiply = 67,
    kVkPadPlus = 69,
    kVkPadMinus = 78,
    // The four arrow codes must stay consecutive: onKey recognises an arrow by the range from
    // kVkLeft to kVkUp.
    kVkLeft = 123,
    kVkRight = 124,
    kVkDown = 125,
    kVkUp = 126,
};

// The pitch class of a letter key, -1 for any other key.
int LetterPitchClass(int key)
{
    switch (key) {
    case kVkC: return 0;
    case kVkD: return 2;
    case kVkE: return 4;
    case kVkF: return 5;
    case kVkG: return 7;
    case kVkA: return 9;
    case kVkB: return 11;
    default: return -1;
    }
}

// The types of the type keys on the major and the minor ring; -1 for other keys.
struct TypeKey {
    int key;
    int major;
    int minor;
};
// Keys 5, 6, 7 and 9 among others; key 7, for instance, gives type 2 on the major ring and 39 on
// the minor. Rows with equal types ignore the ring. A note letter from A to G would have no effect
// here, because onKey tests those first.
constexpr TypeKey kTypeKeys[] = {{kVkS, 58, 58}, {kVk5, 68, 68}, {kVk6, 1, 37}, {kVk7, 2, 39}, {kVk9, 13, 46},
    {kVkJ, 7, 42}, {kVkI, 65, 65}, {kVkU, 66, 66}};

} // namespace

// --- Mouse --------------------------------------------------------------------------------

void ChordSelector::HandleMouse(MouseEvent& e)
{
    if (mClosing)
        return;
    if (e.type != kMouseDown) {
        Pane::HandleMouse(e);
        return;
    }
    const Point p = e.position;
    // HitWheel wants coordinates relative to the centre with y upwards, hence the reversed
    // subtraction for y.
    const WheelHit hit = HitWheel(p.x - mCx, mCy - p.y, mAngle);
    const bool left = e.button == MouseButtons::Left;
    if (hit.onWheel && (left || e.button == MouseButtons::Right)) {
        const int pc = PitchClassAt(hit.position, hit.ring);
        const int triad = hit.ring == 0 ? kMinorType : 0;
        // The right button sets the song key instead of the chord: it is written to the knobs when
        // there are any, and the wheel turns to it.
        if (!left) {
            if (mKnobs) {
                mKnobs->SetPar(13, pc);
                mKnobs->SetPar(14, triad);
            }
            SetKey(Kord(pc, triad, -1, 1, 0, 0), true);
            return;
        }
        // A click on the chosen position keeps the chord's type and bass, where a click on another
        // position starts from a plain triad. In a double click on a new position, the first click
        // chooses the chord and the second finds it chosen and closes the wheel.
        if (chordIsValid() && chord.root() == pc && mRing == hit.ring) {
            if (e.clickCount > 1)
                Close(false);
            else
                changed(this, true);
            return;
        }
        applyChord(Kord(pc, triad, -1, 1, 0, 0));
        return;
    }
    if (onTypeCells(p) || onCentreButtons(p))
        return;
    if (left)
        Close(false);
    else
        Pane::HandleMouse(e);
}

bool ChordSelector::onTypeCells(Point p)
{
    const float x = static_cast<float>(p.x);
    const float y = static_cast<float>(p.y);
    int type = -1;
    for (int c = 0; c < kCells && type < 0; ++c) {
        if (!CellPath(c).IsVisible(x, y))
            continue;
        // Clicking the open cell while its main type is chosen switches that type off again, back
        // to the plain triad of the ring.
        type = (c == mOpenCell && mEntry == 0) ? ringTriad() : chordMenu[mRing][c][0];
    }
    for (int j = 0; type < 0 && j < AlternativeCount(); ++j) {
        if (!AlternativePath(j).IsVisible(x, y))
            continue;
        const int entry = j + 1;
        // Clicking the chosen alternative steps back to the cell's main type, not to the triad.
        type = entry == mEntry ? chordMenu[mRing][mOpenCell][0] : chordMenu[mRing][mOpenCell][entry];
    }
    if (type < 0)
        return false;
    // The click did land on a cell, so it counts as taken even without a chord; answering false
    // would let HandleMouse close the wheel.
    if (!chordIsValid())
        return true;
    Kord k = chord;
    // A type chosen from the cells drops the bass, just as choosing a bass below resets the type
    // to the triad.
    k.setBass(-1);
    k.setType(type);
    applyChord(k);
    return true;
}

bool ChordSelector::onCentreButtons(Point p)
{
    const float x = static_cast<float>(p.x);
    const float y = static_cast<float>(p.y);
    const bool onPosition = mPositionSegment.IsVisible(x, y);
    if (!onPosition && !mBassSegment.IsVisible(x, y))
        return false;
    if (!chordIsValid())
        return true;
    MenuItemListImpl items;
    const Rect at = BoundingRect(onPosition ? mPositionSegment : mBassSegment);
    const bool flats = chord.sign() < 0 || (chord.sign() == 0 && mFlats);
    if (onPosition) {
        // Ids start at 1 because a result below 1 is treated as no choice. Bass ids are the bass
        // plus 2: id 1 stands for no bass (−1) and id 13 for bass 11.
        for (int id = 1; id <= 4; ++id)
            items.Add(MenuItem(posname[id], id)).SetChecked(chord.position() == id);
    } else {
        for (int id = 1; id <= 13; ++id)
            items.Add(MenuItem(bassname(id - 2, flats), id)).SetChecked(chord.bass() == id - 2);
    }
    // The menu may run a loop of its own: the wheel must still be there, and open, after it.
    const Ref<AliveFlag> alive = AliveToken();
    const int id = ShowMenuReturnId(items, at);
    // The alive test must come first, since the tests after it read members of the wheel. The
    // chord is checked again because it may have changed while the menu was up.
    if (!alive || !alive->IsAlive() || mClosing || id < 1 || !chordIsValid())
        return true;
    Kord k = chord;
    if (onPosition) {
        // A new position leaves the ring, cell and entry as they are, so the chord is stored
        // directly instead of going through applyChord.
        k.setPosition(id);
        chord = k;
        Invalidate();
        changed(this, true);
        return true;
    }
    k.setBass(id - 2);
    k.setBassSign(flats ? -1 : 1);
    k.setType(ringTriad());
    applyChord(k);
    return true;
}

// --- Keyboard -----------------------------------------------------------------------------

bool ChordSelector::onKey(const KeyEvent& e, Pane*)
{
    const bool arrow = e.key >= kVkLeft && e.key <= kVkUp;
    // Held keys repeat for the arrows alone; a repeat of another key is left to the caller.
    if (e.type != kKeyDown && !(e.type == kKeyRepeat && arrow))
        return false;
    if (mClosing)
        return true; // keys meant for the wheel stay with it until it is gone
    if (arrow)
        return arrowKey(e.key, e.type == kKeyRepeat);

    if (const int letter = LetterPitchClass(e.key); letter >= 0) {
        int root = letter;
        int sign = 0;
        // Shift raises the letter and Command lowers it, except where the neighbour is a natural:
        // Shift leaves E and B alone, Command leaves C and F. Command with D gives root 1 with
        // sign −1. The exceptions also keep the root within 0 to 11.
        if ((e.modifiers & kModShift) && letter != 4 && letter != 11) {
            root = letter + 1;
            sign = 1;
        } else if ((e.modifiers & kModCommand) && letter != 0 && letter != 5) {
            root = Mod12(letter - 1);
            sign = -1;
        }
        applyChord(Kord(root, 0, -1, 1, sign, 0));
        return true;
    }
    for (const TypeKey& t : kTypeKeys) {
        if (t.key == e.key)
            return typeKey(mRing == 0 ? t.minor : t.major);
    }
    switch (e.key) {
    case kVkM: {
        const bool valid = chordIsValid();
        // Toggles between the two triads on the same root: a chord on the inner ring becomes
        // major, one on the outer ring minor. Without a valid chord the result is minor on root 0.
        const int type = (valid && mRing == 0) ? 0 : kMinorType;
        applyChord(Kord(valid ? chord.root() : 0, type, -1, 1, 0, 0));
        return true;
    }
    case kVkEquals:
    case kVkPadPlus:
        return stepKey(1, e.modifiers);
    case kVkMinus:
    case kVkPadMinus:
        return stepKey(-1, e.modifiers);
    case kVk8:
    case kVkPadMultiply:
        // Changes the spelling, not the pitch; a sign of 0 stays 0. The flag passed to changed is
        // false here, unlike in applyChord.
        chord.setSign(-chord.sign());
        chord.setBassSign(-chord.bassSign());
        Invalidate();
        changed(this, false);
        return true;
    case kVkReturn:
        Close(false);
        return true;
    case kVkEscape:
        Close(true);
        return true;
    default:
        return false;
    }
}

bool ChordSelector::typeKey(int type)
{
    const bool valid = chordIsValid();
    // Pressing the key of the current type again returns to the triad: type 2 on the outer ring
    // goes back to 0. Root and sign are kept, while the bass is dropped and the position returns
    // to 1.
    if (valid && chord.type() == type)
        type = ringTriad();
    applyChord(Kord(valid ? chord.root() : 0, type, -1, 1, valid ? chord.sign() : 0, 0));
    return true;
}

bool ChordSelector::stepKey(int direction, unsigned modifiers)
{
    if (!chordIsValid())
        return false;
    Kord k = chord;
    // Command moves the neck position and stops at 1 and 4; otherwise the root moves a semitone
    // and wraps, so 11 + 1 gives 0.
    if (modifiers & kModCommand)
        k.setPosition(std::clamp(k.position() + direction, 1, 4));
    else
        k.setRoot(Mod12(k.root() + direction));
    k.setBassSign(0);
    applyChord(k);
    return true;
}

bool ChordSelector::arrowKey(int key, bool repeat)
{
    if (!chordIsValid())
        return false;
    const bool sideways = key == kVkLeft || key == kVkRight;
    const int s = key == kVkRight ? 1 : -1;
    int root = chord.root();
    int type = -1; // no move
    if (sideways) {
        if (mOpenCell < 0) {
            // With no cell open, left and right walk the circle of fifths, which is 7 semitones a
            // step: from root 0, right gives 7 and left gives −7, wrapped to 5.
            root = Mod12(root + 7 * s);
            type = chord.type();
        } else if (mEntry >= 1) {
            // Sideways moves stop at the ends, both among the alternatives here and among the main
            // cells below.
            if (mEntry + s >= 1 && mEntry + s <= AlternativeCount())
                type = chordMenu[mRing][mOpenCell][mEntry + s];
        } else if (mOpenCell + s >= 0 && mOpenCell + s < kCells) {
            type = chordMenu[mRing][mOpenCell + s][0];
        }
    } else {
        // Up climbs from the triad to the first cell, then to its first alternative; down goes
        // from an alternative to the main type, then to the triad.
        const bool up = key == kVkUp;
        if (mOpenCell < 0) {
            if (up)
                type = chordMenu[mRing][0][0];
        } else if (mEntry == 0) {
            if (!up)
                type = ringTriad();
            else if (AlternativeCount() > 0)
                type = chordMenu[mRing][mOpenCell][1];
        } else if (!up) {
            type = chordMenu[mRing][mOpenCell][0];
        }
    }
    // Nowhere to go: a fresh press still fires changed for the unaltered chord, but a held key
    // does not fire it over and over.
    if (type < 0) {
        if (!repeat)
            changed(this, true);
        return true;
    }
    int sign = chord.sign();
    // A sideways move that lands on a plain triad drops the explicit sign.
    if (sideways && (type == 0 || type == kMinorType))
        sign = 0;
    applyChord(Kord(root, type, -1, chord.position(), sign, 0));
    return true;
}

} // namespace Zorvanta
