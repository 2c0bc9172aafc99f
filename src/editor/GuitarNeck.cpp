/*
 * Shows sounding notes, chord fingers and the capo over a neck picture, and turns the mouse into
 * auditions or chord edits. Engine events set a state code in a grid of cells, a timer moves fresh
 * strokes to their second frame, and DrawSelf paints what the grid holds. Mouse positions go
 * through the geometry functions to a fret and string, then into the finger array, from which
 * auditions reach the engine and the keyboard. Construct sizes these arrays and must come before
 * Create.
 */
#include "editor/GuitarNeck.h"

#include "base/Assert.h"
#include "editor/Keyboard.h"
#include "editor/NoteNames.h"
#include "ui/GraphicsContext.h"
#include "ui/Tools.h"

#include <algorithm>

namespace Zorvanta {

namespace {

constexpr EQelPars kCapoPar = static_cast<EQelPars>(14);
constexpr EQelPars kBaritonePar = static_cast<EQelPars>(111);
constexpr const char* kDefaultFinger = "finger.png";
constexpr const char* kDefaultCapo = "capo.png";
// The frame a missing finger image is drawn in.
constexpr Size kCodeFrame {22, 14};

// Display kinds 0..4 and the note-state code each shows.
constexpr int8_t kCodeOfKind[5] = {0, 1, 5, 9, 3};
constexpr int kEditFingerCode = 3;

// Kinds 0 to 4 index kCodeOfKind. The value -1 travels as byte 255 and is recovered by the signed
// cast in displayEvent; 10 and 11 go to the keyboard and are ignored by the neck.
enum Kind : int { kKindAllOff = -1, kKindReleased = 0, kKindSounding = 1, kKindKeyUp = 10, kKindKeyDown = 11 };

// The bytes of an event, each taken modulo 256 as the event stores it.
SPlaybackEvent MakeEvent(int kind, int a, int b, int c)
{
    return SPlaybackEvent {static_cast<uint8_t>(kind), static_cast<uint8_t>(a), static_cast<uint8_t>(b),
        static_cast<uint8_t>(c)};
}

} // namespace

// The counts are settled before the arrays are read, so ten strings copy eight heights, and a
// missing array copies nothing. A belowNut of 4 gives lowest = -4.
NeckGeometry::NeckGeometry(int f, int s, const int* x, const int* first, const int* last, int belowNut)
    : frets(std::max(f, 0)), strings(std::clamp(s, 0, kMaxStrings)), lowest(-std::max(belowNut, 0))
{
    if (!x)
        frets = 0;
    if (!first || !last)
        strings = 0;
    fretX.assign(x, x + frets);
    yFirst.assign(first, first + strings);
    yLast.assign(last, last + strings);
}

// Relies on fretX rising from left to right. With lines at 10, 30 and 45, x = 10 gives 0, 11 and
// 30 give 1, 45 gives 2 and 46 gives 3, which is one past the last valid index, so callers compare
// the result with F.
int fretFromX(const NeckGeometry& g, int x)
{
    if (g.frets <= 0 || x <= g.fretX.front())
        return 0;
    if (x > g.fretX.back())
        return g.frets;
    // The first line at or right of x closes the fret.
    return static_cast<int>(std::lower_bound(g.fretX.begin(), g.fretX.end(), x) - g.fretX.begin());
}

// Needs heights that grow with the string number. A point beyond the outer strings goes to the
// nearest of them, so a click above or below the neck still finds a string.
int stringFromPos(const NeckGeometry& g, int x, int y)
{
    const int D = g.Spread();
    const int t = g.frets > 0 ? x - g.fretX.front() : 0;
    for (int s = 1; s < g.strings; ++s) {
        const auto a = static_cast<size_t>(s - 1);
        const auto b = static_cast<size_t>(s);
        // This is twice the midpoint, compared with 2 * y so that no half is lost. Heights 10 and
        // 20 at the first line and 8 and 24 at the last give, halfway along, 30 + (-2 + 4) / 2 =
        // 31: y = 15 is string 0, y = 16 string 1.
        int mid = g.yFirst[a] + g.yFirst[b];
        if (D != 0)
            mid += ((g.yLast[a] - g.yFirst[a]) + (g.yLast[b] - g.yFirst[b])) * t / D;
        if (2 * y <= mid)
            return s - 1;
    }
    return g.strings - 1;
}

// Centres the frame between two fret lines, or sets it left of the first line for the nut. With
// lines at 100 and 160 and a frame 20 wide, fret 1 gives x = (160 + 100 - 20) / 2 = 120 and fret 0
// gives 80.
Rect getFingerShape(const NeckGeometry& g, int fret, int string, Size frame)
{
    const int f = std::max(fret, 0);
    if (f >= g.frets || string < 0 || string >= g.strings)
        return Rect();
    const auto fi = static_cast<size_t>(f);
    const auto si = static_cast<size_t>(string);
    int x = f > 0 ? (g.fretX[fi] + g.fretX[fi - 1] - frame.width) / 2 : g.fretX[0] - frame.width;
    x = std::max(x, 0);
    const int D = g.Spread();
    int y = g.yFirst[si];
    if (D != 0)
        y += (g.fretX[fi] - g.fretX[0]) * (g.yLast[si] - g.yFirst[si]) / D;
    return Rect(x, y - frame.height / 2, frame.width, frame.height);
}

// An x of -capoWidth puts the image just left of the pane. A negative c ends there too, as does
// any c on a neck without frets.
Point getCapoPos(const NeckGeometry& g, int c, int capoWidth)
{
    if (g.frets <= 0)
        return Point(-capoWidth, 0);
    if (c == 0)
        return Point(g.fretX[0] - capoWidth - 5, 0);
    if (c >= 1 && c < g.frets) {
        const auto ci = static_cast<size_t>(c);
        return Point((g.fretX[ci] + g.fretX[ci - 1] - capoWidth) / 2, 0);
    }
    return Point(-capoWidth, 0);
}

GuitarNeck::GuitarNeck() : GuitarNeck(nullptr) {}

GuitarNeck::GuitarNeck(const char* fingerImage)
{
    // Both delegates are registered by address, in Create and Connect, so the object must not move
    // while they are registered.
    mPulse.mObject = this;
    mPulse.mMethod = &GuitarNeck::onTimer;
    mParChanged.mObject = this;
    mParChanged.mMethod = &GuitarNeck::OnQelPar;
    mCapoImage = CreateBitmap(kDefaultCapo);
    LoadFingerImage(fingerImage);
}

GuitarNeck::~GuitarNeck() { Disconnect(); }

// Tries the named image, then the default, and works without either. A frame is a third of the
// image each way: 66 by 42 gives 22 by 14.
void GuitarNeck::LoadFingerImage(const char* name)
{
    if (name && *name)
        mFingerImage = CreateBitmap(name);
    if (!mFingerImage)
        mFingerImage = CreateBitmap(kDefaultFinger);
    mFrame = mFingerImage ? Size(mFingerImage->Width() / 3, mFingerImage->Height() / 3) : kCodeFrame;
}

// The geometry comes first because the array sizes use its clamped counts: 22 frets, lowest -4 and
// 6 strings make 26 * 6 = 156 cells. Fingers start at -1, since 0 is a real fret.
void GuitarNeck::Construct(int frets, int strings, const int* fretX, const int* yFirst, const int* yLast, int belowNut)
{
    mGeometry = NeckGeometry(frets, strings, fretX, yFirst, yLast, belowNut);
    const int S = mGeometry.strings;
    mNotes.assign(static_cast<size_t>((mGeometry.frets - mGeometry.lowest) * S), 0);
    mFingers.assign(static_cast<size_t>(S), -1);
    mAuditionKeys.assign(static_cast<size_t>(S), -1);
    mSounding.assign(static_cast<size_t>(S), 0);
    mConstructed = true;
}

void GuitarNeck::Construct(
    int frets, int strings, const int* fretX, const int* yFirst, const int* yLast, int, int belowNut)
{
    Construct(frets, strings, fretX, yFirst, yLast, belowNut);
}

void GuitarNeck::Create(Pane* parent, const Rect& r)
{
    ZV_ASSERT(mConstructed);
    Pane::Create(parent, r);
    std::fill(mNotes.begin(), mNotes.end(), int8_t {0});
    if (mQel)
        ReadCapo(false);
    StartPeriodic(&mPulse, kPulseMs);
    mPulsing = true;
}

// The timer holds the address of mPulse, so it is stopped before the base takes the pane down.
void GuitarNeck::BeforeDestroy()
{
    if (mPulsing) {
        StopPeriodic(&mPulse);
        mPulsing = false;
    }
    Pane::BeforeDestroy();
}

// The old engine lets go of mParChanged before the new one gets it, and the same engine is not
// registered twice. The keyboard is replaced in either case.
void GuitarNeck::Connect(IQel* qel, Keyboard* keyboard)
{
    if (qel != mQel) {
        if (mQel)
            mQel->RemoveParChangedDelegate(&mParChanged);
        mQel = qel;
        if (mQel) {
            mQel->AddParChangedDelegate(&mParChanged);
            ReadCapo(true);
        }
    }
    mKeyboard = keyboard;
}

void GuitarNeck::Disconnect()
{
    if (mQel)
        mQel->RemoveParChangedDelegate(&mParChanged);
    mQel = nullptr;
    mKeyboard = nullptr;
}

void GuitarNeck::ReadCapo(bool repaint)
{
    const int capo = mQel->GetPar(kCapoPar);
    if (capo == mCapo)
        return;
    mCapo = capo;
    if (repaint && mCapoShown)
        Invalidate();
}

// This parameter shifts events by one string, so the release of a note already shown would reach
// another cell and leave the old one lit; hence the clean grid. The capo parameter is not followed
// here but comes in through SetCapo.
void GuitarNeck::OnQelPar(EQelPars p)
{
    if (p == kBaritonePar)
        TurnOffAllNotes();
}

// Changes the picture alone; handle_mouse writes the engine's parameter. The fret needs no range
// check, because getCapoPos puts unusable values off the pane.
void GuitarNeck::SetCapo(int fret)
{
    if (fret == mCapo)
        return;
    mCapo = fret;
    if (mCapoShown)
        Invalidate();
}

void GuitarNeck::SetCapoEnabled(bool shown, bool settable)
{
    mCapoSettable = settable;
    if (shown == mCapoShown)
        return;
    mCapoShown = shown;
    Invalidate();
}

void GuitarNeck::SetCapoImage(const char* name)
{
    if (Ref<Bitmap> image = CreateBitmap(name))
        mCapoImage = image;
    Invalidate();
}

void GuitarNeck::SetEditMode(bool on)
{
    if (on == mEditMode)
        return;
    mEditMode = on;
    Invalidate();
}

bool GuitarNeck::InRange(int fret, int string) const
{
    return fret >= mGeometry.lowest && fret < mGeometry.frets && string >= 0 && string < mGeometry.strings;
}

// Rows are frets counted from the lowest one: with lowest -4 and 6 strings, fret 2 on string 3 is
// (2 + 4) * 6 + 3 = 39. Nothing is checked here, so callers test InRange or loop within the
// limits.
int8_t& GuitarNeck::Cell(int fret, int string)
{
    return mNotes[static_cast<size_t>((fret - mGeometry.lowest) * mGeometry.strings + string)];
}

int GuitarNeck::NoteCode(int fret, int string) const
{
    if (!InRange(fret, string))
        return 0;
    return mNotes[static_cast<size_t>((fret - mGeometry.lowest) * mGeometry.strings + string)];
}

int GuitarNeck::Finger(int string) const
{
    return string >= 0 && string < mGeometry.strings ? mFingers[static_cast<size_t>(string)] : -1;
}

void GuitarNeck::InvalidateFinger(int fret, int string)
{
    const Rect r = getFingerShape(mGeometry, fret, string, mFrame);
    if (!r.IsEmpty())
        Invalidate(r);
}

void GuitarNeck::OnEvent(SPlaybackEvent e) { displayEvent(e); }

// The bytes are read as signed, so frets below the nut come through. Kind 0 stores code 0, which
// clears the cell; a position off the neck is dropped before Cell can index with it.
void GuitarNeck::displayEvent(SPlaybackEvent e)
{
    const int kind = static_cast<int8_t>(e.kind);
    int string = static_cast<int8_t>(e.key);
    const int fret = static_cast<int8_t>(e.fret);
    if (!mEditMode && mQel && mQel->GetPar(kBaritonePar) != 0)
        ++string;
    if (kind == kKindAllOff) {
        TurnOffAllNotes();
        return;
    }
    if (kind == kKindKeyUp || kind == kKindKeyDown)
        return;
    if (kind < 0 || kind >= 5 || !InRange(fret, string))
        return;
    Cell(fret, string) = kCodeOfKind[kind];
    InvalidateFinger(fret, string);
}

// Codes 1, 5 and 9 leave remainder 1 and become 2, 6 and 10, one column to the right in the same
// row, where they rest. The timer is not restarted by a stroke, so a first frame may last less
// than a full period.
void GuitarNeck::onTimer()
{
    for (int fret = mGeometry.lowest; fret < mGeometry.frets; ++fret) {
        for (int s = 0; s < mGeometry.strings; ++s) {
            int8_t& code = Cell(fret, s);
            if (code % 4 == 1) {
                ++code;
                InvalidateFinger(fret, s);
            }
        }
    }
}

void GuitarNeck::TurnOffAllNotes()
{
    std::fill(mNotes.begin(), mNotes.end(), int8_t {0});
    Invalidate();
}

int GuitarNeck::EngineString(int string)
{
    if (!mEditMode && mQel && mQel->GetPar(kBaritonePar) != 0)
        return string - 1;
    return string;
}

// The finger must already be in mFingers, where the fret is read. The key the engine returns is
// kept so that stopAudition can lift the same key on the keyboard.
void GuitarNeck::startAudition(int s)
{
    const auto si = static_cast<size_t>(s);
    const int e = EngineString(s);
    if (!mQel || e < 0)
        return;
    const int fret = mFingers[si];
    const int key = mQel->AuditionNeck(MakeEvent(kKindSounding, e, fret, kAuditionVelocity));
    mAuditionKeys[si] = key;
    mSounding[si] = 1;
    if (mKeyboard)
        mKeyboard->OnEvent(MakeEvent(kKindKeyDown, key, 1, kAuditionVelocity));
}

// The release carries the fret still held in mFingers, so callers run this before they change or
// clear the finger.
void GuitarNeck::stopAudition(int s)
{
    const auto si = static_cast<size_t>(s);
    // Only a string that sounds is released: nothing stops what never started.
    if (!mSounding[si])
        return;
    mSounding[si] = 0;
    const int e = EngineString(s);
    if (!mQel || e < 0)
        return;
    mQel->AuditionNeck(MakeEvent(kKindReleased, e, mFingers[si], 0));
    if (mKeyboard)
        mKeyboard->OnEvent(MakeEvent(kKindKeyUp, mAuditionKeys[si], 0, kAuditionVelocity));
}

// Silences the old fret before the new one replaces it, and repaints both places. A fret past the
// neck lands on F - 1.
void GuitarNeck::noteOn(int s, int fret, bool audition)
{
    if (s < 0 || s >= mGeometry.strings)
        return;
    const auto si = static_cast<size_t>(s);
    if (mFingers[si] != -1) {
        InvalidateFinger(mFingers[si], s);
        stopAudition(s);
    }
    mFingers[si] = static_cast<int8_t>(std::min(fret, mGeometry.frets - 1));
    InvalidateFinger(mFingers[si], s);
    if (audition)
        startAudition(s);
}

void GuitarNeck::noteOff(int s)
{
    if (s < 0 || s >= mGeometry.strings || mFingers[static_cast<size_t>(s)] == -1)
        return;
    InvalidateFinger(mFingers[static_cast<size_t>(s)], s);
    stopAudition(s);
    mFingers[static_cast<size_t>(s)] = -1;
}

// Strings are stopped before the finger moves, so the releases carry the old frets. With all set
// the whole chord is struck again; otherwise string s sounds alone and the other fingers stay in
// place, silent.
void GuitarNeck::chordNoteOn(int s, int fret, bool all)
{
    if (s < 0 || s >= mGeometry.strings)
        return;
    auditionAction();
    const auto si = static_cast<size_t>(s);
    if (mFingers[si] != -1)
        InvalidateFinger(mFingers[si], s);
    mFingers[si] = static_cast<int8_t>(std::min(fret, mGeometry.frets - 1));
    InvalidateFinger(mFingers[si], s);
    for (int i = 0; i < mGeometry.strings; ++i) {
        if (mFingers[static_cast<size_t>(i)] != -1 && (all || i == s))
            startAudition(i);
    }
}

void GuitarNeck::chordNoteOff(int s)
{
    if (s < 0 || s >= mGeometry.strings)
        return;
    stopAudition(s);
    if (mFingers[static_cast<size_t>(s)] != -1)
        InvalidateFinger(mFingers[static_cast<size_t>(s)], s);
    mFingers[static_cast<size_t>(s)] = -1;
}

void GuitarNeck::auditionAction()
{
    for (int s = 0; s < mGeometry.strings; ++s) {
        if (mFingers[static_cast<size_t>(s)] != -1)
            stopAudition(s);
    }
}

// Finger reports -1 for a string the neck lacks, so a smaller neck still yields six entries.
void GuitarNeck::FireFingering()
{
    Fingering shape;
    for (int s = 0; s < kFingeringStrings; ++s)
        shape[static_cast<size_t>(s)] = static_cast<int8_t>(Finger(s));
    fingeringChanged(shape);
}

void GuitarNeck::HandleMouse(MouseEvent& e)
{
    if (mEditMode)
        handle_mouse_on_edit(e);
    else
        handle_mouse(e);
    Pane::HandleMouse(e);
}

// A drag leaves the strings it has crossed sounding until the left button comes up and lifts them
// together. While it stays on one string, a new stroke needs a new fret.
void GuitarNeck::handle_mouse(MouseEvent& e)
{
    const int F = mGeometry.frets;
    const int fret = fretFromX(mGeometry, e.position.x);
    const int s = stringFromPos(mGeometry, e.position.x, e.position.y);
    const bool onString = s >= 0 && s < mGeometry.strings;
    if (e.type == kMouseDown && e.button == MouseButtons::Left) {
        if (fret < F && onString)
            noteOn(s, fret, true);
        mLastString = s;
    } else if (e.type == kMouseDrag && (e.buttons & kLeftButtonMask)) {
        if (fret < F && onString) {
            if (!(s == mLastString && fret == Finger(s)))
                noteOn(s, fret, true);
            mLastString = s;
        }
    } else if (e.type == kMouseUp && e.button == MouseButtons::Left) {
        for (int i = 0; i < mGeometry.strings; ++i)
            noteOff(i);
    } else if (e.type == kMouseDown && e.button == MouseButtons::Right && mCapoShown && mCapoSettable && F > 0) {
        const int c = std::min(fret, F - 1);
        SetCapo(c);
        if (mQel) {
            mQel->SetParCapture(kCapoPar, true);
            mQel->SetPar(kCapoPar, c);
            mQel->SetParCapture(kCapoPar, false);
            // Read back so that the capo stands where the engine's value is, should it differ from
            // the one asked for.
            SetCapo(mQel->GetPar(kCapoPar));
        }
    }
}

// The left button edits silently and reports the shape; the right button plays fingers already set
// without moving them. Letting go ends the sound but keeps the fingers, unlike handle_mouse.
void GuitarNeck::handle_mouse_on_edit(MouseEvent& e)
{
    const int F = mGeometry.frets;
    const int fret = fretFromX(mGeometry, e.position.x);
    const int s = stringFromPos(mGeometry, e.position.x, e.position.y);
    const bool onString = s >= 0 && s < mGeometry.strings;
    // Tested before mLastString is updated, so a right drag strikes a string on entering it and
    // not at each movement.
    const bool rightDrag = e.type == kMouseDrag && (e.buttons & kRightButtonMask) && s != mLastString;
    if (e.type == kMouseDown && e.button == MouseButtons::Left) {
        mEditDrag = false;
        if (fret < F && onString) {
            if (Finger(s) == fret) {
                noteOff(s);
                // Blocks the rest of this drag, whose next movement would otherwise put the
                // removed finger back.
                mEditDrag = true;
            } else {
                noteOn(s, fret, false);
            }
            FireFingering();
            mLastString = s;
        }
    } else if (e.type == kMouseDrag && (e.buttons & kLeftButtonMask)) {
        if (!mEditDrag && fret < F && onString && !(s == mLastString && fret == Finger(s))) {
            noteOn(s, fret, false);
            mLastString = s;
            FireFingering();
        }
    } else if ((e.type == kMouseDown && e.button == MouseButtons::Right) || rightDrag) {
        if (onString && Finger(s) != -1) {
            stringAuditioned(static_cast<int8_t>(fret));
            noteOn(s, Finger(s), true);
        }
        mLastString = s;
    } else if (e.type == kMouseUp && (e.button == MouseButtons::Left || e.button == MouseButtons::Right)) {
        auditionAction();
    }
}

String GuitarNeck::NoteName(int string, int fret)
{
    const int e = EngineString(string);
    if (e < 0 || fret < mGeometry.lowest || !mQel)
        return String();
    const int pitch = mQel->Fret2Pitch(e, fret);
    // Keeps negative pitches within 0 to 11: -1 gives (-1 + 12) % 12 = 11.
    return notename(((pitch % 12) + 12) % 12, flats);
}

void GuitarNeck::drawFrame(GraphicsContext& gc, int code, const Rect& r)
{
    if (!mFingerImage) {
        // Without the image: a dot, lighter on the pulse's first frame.
        const int style = code / 4;
        const Color colours[3] = {Color(240, 200, 60), Color(90, 200, 240), Color(240, 110, 90)};
        Color c = code % 4 == 3 ? Color(230, 230, 230) : colours[std::clamp(style, 0, 2)];
        gc.FillOval(r, c);
        return;
    }
    // Code 6 gives column 1 and row 1. Code 0 would give column -1, which is why DrawSelf skips
    // empty cells.
    const int column = code % 4 - 1;
    const int row = code / 4;
    gc.DrawBitmap(r.Origin(), mFingerImage.get(),
        Rect(column * mFrame.width, row * mFrame.height, mFrame.width, mFrame.height));
}

void GuitarNeck::drawNoteText(GraphicsContext& gc, int string, int fret, const Rect& r, Font* font)
{
    const String name = NoteName(string, fret);
    if (name.IsEmpty())
        return;
    gc.DrawString(r, name.c_str(), -1, font, 5);
}

void GuitarNeck::DrawSelf(GraphicsContext& gc)
{
    const int F = mGeometry.frets;
    const int S = mGeometry.strings;
    if (F < 1 || S < 1)
        return;
    if (mCapoShown && mCapoImage)
        gc.DrawBitmap(getCapoPos(mGeometry, mCapo, mCapoImage->Width()), mCapoImage.get());
    // A frame of 22 by 14 gives min(10, 10) = 10 pixels; a tiny frame still gets 1.
    const int size = std::max(1, std::min(mFrame.width - 12, mFrame.height - 4));
    Ref<Font> font = Font::Create(gc, static_cast<float>(size), Font::kRegular, Font::kPixels);
    if (mEditMode) {
        const Color previous = gc.TextColor();
        gc.SetTextColor(Color(0, 0, 0));
        for (int s = 0; s < S; ++s) {
            const int finger = Finger(s);
            if (finger == -1)
                continue;
            const Rect r = getFingerShape(mGeometry, finger, s, mFrame);
            drawFrame(gc, kEditFingerCode, r);
            drawNoteText(gc, s, finger, r, font.get());
        }
        gc.SetTextColor(previous);
    }
    // Runs from low frets to high, so where several notes of one string share the place at the
    // nut, the highest is on top.
    for (int fret = mGeometry.lowest; fret < F; ++fret) {
        for (int s = 0; s < S; ++s) {
            const int code = Cell(fret, s);
            if (code == 0)
                continue;
            const Rect r = getFingerShape(mGeometry, fret, s, mFrame);
            drawFrame(gc, code, r);
            drawNoteText(gc, s, fret, r, font.get());
        }
    }
}

} // namespace Zorvanta
