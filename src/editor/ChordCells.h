#pragma once
// The small panes of the chord-tab grids and of the held-button strips.
//
// A button combination is five bits, bit i set while fret button i is held (0 green,
// 1 red, 2 yellow, 3 blue, 4 orange). A cell shows one tab entry: its chord name,
// transposed for display, above the bulbs of the combination that plays it. The cells of
// one grid share one KordParameters, which the grid owns.
//
// Stored tabs and states are outside input: a root or bass above 11 or a type above 70
// names nothing and draws nothing, and a chord with a root but no type is shown without
// a suffix, never handed to a table as an index.
//
// Thread roles: [ui] everything here.
#include "base/Object.h"
#include "base/String.h"
#include "chords/Kord.h"
#include "ui/Bitmap.h"
#include "ui/Events.h"
#include "ui/Pane.h"
#include "ui/Tools.h"

#include <cstdint>

namespace Zorvanta {

class ChordMapViewBase;
class Font;

// A fret chord, or a regular chord with a root (its type may be -1).
bool isKnownChord(const Kord& chord);

// The fret colour of button i (0 to 4).
Color FretColor(int button);

struct KordParameters {
    int transposition = 0; // semitones added to root and bass, -11 to 11
    int defaultPosition = 0; // shown for a chord whose position is not 1 to 4
    uint64_t activeButtons = 0; // the selected cell's combination: drawn in colour
    bool showPosition = false;
    bool showColors = false;
    bool showFlats = false; // where the chord has no accidental of its own
};

// One chord name: root, raised accidental, suffix, "/" bass, and the position label at
// the right edge.
class KordView : public Pane, public GdiplusMixin {
public:
    // The labels of positions 0 to 4 ("" for 0).
    static const char* PositionLabel(int position);

    explicit KordView(const KordParameters* parameters);

    void SetChord(const Kord& chord, bool repaint);
    const Kord& GetChord() const { return chord; }
    void SetSelected(bool selected);
    bool IsSelected() const { return selected; }
    void SetFontSize(int size) { fontSize = size; }
    int FontSize() const { return fontSize; }

    // Root and bass moved by the transposition; an empty chord or one without root or
    // type comes back unchanged.
    Kord GetChordTransposed() const;
    // (pitch + transposition + 3072) mod 12; negative pitches unchanged.
    int notepitch(int pitch) const;
    // "C" ... "B" with sharps or flats; a root outside 0 to 11 stops the program.
    static String script(int root, bool flats);
    // The letter, and the accidental ("#", "b" or "").
    static String letter(int root, bool flats);
    static String subletter(int root, bool flats);
    // The stored chord's name, untransposed: "C#m7/G# (II)"; empty for an unknown chord.
    String chordName(bool flats) const;

    // Draws text with its baseline at (x, y) in font; answers its width.
    int drawString(GraphicsContext& gc, int x, int y, Font* font, const String& text);
    void drawChord(GraphicsContext& gc, int offset);
    void DrawSelf(GraphicsContext& gc) override;

private:
    // Whether a field of a stored chord can be drawn (root and bass 0 to 11 or -1, type
    // -1 to 70).
    bool drawable() const;

    Kord chord;
    const KordParameters* parameters;
    bool selected = false;
    int fontSize = 0;
};

// Five round bulbs in a capsule outline, lit in the fret colours.
class BulbView : public Pane, public GdiplusMixin {
public:
    // The bulb row of a w x h pane: diameter d, left edge L and top T; d < 1 draws no
    // bulbs.
    struct Geometry {
        int d, left, top;
    };
    static Geometry Layout(int width, int height);

    explicit BulbView(const KordParameters* parameters) : parameters(parameters) {}

    void SetLit(uint64_t buttons) { lit = buttons; }
    uint64_t Lit() const { return lit; }
    void DrawSelf(GraphicsContext& gc) override;

protected:
    // Whether lit bulbs show their fret colours.
    bool colored() const;

    uint64_t lit = 0;
    const KordParameters* parameters;
};

// The bulbs of a cell: five rectangles, or from a strip image of ten rows (see the
// row table in DrawSelf's definition).
class BulbView2 : public BulbView {
public:
    // The image rows.
    enum Row : int { kLitPlain = 0, kUnlit = 1, kDisabledLit = 2, kDisabledUnlit = 3, kFretRows = 4, kSelectedUnlit = 9 };
    static constexpr int kRows = 10;

    explicit BulbView2(const KordParameters* parameters) : BulbView(parameters) {}

    void SetBitmap(Bitmap* image, int gap);
    Bitmap* GetBitmap() const { return bitmap.get(); }
    // The strip row of bulb i for a cell's state.
    static int RowOf(int bulb, bool on, bool disabled, bool selected, bool showColors);
    void DrawSelf(GraphicsContext& gc) override;

private:
    void drawRectangles(GraphicsContext& gc);
    void drawFromImage(GraphicsContext& gc);

    Ref<Bitmap> bitmap;
    int spacing = 0;
};

class KordViewHandler;

// One grid cell: the chord name above the bulbs of its combination.
class KordCell : public Pane {
public:
    explicit KordCell(const KordParameters* parameters);
    ~KordCell() override;

    // The name pane at (1, 1, w - 2, h - hb - 2), the bulbs at (1, h - hb - 1, w - 2, hb),
    // hb the bulb area (30% of the height when 0).
    void Create(Pane* parent, const Rect& r) override;
    void DrawSelf(GraphicsContext& gc) override;

    void SetChord(const Kord& chord);
    void SetBulbChord(uint64_t key, const Kord& chord);
    void SetBulb(uint64_t key);
    // Used by the next Create.
    void SetBulbs(Bitmap* image, int spacing, int areaHeight);
    void SetFontSize(int size);
    void SetSelected(bool selected);
    bool isSelected() const { return kordView.IsSelected(); }
    // A regular chord with root and type whose position is negative.
    bool isDisabled() const;
    // p is this cell, its name pane or its bulb pane.
    bool includes(const Pane* p) const;
    const Kord& GetChord() const { return kordView.GetChord(); }
    Kord GetChordTransposed() const { return kordView.GetChordTransposed(); }
    uint64_t BulbKey() const { return bulbKey; }
    // The handler hears the focus changes and the mouse of both children; the cell keeps
    // a reference.
    void connect_kord_handler(KordViewHandler* handler);

    KordView& Name() { return kordView; }
    BulbView2& Bulbs() { return bulbs; }

private:
    uint64_t bulbKey = 0;
    const KordParameters* parameters;
    BulbView2 bulbs;
    KordView kordView;
    int bulbAreaHeight = 0;
    Ref<KordViewHandler> handler;
};

// The strip that lights the fret buttons being held.
class ButtonsView : public Pane {
public:
    ButtonsView();
    ~ButtonsView() override;

    void Create(Pane* parent, const Rect& r) override;
    // Index 0 to 31; others change nothing.
    void SetButton(int index, bool pressed);
    uint32_t Buttons() const { return buttons; }
    BulbView& Bulbs() { return bulbView; }

private:
    uint32_t buttons = 0;
    KordParameters parameters;
    BulbView bulbView;
};

// Turns presses on a cell into selection and audition, a right release into the grid's
// context menu. Counted: the cells it is connected to hold it.
class KordViewHandler : public Object, public Delegate1<bool>, public MouseHandlerImp {
public:
    explicit KordViewHandler(ChordMapViewBase* owner) : owner(owner) {}

    void mouseDown(MouseEvent& e) override;
    void mouseUp(MouseEvent& e) override;
    void operator()(bool) override {}
    int32_t keepRef() override { return Object::keepRef(); }
    int32_t releaseRef() override { return Object::releaseRef(); }
    bool equals_to(const AbstractDelegate& other) const override
    {
        return static_cast<const AbstractDelegate*>(this) == &other;
    }

private:
    ChordMapViewBase* owner;
};

} // namespace Zorvanta
