// The wheel's state: its tables, placement, the chord and how its notes are spelled, the
// key and the rotation, the engine link and closing. Input is in ChordSelectorInput.cpp,
// drawing in ChordSelectorDraw.cpp.
#include "editor/ChordSelector.h"

#include "guitar/EditorKnobs.h"
#include "plugin/IQel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Zorvanta {

// Indexed by ring, cell and entry. The first entry is the cell's own chord type and the rest are
// its alternatives. A 0 ends the list, so 0 cannot be a listed type. Types such as 68 stand in
// both rings.
const int chordMenu[2][8][7] = {
    // Ring 0: minor chords.
    {{68}, {37}, {39, 41, 53}, {42}, {46, 44}, {58, 69, 59, 60}, {65}, {66}},
    // Ring 1: major chords.
    {{68}, {1, 12}, {2, 3, 4, 14, 15, 6}, {7, 8, 9, 22}, {13, 11, 16}, {58, 69, 59, 60}, {65}, {66}},
};

// Indexed by chord type. An alternative has only its own suffix: type 2 reads "7" and type 3, from
// the same cell, just "b5".
const char* const gChordTable[71] = {
    "", "6", "7", "b5", "#5", "", "13", "maj7", "b5", "#5", // 0-9
    "", "add9", "9", "9", "b9", "#9", "b5", "", "", "", // 10-19
    "", "", "9", "", "", "", "", "", "", "", // 20-29
    "", "", "", "", "", "", "", "6", "", "7", // 30-39
    "", "b5", "maj7", "", "add9", "", "9", "", "", "", // 40-49
    "", "", "", "11", "", "", "", "", "sus", "7", // 50-59
    "9", "", "", "", "", "dim", "aug", "", "5", "2", // 60-69
    "", // 70
};

const char* const posname[5] = {"", "I", "II", "III", "IV"};

const Color frameColor(0, 0, 0);
const Color buttonColor(255, 255, 255);
const Color selectedButtonColor(0, 0, 0);

namespace {

// Alternatives are placed in steps of 7.5° and kept between these angles.
constexpr float kAlternativeStep = 7.5f;
// Both limits lie 49.875° from the vertical at 90°. The 99.75° between them has room for the 75°
// that the longest list needs, five alternatives of 15° each.
constexpr float kAlternativeHighest = 139.875f;
constexpr float kAlternativeLowest = 40.125f;

// The circle-of-fifths place of a root: 7r for a major chord, 7(r + 3) for a minor one
// (the place of its relative major).
int PlaceOf(int root, bool minor) { return ChordSelector::Mod12(7 * (minor ? root + 3 : root)); }

} // namespace

// --- Geometry -----------------------------------------------------------------------------

ChordSelector::WheelHit ChordSelector::HitWheel(double x, double y, int angle)
{
    // Takes x and y relative to the wheel's centre. Position and ring are filled in even for a
    // point off the wheel, so onWheel has to be tested first.
    WheelHit hit;
    const double d2 = x * x + y * y;
    hit.onWheel = d2 >= 1600 && d2 < 7745;
    const double t = std::atan2(y, x) / (2 * std::numbers::pi);
    const double rho = angle / 360.0;
    // The direction less the wheel's rotation, in turns, rounded below to the nearest twelfth. At
    // angle 0 the point (0, 50) gives u = 0.25 and 15 - 3 = 12, which is position 0; its squared
    // distance of 2500 puts it in ring 0.
    const double u = rho > t ? 1 - rho + t : t - rho;
    hit.position = Mod12(15 - static_cast<int>(std::floor(12 * u + 0.5)));
    hit.ring = d2 < 4097 ? 0 : 1;
    return hit;
}

// The inverse of PlaceOf: 7 * 7 is 49, or 1 modulo 12, so a second multiplication by 7 undoes the
// first. Adding 9 takes off the 3 semitones of the relative major: position 1 is 7 in ring 1 and 4
// in ring 0.
int ChordSelector::PitchClassAt(int position, int ring) { return Mod12(7 * position + (ring == 0 ? 9 : 0)); }

int ChordSelector::entryCount(int ring, int cell)
{
    int n = 0;
    while (n < 7 && chordMenu[ring][cell][n] != 0)
        ++n;
    return n;
}

int ChordSelector::AlternativeCount() const
{
    if (mOpenCell < 0)
        return 0;
    // The first entry is the cell itself, so a cell with a single type has no alternatives.
    return entryCount(mRing, mOpenCell) - 1;
}

void ChordSelector::buildShapes()
{
    // The paths hold absolute coordinates, so the centre must be final before this runs.
    const float cx = static_cast<float>(mCx);
    const float cy = static_cast<float>(mCy);
    for (int c = 0; c < kCells; ++c) {
        // Cells run downwards in angle, 15° each: cell 0 spans 150° to 135°, cell 1 135° to 120°.
        const float from = 150.0f - 15.0f * static_cast<float>(c);
        mCells[static_cast<std::size_t>(c)] = SectorPath(cx, cy, kWheelRadius, kCellRadius, from, from - 15.0f);
    }
    const RectF disc = RectF::AroundCentre(cx, cy, kDiscRadius);
    mPositionSegment.Reset();
    mPositionSegment.AddArc(disc, 30, 120);
    mPositionSegment.CloseFigure();
    mBassSegment.Reset();
    mBassSegment.AddArc(disc, -30, -120);
    mBassSegment.CloseFigure();
}

void ChordSelector::buildAlternatives(int ring, int cell)
{
    mAlternativesRing = ring;
    const int n = entryCount(ring, cell) - 1;
    // One alternative sits exactly over its cell and two are centred on it; longer lists run on
    // towards the lower angles.
    float start = static_cast<float>(20 - 2 * cell + (n >= 2 ? 1 : 0)) * kAlternativeStep;
    if (start > kAlternativeHighest)
        start = kAlternativeHighest;
    const float end = start - 15.0f * static_cast<float>(n);
    // Shifts the whole row back when its end goes too low. Cell 5 has three alternatives: start
    // 82.5° would end at 37.5°, so the start becomes 85.125°.
    if (end < kAlternativeLowest)
        start += kAlternativeLowest - end;
    for (int j = 0; j < kMaxAlternatives; ++j) {
        GraphicsPath& path = mAlternatives[static_cast<std::size_t>(j)];
        // Sectors beyond this cell's count are emptied, or those of the cell opened before would
        // remain.
        if (j >= n) {
            path.Reset();
            continue;
        }
        const float from = start - 15.0f * static_cast<float>(j);
        path = SectorPath(static_cast<float>(mCx), static_cast<float>(mCy), kCellRadius, kAlternativeRadius, from,
            from - 15.0f);
    }
}

// --- Lifetime -----------------------------------------------------------------------------

ChordSelector::ChordSelector() : chord(0, kMajorType, -1, 1, 0, 0), mKey(0, kMajorType, -1, 1, 0, 0)
{
    mRegular = Font::Create("Tahoma", 10.0f, Font::kRegular, Font::kPoints);
    mBold = Font::Create("Tahoma", 10.0f, Font::kBold, Font::kPoints);
}

ChordSelector::~ChordSelector()
{
    // Owners call Destroy first; one that did not still leaves no timer calling into a
    // deleted wheel and no listener in the engine.
    if (mTimerRunning && mRotation)
        StopPeriodic(mRotation.get());
    Disconnect();
}

void ChordSelector::Create(Pane* parent, const Rect& r)
{
    Rect bounds = r;
    if (ownerIndex == -1) {
        // With no owner index the wheel is centred across the given rectangle, 96 above its
        // bottom; otherwise it covers the parent and is centred on the anchor.
        mCx = r.width / 2;
        mCy = r.height - 96;
    } else {
        bounds = parent ? parent->Bounds() : r;
        mCx = anchor.x;
        mCy = anchor.y;
    }
    if (mCx <= 90)
        mCx = 91;
    else if (mCx > bounds.width - 91)
        mCx = bounds.width - 91;
    if (mCy <= 109)
        mCy = 110;
    // Checked last, so in a pane less than 198 high the bottom limit wins over the top one.
    if (mCy > bounds.height - 88)
        mCy = bounds.height - 88;

    Pane::Create(parent, bounds);
    buildShapes();
    // Forgetting the open cell and its ring makes SetChord rebuild the alternatives around the new
    // centre.
    mOpenCell = -1;
    mAlternativesRing = -1;
    SetChord(chord);
    mRotation = MemberDelegate(this, &ChordSelector::rotationTick);
    mKeyHandler = makeDelegate(this, &ChordSelector::onKey);
    mKeyEvent.Add(mKeyHandler);
    SetFocusable(true);
    SetFocus();
    Invalidate();
}

void ChordSelector::Destroy()
{
    // The timer is stopped while its delegate still exists, and only then is the delegate
    // released.
    if (mRotation) {
        if (mTimerRunning)
            StopPeriodic(mRotation.get());
        mTimerRunning = false;
        mRotation = nullptr;
    }
    mStep = 0;
    Disconnect();
    if (mKeyHandler) {
        mKeyEvent.Remove(mKeyHandler);
        mKeyHandler = nullptr;
    }
    Pane::Destroy();
}

void ChordSelector::Close(bool cancelled)
{
    if (mClosing)
        return;
    // Set before the callback, so a Close called from inside it returns at once and engine reports
    // are ignored from here on.
    mClosing = true;
    closed(this, cancelled);
    // The task holds the pane's liveness flag: an owner that destroyed and deleted the
    // wheel first leaves it nothing to do.
    DeferTask(this, &ChordSelector::finishClose);
}

void ChordSelector::finishClose()
{
    // Nothing may touch a member after the delete.
    Destroy();
    if (mDeletesItself)
        delete this;
}

// --- Chord and spelling -------------------------------------------------------------------

bool ChordSelector::chordIsValid() const
{
    return chord.isRegularKord() && chord.root() >= 0 && chord.type() >= 0;
}

bool ChordSelector::UsesFlats(int root, int ring) const
{
    const int c = PlaceOf(root, ring == 0);
    const int k = PlaceOf(mKey.root(), mKey.type() == kMinorType);
    // True when the chord is at most one step from the key on the circle: for a key at 0, places
    // 11, 0 and 1 give 0, 1 and 2. These neighbours, and the ambiguous place 6, follow the key's
    // sign, or mFlats if it has none.
    if ((c - k + 13) % 12 <= 2 || c == 6) {
        if (mKey.sign() != 0)
            return mKey.sign() < 0;
        return mFlats;
    }
    return c >= 7;
}

void ChordSelector::SetChord(const Kord& k)
{
    // An invalid chord is still stored, but the open cell, entry and ring stay as they were.
    chord = k;
    if (!chordIsValid())
        return;
    const int type = chord.type();
    int cell = mOpenCell;
    int entry = mEntry;
    int ring = mRing;
    if (type == kMajorType) {
        cell = -1;
        entry = 0;
        ring = 1;
    } else if (type == kMinorType) {
        cell = -1;
        entry = 0;
        ring = 0;
    } else {
        bool found = false;
        // The current ring is searched first, so a type listed in both rings does not make the
        // selection jump. A type found in neither leaves the cell, entry and ring unchanged.
        for (const int g : {mRing, 1 - mRing}) {
            for (int c = 0; c < kCells && !found; ++c) {
                for (int e = 0; e < 7 && chordMenu[g][c][e] != 0; ++e) {
                    if (chordMenu[g][c][e] == type) {
                        cell = c;
                        entry = e;
                        ring = g;
                        found = true;
                        break;
                    }
                }
            }
            if (found)
                break;
        }
    }
    // The alternatives are rebuilt for the ring too: the cells of the two rings have
    // different numbers of alternatives, which places them differently.
    if (cell >= 0 && (cell != mOpenCell || ring != mAlternativesRing))
        buildAlternatives(ring, cell);
    mOpenCell = cell;
    mEntry = entry;
    mRing = ring;

    // Only signs that are still 0 are filled in; a spelling that came with the chord is kept.
    const int sign = UsesFlats(chord.root(), mRing) ? -1 : 1;
    if (chord.sign() == 0)
        chord.setSign(sign);
    if (chord.bassSign() == 0)
        chord.setBassSign(sign);
}

// Unlike SetChord, which Create uses silently, this also repaints and notifies the listeners.
void ChordSelector::applyChord(const Kord& k)
{
    SetChord(k);
    Invalidate();
    changed(this, true);
}

// --- Key and rotation ---------------------------------------------------------------------

void ChordSelector::SetKey(const Kord& key, bool animate)
{
    // A key that is not a regular chord becomes root 0 major, and a type other than minor counts
    // as major.
    int root = 0;
    int type = kMajorType;
    if (key.isRegularKord()) {
        root = Mod12(key.root());
        type = key.type() == kMinorType ? kMinorType : kMajorType;
    }
    const int q = PlaceOf(root, type == kMinorType);
    int sign = 0;
    if (q >= 1 && q <= 5)
        sign = 1;
    else if (q == 6)
        sign = mFlats ? -1 : 1;
    else if (q >= 7)
        sign = -1;
    mKey = Kord(root, type, -1, 1, sign, 0);

    if (!animate || !mRotation) {
        mAngle = 30 * q;
        mTarget = mAngle;
        mStep = 0;
        Invalidate();
        return;
    }
    mTarget = 30 * q;
    // The forward distance; above 180 the wheel turns backwards instead. From 300 to 30 it is 90,
    // giving six steps of 15.
    const int d = (mTarget - mAngle + 360) % 360;
    if (d == 0) {
        // Already there: a turn still under way would otherwise go round once more.
        mStep = 0;
    } else if (d <= 180) {
        // The minimum of 2 matters because a small distance divided by 6 gives 0, which would end
        // the turn short of its target. A forward turn to 0 aims at 360, since the angle is
        // compared before it wraps.
        mStep = std::clamp(d / 6, 2, 30);
        if (mTarget == 0)
            mTarget = 360;
    } else {
        mStep = std::clamp((d - 360) / 6, -30, -2);
    }
    startRotation();
}

void ChordSelector::startRotation()
{
    // A new key during a turn only replaces the target and step; the running timer carries on with
    // them.
    if (mTimerRunning || !mRotation)
        return;
    mTimerRunning = true;
    StartPeriodic(mRotation.get(), kRotationMilliseconds);
}

void ChordSelector::rotationTick()
{
    if (mStep == 0) {
        mTimerRunning = false;
        StopPeriodic(mRotation.get());
        return;
    }
    mAngle += mStep;
    if (mStep > 0) {
        // Lands when this step reached or passed the target. From 7 to 90 the step is 13: the
        // seventh tick gives 98, which is set back to 90.
        if (mAngle >= mTarget && mAngle < mTarget + mStep) {
            mAngle = mTarget;
            mStep = 0;
        }
        mAngle %= 360;
    } else {
        if (mAngle <= mTarget && mTarget < mAngle - mStep) {
            mAngle = mTarget;
            mStep = 0;
        }
        mAngle = (mAngle + 360) % 360;
    }
    // Turns a target of 360 back into 0. The timer itself stops on the next tick.
    if (mStep == 0)
        mTarget = mAngle;
    Invalidate();
}

// --- Engine link --------------------------------------------------------------------------

void ChordSelector::Connect(IQel* engine, GuitarUI::Knobs* knobs)
{
    mKnobs = knobs;
    if (mKnobs) {
        // Read before SetKey, which needs it to choose the sign of a key at place 6.
        mFlats = mKnobs->Par(0) != 0;
        SetKey(Kord(static_cast<int>(mKnobs->Par(13)), static_cast<int>(mKnobs->Par(14)), -1, 1, 0, 0), false);
    }
    if (engine == mEngine)
        return;
    Disconnect();
    mEngine = engine;
    if (mEngine) {
        mParameterListener = MemberDelegate(this, &ChordSelector::onParameter);
        mEngine->AddParChangedDelegate(mParameterListener.get());
        mEngine->SetPar(static_cast<EQelPars>(kWheelOpenPar), 1);
    }
}

void ChordSelector::Disconnect()
{
    if (!mEngine)
        return;
    // mEngine is cleared first, so a report raised by the write below finds no engine in
    // onParameter and is ignored. The delegate is released only after its removal.
    IQel* engine = mEngine;
    mEngine = nullptr;
    engine->SetPar(static_cast<EQelPars>(kWheelOpenPar), 0);
    engine->RemoveParChangedDelegate(mParameterListener.get());
    mParameterListener = nullptr;
}

void ChordSelector::onParameter(EQelPars id)
{
    if (id != kChordReportPar || !mEngine || mClosing)
        return;
    auto par = [this](int p) { return mEngine->GetPar(static_cast<EQelPars>(p)); };
    // The root is parameter 34 and the type 33, so the first two arguments run against the
    // numbering.
    const Kord reported(par(34), par(33), par(35), par(36), par(37), par(38));
    if (par(kChordReportPar) & 2)
        return; // the editor's own choice coming back
    applyChord(reported);
}

} // namespace Zorvanta
