/*
 * Edits one chord through a row of two note buttons and two combos. mChord holds the state: an
 * edit changes it, fires chordChanged and calls refresh(), which rewrites the fields from it. A
 * click on a note opens a chooser whose noteChosen event leads to SetRoot or SetBass. That event
 * arrives while one of the chooser's own buttons is still in its handler, so refresh() only queues
 * the closing, and a generation count keeps a late request from closing a newer chooser.
 */
#include "editor/ChordEdit.h"

#include "chords/ChordName.h"
#include "editor/ModePanel.h"
#include "ui/Bitmap.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

#include <algorithm>

namespace Zorvanta {

namespace {

// Combo text: centred both ways.
constexpr unsigned kComboTextFormat = 21;
// Text flags: left-aligned, vertically centred; centred both ways.
constexpr int kLeftMiddle = 4;
constexpr int kCentred = 5;
constexpr float kNameSize = 14.0f;
constexpr float kAccidentalSize = 11.0f;
// The clear button's width in the chooser.
constexpr int kClearWidth = 24;

} // namespace

// Tests only the lower bounds, so a stored chord with root 12 passes; refresh() adds IsPitchClass
// before it shows one.
bool ChordIsValid(const Kord& chord)
{
    return chord.isRegularKord() && chord.root() >= 0 && chord.type() >= 0;
}

String roman_number(int n)
{
    ZV_ASSERT(n >= 0);
    static const struct {
        int value;
        const char* text;
    } kNumerals[] = {{1000, "M"}, {900, "CM"}, {500, "D"}, {400, "CD"}, {100, "C"}, {90, "XC"}, {50, "L"},
        {40, "XL"}, {10, "X"}, {9, "IX"}, {5, "V"}, {4, "IV"}, {1, "I"}};
    String out;
    for (const auto& numeral : kNumerals) {
        for (; n >= numeral.value; n -= numeral.value)
            out += numeral.text;
    }
    return out;
}

// CNote.

CNote::CNote(const char* emptyText, const char* prefix)
    : mFrame(colorTable.get_color(1))
    , mFrameDisabled(colorTable.get_color(2))
    , mEmptyText(emptyText)
    , mPrefix(prefix)
{
}

void CNote::SetNote(int pitchClass)
{
    // Folded into -1 before the comparison, so going from one invalid value to another counts as
    // no change.
    if (!IsPitchClass(pitchClass))
        pitchClass = -1;
    if (pitchClass == mNote)
        return;
    mNote = pitchClass;
    updateText();
}

void CNote::SetFlats(bool flats)
{
    if (flats == mFlats)
        return;
    mFlats = flats;
    updateText();
}

void CNote::updateText()
{
    setText(notename(mNote, mFlats));
}

void CNote::setFrameColor(Color enabled, Color disabled)
{
    mFrame = enabled;
    mFrameDisabled = disabled;
    Invalidate();
}

void CNote::setTriangle(Bitmap* triangle)
{
    mTriangle = triangle;
    Invalidate();
}

void CNote::DrawSelf(GraphicsContext& gc)
{
    const int w = Width();
    const int h = Height();
    const bool enabled = IsEnabled();
    gc.FillRect(Bounds(), colorTable.get_color(3));

    int textWidth = w;
    int triangleWidth = 0;
    int margin = 0;
    if (mTriangle) {
        // The bitmap holds two frames, so one is half its width. The margin above the triangle is
        // kept on both its sides too: with h 23 and a 14 x 7 bitmap, the margin is 8 and the text
        // loses 7 + 16 = 23 pixels.
        triangleWidth = mTriangle->Width() / 2;
        margin = (h - mTriangle->Height()) / 2;
        textWidth = w - triangleWidth - (h - mTriangle->Height());
    }

    const bool embossed = buttonFlags() & kEmbossed;
    const Color previousColor = gc.TextColor();
    // Draws text in r in the caption colour, after its shadow one pixel right and down.
    auto draw = [&](const Rect& r, const String& text, Font* font, int flags, Color color) {
        if (embossed) {
            gc.SetTextColor(embossedTextColor());
            gc.DrawString(r.Moved(Point(1, 1)), text, -1, font, flags);
        }
        gc.SetTextColor(color);
        gc.DrawString(r, text, -1, font, flags);
    };
    if (mNote < 0) {
        Ref<Font> regular = Font::Create(gc, kNameSize, Font::kRegular, Font::kPoints);
        draw(Rect(0, 0, textWidth, h), mEmptyText, regular.get(), kCentred, colorTable.get_color(2));
    } else {
        const NoteSpelling spelling = SpellNote(mNote, mFlats);
        String name = mPrefix;
        name += kNoteLetters[spelling.letter];
        const String accidental(AccidentalText(spelling.accidental));
        Ref<Font> nameFont = Font::Create(gc, kNameSize, Font::kBold, Font::kPoints);
        Ref<Font> accidentalFont = Font::Create(gc, kAccidentalSize, Font::kBold, Font::kPoints);
        const int nameWidth = gc.CalcStringRect(name, nameFont.get(), -1).width;
        const int accidentalWidth
            = accidental.IsEmpty() ? 0 : gc.CalcStringRect(accidental, accidentalFont.get(), -1).width;
        const int x0 = (textWidth - nameWidth - accidentalWidth) / 2;
        const Color ink = colorTable.get_color(1);
        draw(Rect(x0, 0, nameWidth, h), name, nameFont.get(), kLeftMiddle, ink);
        // Centring in the upper two thirds of the height lifts the accidental: for h 23 the box is
        // 15 high, so its middle is near 7 instead of 11.
        if (accidentalWidth > 0)
            draw(Rect(x0 + nameWidth, 0, accidentalWidth, h * 2 / 3), accidental, accidentalFont.get(),
                kLeftMiddle, ink);
    }
    gc.SetTextColor(previousColor);

    if (mTriangle) {
        gc.DrawBitmap(Point(w - triangleWidth - margin, margin), mTriangle.get(),
            Rect(enabled ? 0 : triangleWidth, 0, triangleWidth, mTriangle->Height()));
    }
    gc.DrawRect(Bounds(), enabled ? mFrame : mFrameDisabled);
}

// CNoteView.

CNoteView::Layout CNoteView::LayoutFor(int width, int height, bool withClear)
{
    Layout l;
    const int inner = withClear ? width - kClearWidth : width;
    // A step is 4/7 letter and 3/7 accidental. The last letter has no accidental, so the row takes
    // 7 steps less 3/7, or 46/7 of a step, inside a 2-pixel border. At 216 x 36 with a clear
    // button, inner is 192, step 28, accidental 12 and letter 16; the last letter ends at 2 + 6 *
    // 28 + 16 = 186.
    const int step = (inner - 4) * 7 / 46;
    const int accidentalWidth = step * 3 / 7;
    const int letterWidth = step - accidentalWidth;
    const int letterHeight = std::min(letterWidth, height - 4);
    const int letterTop = (height - 4 - letterHeight) / 2 + 2;
    const int accidentalHeight = std::min((height - 4) / 2, accidentalWidth);
    for (int i = 0; i < 7; ++i) {
        const int x = 2 + i * step;
        l.letters[static_cast<std::size_t>(i)] = Rect(x, letterTop, letterWidth, letterHeight);
        if (HasAccidental(i))
            l.accidentals[static_cast<std::size_t>(i)]
                = Rect(x + letterWidth, 2, accidentalWidth, accidentalHeight);
    }
    if (withClear)
        l.clear = Rect(inner, letterTop, width - inner, letterHeight);
    l.letterFont = letterHeight - 2;
    l.accidentalFont = accidentalHeight - 2;
    return l;
}

CNoteView::CNoteView()
    : mOnButton(MemberDelegate(this, &CNoteView::onButton))
{
}

CNoteView::~CNoteView()
{
    // Normally the pop-up has destroyed the view already; the buttons must be detached
    // before they go.
    if (mBox.Parent())
        mBox.Destroy();
}

ToggleButton* CNoteView::Accidental(int i)
{
    return i >= 0 && i < 7 ? mAccidentals[static_cast<std::size_t>(i)].get() : nullptr;
}

void CNoteView::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    const Layout l = LayoutFor(r.width, r.height, !mClearText.IsEmpty());
    mBox.Create(this, Bounds());
    auto make = [&](ToggleButton& button, const char* caption, const Rect& frame, int fontSize) {
        button.setText(caption);
        button.setPushButton(false);
        button.setFontSize(static_cast<float>(fontSize), Font::kPixels);
        button.setHiliteTextBold(true);
        button.AddCommandListener(mOnButton.get());
        button.Create(&mBox, frame);
    };
    for (int i = 0; i < 7; ++i) {
        const auto at = static_cast<std::size_t>(i);
        const char letter[2] = {kNoteLetters[i], '\0'};
        make(mLetters[at], letter, l.letters[at], l.letterFont);
        if (HasAccidental(i)) {
            mAccidentals[at] = std::make_unique<ToggleButton>();
            make(*mAccidentals[at], mFlats ? "b" : "#", l.accidentals[at], l.accidentalFont);
        }
    }
    if (!mClearText.IsEmpty()) {
        mClear = std::make_unique<ToggleButton>();
        make(*mClear, mClearText, l.clear, l.letterFont);
    }
    // A mark set before this call reached the letters but not the accidental buttons, which did
    // not exist yet.
    UpdateWith(mMarked);
}

// A grid step holds the letter in g / 2 and the accidental in g % 2: step 3 marks letter 1 and the
// accidental after it. The test for g >= 0 matters because -1 / 2 is 0, which would mark the first
// letter.
void CNoteView::UpdateWith(int pitchClass)
{
    mMarked = pitchClass;
    const int g = NoteGridStep(pitchClass);
    for (int i = 0; i < 7; ++i) {
        const auto at = static_cast<std::size_t>(i);
        mLetters[at].setSelected(g >= 0 && g / 2 == i);
        if (mAccidentals[at])
            mAccidentals[at]->setSelected(g >= 0 && g % 2 == 1 && g / 2 == i);
    }
}

void CNoteView::onButton(Pane* button)
{
    // -2 stands for no matching button, because -1 is already the choice made by the clear button.
    int chosen = -2;
    for (int i = 0; i < 7; ++i) {
        const auto at = static_cast<std::size_t>(i);
        if (button == &mLetters[at])
            chosen = PitchClassOf(i, 0);
        else if (button == mAccidentals[at].get())
            chosen = PitchClassOf(i, 1);
    }
    if (button && button == mClear.get())
        chosen = -1;
    if (chosen != -2)
        noteChosen(chosen);
}

// ChordEdit.

std::array<Rect, 4> ChordEdit::FieldFrames(int width, int height)
{
    // Shares of a 220-pixel design with a gap of u between fields: at 220 the fields take 44 + 81
    // + 55 + 37 and the three gaps 1 each, 220 in all. Below 220 the gap is 0.
    const int u = width / 220;
    const int root = width / 5;
    const int type = 81 * width / 220;
    const int bass = width / 4;
    const int position = 37 * width / 220;
    return {Rect(0, 0, root, height), Rect(root + u, 0, type, height),
        Rect(root + type + 2 * u, 0, bass, height), Rect(root + type + bass + 3 * u, 0, position, height)};
}

// A null types gives an empty list whatever n is.
ChordEdit::ChordEdit(const signed char* types, std::size_t n)
    : mTypes(types, types + (types ? n : 0))
    , mOnNote(MemberDelegate(this, &ChordEdit::onNoteClicked))
{
    mRoot.AddCommandListener(mOnNote.get());
    mBass.AddCommandListener(mOnNote.get());
    for (Combo* combo : {&mType, &mPosition}) {
        combo->setTextFormat(kComboTextFormat);
        combo->SetBackgroundColor(colorTable.get_color(3));
        combo->ShowBorder(true);
    }
    mPosition.SetBackgroundDisabledColor(colorTable.get_color(3));
    // Item index i stands for position i + 1; refresh() and onPositionChosen() convert between the
    // two.
    for (int position = 1; position <= 4; ++position)
        mPosition.AddString(roman_number(position));
    mType.mMenuOpening.Add(MemberDelegate(this, &ChordEdit::onTypeMenuOpening).get());
    mType.mItemChosen.Add(MemberDelegate(this, &ChordEdit::onTypeChosen).get());
    mPosition.mItemChosen.Add(MemberDelegate(this, &ChordEdit::onPositionChosen).get());
}

ChordEdit::~ChordEdit()
{
    closePopup();
    if (SubpaneCount())
        destroySubpanes();
}

void ChordEdit::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    const auto frames = FieldFrames(r.width, r.height);
    mRoot.Create(this, frames[0]);
    mType.Create(this, frames[1]);
    mBass.Create(this, frames[2]);
    mPosition.Create(this, frames[3]);
    refresh();
}

void ChordEdit::Destroy()
{
    closePopup();
    Pane::Destroy();
}

void ChordEdit::Draw(GraphicsContext& gc)
{
    Ref<Font> bold = Font::Create(gc, Font::kBold);
    const Color previous = gc.TextColor();
    {
        AutoTool<Font> selected(gc, bold.get());
        Pane::Draw(gc);
    }
    gc.SetTextColor(previous);
}

void ChordEdit::SetChord(const Kord& chord)
{
    mChord = chord;
    refresh();
}

// Changes only the root of a valid chord. Without one, a new chord of type 0 at position 1 with no
// bass is made, so TypeChanged is fired as well.
void ChordEdit::SetRoot(int pitchClass)
{
    if (!IsPitchClass(pitchClass))
        pitchClass = -1;
    if (ChordIsValid(mChord)) {
        mChord.setRoot(pitchClass);
        fire(RootChanged);
    } else {
        mChord = Kord(pitchClass, 0, -1, 1, 0, 0);
        fire(RootChanged | TypeChanged);
    }
    refresh();
}

// With no valid chord the bass choice also becomes the root: 7 makes a type 0 chord with root 7
// and bass 7. The fields are up to date before listeners run.
void ChordEdit::SetBass(int pitchClass)
{
    if (!IsPitchClass(pitchClass))
        pitchClass = -1;
    mBass.SetNote(pitchClass);
    if (ChordIsValid(mChord))
        mChord.setBass(pitchClass);
    else
        mChord = Kord(pitchClass, 0, pitchClass, 1, 0, 0);
    refresh();
    fire(BassChanged);
}

void ChordEdit::SetBassEnabled(bool enabled)
{
    mBassEnabled = enabled;
    mBass.SetEnabled(enabled);
    // Enabling the bass again does not bring back the one removed here.
    if (!enabled && ChordIsValid(mChord)) {
        mChord.setBass(-1);
        mBass.SetNote(-1);
    }
    refresh();
}

void ChordEdit::SetBemoles(bool flats)
{
    mFlats = flats;
    mRoot.SetFlats(flats);
    mBass.SetFlats(flats);
    if (mNoteView) {
        mNoteView->SetFlats(flats);
        mNoteView->Invalidate();
    }
}

void ChordEdit::setFrameColor(Color enabled, Color disabled)
{
    mRoot.setFrameColor(enabled, disabled);
    mBass.setFrameColor(enabled, disabled);
    mType.setFrameColor(enabled, disabled);
    mPosition.setFrameColor(enabled, disabled);
}

void ChordEdit::setEmbossedTextColor(const Color& color)
{
    mRoot.setEmbossedTextColor(color);
    mBass.setEmbossedTextColor(color);
    mType.setEmbossedTextColor(color);
    mPosition.setEmbossedTextColor(color);
}

void ChordEdit::setTriangle(Bitmap* triangle)
{
    mRoot.setTriangle(triangle);
    mBass.setTriangle(triangle);
    mType.setTriangle(triangle);
    mPosition.setTriangle(triangle);
}

String ChordEdit::typeText(int type)
{
    if (type == 0)
        return String("ma");
    return String(viewChordTable(type));
}

bool ChordEdit::offersType(int type) const
{
    return std::find(mTypes.begin(), mTypes.end(), type) != mTypes.end();
}

// Rewrites the fields from mChord. A chord that fails either test shows no notes and no type, with
// the position combo disabled, yet stays in mChord as it was. A position below 1 shows as 1.
void ChordEdit::refresh()
{
    int root = -1;
    int type = -1;
    int bass = -1;
    int position = -1;
    if (ChordIsValid(mChord) && IsPitchClass(mChord.root())) {
        root = mChord.root();
        type = mChord.type();
        bass = mChord.bass();
        position = std::max(1, mChord.position());
    }
    mRoot.SetNote(root);
    mBass.SetNote(bass);
    // The generation is captured when the request is made: if chooser 3 is open the task carries
    // 3, and opening chooser 4 before it runs makes the two differ.
    DeferTask(this, &ChordEdit::closeChooser, mChooserGeneration);
    mType.ResetContent();
    mType.setDefaultText(root >= 0 && offersType(type) ? typeText(type) : String());
    mRoot.Invalidate();
    mPosition.SetSelection(position - 1);
    mPosition.SetEnabled(root >= 0);
}

void ChordEdit::closeChooser(unsigned generation)
{
    // A chooser opened after the request stays.
    if (generation == mChooserGeneration)
        closePopup();
}

// Does nothing when no chooser is open. The pop-up is destroyed while the view object still
// exists, because the view is one of its child panes; only then is the view released.
void ChordEdit::closePopup()
{
    if (mPopup) {
        mPopup->Destroy();
        mPopup.reset();
    }
    mNoteView.reset();
}

// Replaces an open chooser at once and raises the generation, so closings already queued for the
// old one miss the new one. Flats and clear text must be set before Create(), which picks captions
// and decides on the clear button from them.
void ChordEdit::openChooser(CNote& note)
{
    closePopup();
    ++mChooserGeneration;
    const bool root = &note == &mRoot;
    mPopup = std::make_unique<PopupPane>();
    mPopup->Create(this, Rect(note.Frame().x, note.Frame().y - kPopupHeight, kPopupWidth, kPopupHeight));
    mNoteView = std::make_unique<CNoteView>();
    mNoteView->SetFlats(mFlats);
    mNoteView->SetClearText(root ? noRootText : noBassText);
    mNoteView->UpdateWith(note.Note());
    mNoteView->noteChosen.Add(MemberDelegate(this, root ? &ChordEdit::SetRoot : &ChordEdit::SetBass).get());
    mNoteView->Create(mPopup.get(), mPopup->ContentRect());
    mNoteView->SetFocus();
    mPopup->Invalidate();
}

void ChordEdit::onNoteClicked(Pane* note)
{
    if (note == &mRoot)
        openChooser(mRoot);
    else if (note == &mBass)
        openChooser(mBass);
}

// Adds the types in the order of mTypes, which lets onTypeChosen() use the item index directly on
// mTypes. If a type is listed twice, the first entry is selected.
void ChordEdit::onTypeMenuOpening(Combo*)
{
    mType.ResetContent();
    if (!ChordIsValid(mChord))
        return;
    int selected = -1;
    for (std::size_t i = 0; i < mTypes.size(); ++i) {
        const int index = mType.AddString(typeText(mTypes[i]));
        if (selected < 0 && mTypes[i] == mChord.type())
            selected = index;
    }
    mType.SetSelection(selected);
}

void ChordEdit::onTypeChosen(int index)
{
    // Checked against mTypes and not the combo, so the list can be emptied before the type is
    // looked up.
    const bool listed = index >= 0 && static_cast<std::size_t>(index) < mTypes.size();
    mType.ResetContent();
    if (!listed || !ChordIsValid(mChord))
        return;
    mChord.setType(mTypes[static_cast<std::size_t>(index)]);
    fire(TypeChanged);
    refresh();
}

// WhatChanged has no flag for the position, so listeners get TypeChanged. An index of -1 becomes
// position 0 and is ignored.
void ChordEdit::onPositionChosen(int index)
{
    const int position = index + 1;
    if (position < 1 || !ChordIsValid(mChord))
        return;
    mChord.setPosition(position);
    refresh();
    fire(TypeChanged);
}

// One colour serves both states, so disabling a field does not alter its frame. The two texts are
// read when a chooser opens, so a change here does not reach one already open.
void StyleEmbeddedChordEdit(ChordEdit& edit)
{
    const Color frame = colorTable.get_color(ModePanel::Palette::kFace);
    edit.setFrameColor(frame, frame);
    edit.setEmbossedTextColor(colorTable.get_color(ModePanel::Palette::kEmbossed));
    edit.setTriangle(CreateBitmap("ce-combo-triangle").get());
    edit.noRootText = "";
    edit.noBassText = "no";
}

} // namespace Zorvanta
