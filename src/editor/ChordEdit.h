#pragma once
// The one-line chord editor that the chord-tab editor and the user chord bank editor
// embed: four fields side by side edit the root, the chord type, the bass and the neck
// position of a regular chord (Kord). Root and bass are note buttons (CNote); a click on
// one opens a small note chooser (CNoteView) in a toolkit pop-up just above the editor.
// Type and position are combos; the type combo is filled only when it opens.
//
// Every edit made through the editor's own controls fires chordChanged with the parts
// that changed; SetChord and the setters of looks fire nothing. Edits that need a chord
// (type, position, removing the bass) are ignored while there is none; only a root or a
// bass choice makes one.
//
// The pop-up lives from a click on a note until the next refresh or Destroy. Its closing
// is always deferred to the next tick, since it is usually asked for from one of its own
// buttons' handlers; a close queued for an editor that is gone by then does nothing.
//
// Chords arrive from stored tabs and banks: a root or bass outside 0 to 11 shows as no
// note, a type outside the editor's list as no suffix.
//
// Thread roles: UI thread only.

#include "base/Delegate.h"
#include "base/String.h"
#include "chords/Kord.h"
#include "editor/NoteNames.h"
#include "ui/Bitmap.h"
#include "ui/Button.h"
#include "ui/Combo.h"
#include "ui/GroupBox.h"
#include "ui/Pane.h"
#include "ui/Popup.h"

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace Zorvanta {

// A regular chord with a root and a type; any other kind is tested before its fields.
bool ChordIsValid(const Kord& chord);
// n in Roman numerals ("I", "IV", "MCMXCIX"); "" for 0. n must not be negative.
String roman_number(int n);

// A note field: the note's name in large bold type with a small raised accidental, a
// drop-down triangle on the right and a frame.
class CNote : public Button {
public:
    // emptyText is drawn when there is no note; prefix goes before the name.
    CNote(const char* emptyText, const char* prefix);

    // A pitch class, or -1 (also for anything outside 0 to 11). Repaints on a change; the
    // button's text becomes the name without the prefix.
    void SetNote(int pitchClass);
    int Note() const { return mNote; }
    void SetFlats(bool flats);
    bool Flats() const { return mFlats; }
    void setFrameColor(Color enabled, Color disabled);
    // Two frames side by side: enabled on the left, disabled on the right.
    void setTriangle(Bitmap* triangle);
    Bitmap* Triangle() const { return mTriangle.get(); }

    void DrawSelf(GraphicsContext& gc) override;

private:
    void updateText();

    Color mFrame;
    Color mFrameDisabled;
    Ref<Bitmap> mTriangle;
    String mEmptyText;
    String mPrefix;
    int mNote = -1;
    bool mFlats = false;
};

// The note chooser: seven letter buttons, raised accidental buttons between them (after
// C, D, F, G and A) and, with a clear text, a clear button. A choice fires noteChosen
// with its pitch class (-1 for the clear button).
class CNoteView : public Pane {
public:
    // Where each button goes in a view of w x h (its local coordinates).
    struct Layout {
        std::array<Rect, 7> letters;
        std::array<Rect, 7> accidentals; // empty after E and B
        Rect clear; // empty without a clear text
        int letterFont = 0;
        int accidentalFont = 0;
    };
    static Layout LayoutFor(int width, int height, bool withClear);
    // The letters that have an accidental button after them.
    static constexpr bool HasAccidental(int letter)
    {
        return letter != 2 && letter != 6 && letter >= 0 && letter < 7;
    }

    CNoteView();
    ~CNoteView() override;

    // Builds the group box and the buttons for r's size.
    void Create(Pane* parent, const Rect& r) override;
    // Marks the letter and accidental of a pitch class (none for -1), also on buttons
    // made later by Create.
    void UpdateWith(int pitchClass);
    // The captions of existing accidental buttons stay as they were made.
    void SetFlats(bool flats) { mFlats = flats; }
    bool Flats() const { return mFlats; }
    void SetClearText(const String& text) { mClearText = text; }
    const String& ClearText() const { return mClearText; }

    ToggleButton& Letter(int i) { return mLetters[static_cast<std::size_t>(i)]; }
    // Null after E and B.
    ToggleButton* Accidental(int i);
    // Null without a clear text.
    ToggleButton* Clear() { return mClear.get(); }

    Event1<int> noteChosen;

private:
    void onButton(Pane* button);

    GroupBox mBox;
    std::array<ToggleButton, 7> mLetters;
    std::array<std::unique_ptr<ToggleButton>, 7> mAccidentals;
    std::unique_ptr<ToggleButton> mClear;
    Ref<Delegate1<Pane*>> mOnButton;
    String mClearText {"no"};
    int mMarked = -1;
    bool mFlats = false;
};

class ChordEdit : public Pane {
public:
    enum WhatChanged : int { RootChanged = 1, TypeChanged = 2, BassChanged = 4 };
    static constexpr int kPreferredWidth = 220;
    static constexpr int kPreferredHeight = 23;
    // The note chooser's size; it opens this far above its note.
    static constexpr int kPopupWidth = 216;
    static constexpr int kPopupHeight = 36;

    // The chord types the type menu offers, in menu order.
    ChordEdit(const signed char* types, std::size_t n);
    ~ChordEdit() override;

    static Size PreferredSize() { return Size(kPreferredWidth, kPreferredHeight); }
    // The fields' frames for a width and height: root, type, bass, position.
    static std::array<Rect, 4> FieldFrames(int width, int height);

    void Create(Pane* parent, const Rect& r) override;
    // Closes the pop-up, then the panes.
    void Destroy() override;
    // Draws with the bold style of the context's font; restores font and text colour.
    void Draw(GraphicsContext& gc) override;

    // Takes the chord and refreshes; fires nothing.
    void SetChord(const Kord& chord);
    Kord Chord() const { return mChord; }
    // Disabling also removes the bass of a chord; fires nothing.
    void SetBassEnabled(bool enabled);
    bool BassEnabled() const { return mBassEnabled; }
    // Note names with flats; the accidental buttons of an open chooser keep their
    // captions.
    void SetBemoles(bool flats);
    // The root and bass choices (-1 for none), as the chooser makes them.
    void SetRoot(int pitchClass);
    void SetBass(int pitchClass);
    // Null selects the editor's own.
    void SetNotePresenter(NotePresenter* presenter) { mPresenter = presenter ? presenter : &mOwnPresenter; }
    NotePresenter* GetNotePresenter() const { return mPresenter; }

    void setFrameColor(Color enabled, Color disabled);
    void setEmbossedTextColor(const Color& color);
    void setTriangle(Bitmap* triangle);

    // Opens the chooser for the root or the bass, as a click on that note does.
    void OpenRootChooser() { openChooser(mRoot); }
    void OpenBassChooser() { openChooser(mBass); }

    CNote& RootNote() { return mRoot; }
    CNote& BassNote() { return mBass; }
    Combo& TypeCombo() { return mType; }
    Combo& PositionCombo() { return mPosition; }
    // The open chooser and its pop-up, or null.
    CNoteView* NoteView() const { return mNoteView.get(); }
    PopupPane* Popup() const { return mPopup.get(); }

    Event1<WhatChanged> chordChanged;
    // The caption of the chooser's clear button for the root and the bass; empty means
    // no clear button.
    String noRootText {"no"};
    String noBassText {"no"};

private:
    // The text of a type in the combo: its suffix, "ma" for major; "" outside 0 to 70.
    static String typeText(int type);
    bool offersType(int type) const;
    void refresh();
    // Closes the chooser when no other was opened since the request was made.
    void closeChooser(unsigned generation);
    void closePopup();
    void openChooser(CNote& note);
    void fire(int what) { chordChanged(static_cast<WhatChanged>(what)); }

    void onNoteClicked(Pane* note);
    void onTypeMenuOpening(Combo* combo);
    void onTypeChosen(int index);
    void onPositionChosen(int index);

    Kord mChord;
    CNote mRoot {"", ""};
    CNote mBass {"/bass", "/"};
    std::unique_ptr<CNoteView> mNoteView;
    std::unique_ptr<PopupPane> mPopup;
    Combo mType;
    Combo mPosition;
    NotePresenter mOwnPresenter;
    NotePresenter* mPresenter = &mOwnPresenter;
    std::vector<signed char> mTypes;
    Ref<Delegate1<Pane*>> mOnNote;
    unsigned mChooserGeneration = 0;
    bool mBassEnabled = true;
    bool mFlats = false;
};

// The look of a chord editor embedded in a Joystick-panel editor: face-coloured frames,
// embossed text, "ce-combo-triangle", no text for a missing root and "no" for a missing
// bass.
void StyleEmbeddedChordEdit(ChordEdit& edit);

} // namespace Zorvanta
