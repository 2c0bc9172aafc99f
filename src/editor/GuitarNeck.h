#pragma once
// GuitarNeck: the pane over the editor's neck picture. It shows every string the engine
// sounds as a finger on its string and fret, with the note's name and a short pulse for a
// fresh stroke; a click auditions a string at a fret (mirrored on the on-screen keyboard),
// the right button moves the capo (editor parameter 14) and, in edit mode, it edits a
// six-string chord shape. It draws no background: the neck belongs to its owner.
//
// Geometry: F fret lines at increasing x, S strings (at most 8) whose y runs linearly
// from their height at the first fret line to their height at the last, and a lowest
// tracked fret L <= 0: notes down to L are kept and shown at the nut. Fret f covers x in
// (fretX[f - 1], fretX[f]]; x left of the first line is fret 0, right of the last fret F.
//
// The finger image is a 3 x 3 grid of frames; a display event of kind 1, 2 or 3 shows
// frame (0, row) and one 200 ms pulse later (1, row), kind 4 frame (2, 0) for good.
//
// Engine strings are shown one string lower while editor parameter 111 (baritone) is on,
// except in edit mode; neck string 0 then has no engine string: no name, no audition.
//
// Thread roles: [ui] only; the owner brings the display events to the UI thread.
#include "base/Delegate.h"
#include "plugin/IQel.h"
#include "ui/Bitmap.h"
#include "ui/Pane.h"
#include "ui/ViewDelegates.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Zorvanta {

class Keyboard;

// The neck's lines, in pane coordinates.
struct NeckGeometry {
    static constexpr int kMaxStrings = 8;
    int frets = 0;
    int strings = 0;
    int lowest = 0; // L, the lowest tracked fret
    std::vector<int> fretX;
    std::vector<int> yFirst;
    std::vector<int> yLast;

    // Negative counts become 0 and strings stop at kMaxStrings.
    NeckGeometry() = default;
    NeckGeometry(int frets, int strings, const int* fretX, const int* yFirst, const int* yLast, int belowNut);
    // fretX[F - 1] - fretX[0]; 0 when the lines do not spread.
    int Spread() const { return frets > 0 ? fretX[static_cast<size_t>(frets - 1)] - fretX[0] : 0; }
};

// The fret under x: 0 to F.
int fretFromX(const NeckGeometry& g, int x);
// The string under (x, y), the boundaries at the midpoints of the strings' heights at x;
// -1 on a neck without strings.
int stringFromPos(const NeckGeometry& g, int x, int y);
// Where a finger at fret (L or higher, drawn at the nut below 1) on string sits; empty
// for a fret at F or beyond or a string outside the neck.
Rect getFingerShape(const NeckGeometry& g, int fret, int string, Size frame);
// The capo's top-left corner for capo fret c (0 at the nut, off the pane from F on).
Point getCapoPos(const NeckGeometry& g, int capoFret, int capoWidth);

class GuitarNeck : public Pane {
public:
    static constexpr unsigned kPulseMs = 200;
    static constexpr int kFingeringStrings = 6;
    static constexpr int kAuditionVelocity = 100;

    // The fingering shape of the edit mode: the finger frets of strings 0 to 5, -1 none.
    using Fingering = std::array<int8_t, kFingeringStrings>;

    GuitarNeck();
    explicit GuitarNeck(const char* fingerImage);
    ~GuitarNeck() override;

    // Must precede Create. L = -belowNut.
    void Construct(int frets, int strings, const int* fretX, const int* stringYFirst, const int* stringYLast,
        int belowNut);
    // The shell's form: the sixth argument is unused (every caller passes -1).
    void Construct(int frets, int strings, const int* fretX, const int* stringYFirst, const int* stringYLast,
        int unused, int belowNut);

    void Create(Pane* parent, const Rect& r) override;
    void BeforeDestroy() override;

    // Listens to the engine's parameter changes and reads the capo; the keyboard (which
    // may be none) mirrors the auditions.
    void Connect(IQel* qel, Keyboard* keyboard);
    void Disconnect();
    // The engine is going away: forget it without calling it.
    void Forget()
    {
        mQel = nullptr;
        mKeyboard = nullptr;
    }

    void SetCapo(int fret);
    int Capo() const { return mCapo; }
    void SetCapoEnabled(bool shown, bool settable);
    // Keeps the image only when it loads.
    void SetCapoImage(const char* name);
    void SetEditMode(bool on);
    bool EditMode() const { return mEditMode; }

    // A display event of the engine.
    void OnEvent(SPlaybackEvent e);
    void noteOn(int string, int fret, bool audition);
    void noteOff(int string);
    void chordNoteOn(int string, int fret, bool all);
    void chordNoteOff(int string);
    void TurnOffAllNotes();
    // Stops the audition of every fingered string; the fingers stay.
    void auditionAction();

    void DrawSelf(GraphicsContext& gc) override;
    void HandleMouse(MouseEvent& e) override;

    const NeckGeometry& Geometry() const { return mGeometry; }
    // The note-state code of a cell, 0 outside the neck.
    int NoteCode(int fret, int string) const;
    int Finger(int string) const;
    Size FrameSize() const { return mFrame; }
    Bitmap* CapoImage() const { return mCapoImage.get(); }
    // The name drawn on a finger at (fret, neck string); empty when it has none.
    String NoteName(int string, int fret);

    // Spell note names with flats.
    uint8_t flats = 0;
    Event1<Fingering> fingeringChanged;
    // The fret under the pointer of a right-button audition in edit mode.
    Event1<int8_t> stringAuditioned;

private:
    void onTimer();
    void OnQelPar(EQelPars p);
    void ReadCapo(bool repaint);
    void displayEvent(SPlaybackEvent e);
    // The engine string of a neck string, -1 for none.
    int EngineString(int string);
    void startAudition(int string);
    void stopAudition(int string);
    void InvalidateFinger(int fret, int string);
    void FireFingering();
    void handle_mouse(MouseEvent& e);
    void handle_mouse_on_edit(MouseEvent& e);
    void drawFrame(GraphicsContext& gc, int code, const Rect& r);
    void drawNoteText(GraphicsContext& gc, int string, int fret, const Rect& r, Font* font);
    int8_t& Cell(int fret, int string);
    bool InRange(int fret, int string) const;
    void LoadFingerImage(const char* name);

    NeckGeometry mGeometry;
    std::vector<int8_t> mNotes;
    std::vector<int8_t> mFingers;
    std::vector<int> mAuditionKeys;
    std::vector<int8_t> mSounding; // the string's audition has started and not stopped
    int mCapo = 0;
    bool mCapoShown = false;
    bool mCapoSettable = false;
    bool mEditMode = false;
    bool mConstructed = false;
    int mLastString = -1;
    bool mEditDrag = false;
    Ref<Bitmap> mCapoImage;
    Ref<Bitmap> mFingerImage;
    Size mFrame;
    BaseMemberDelegate0<GuitarNeck> mPulse;
    BaseMemberDelegate1<GuitarNeck, EQelPars> mParChanged;
    bool mPulsing = false;
    IQel* mQel = nullptr;
    Keyboard* mKeyboard = nullptr;
};

} // namespace Zorvanta
