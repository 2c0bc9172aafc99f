/*
 * Paints chord names and fret-button bulbs, and passes mouse presses on them to the grid. A cell
 * keeps its chord in the name pane and its button bits in the bulb pane, and both read the shared
 * KordParameters when they paint. Selected and disabled states are derived from the name pane, so
 * that pane and image-drawn bulbs ask the parent cell for them. Most setters store a value and
 * invalidate, leaving the work to the next paint. SetBulbs has to precede Create for its area
 * height to affect the layout.
 */
#include "editor/ChordCells.h"

#include "base/Assert.h"
#include "chords/ChordName.h"
#include "editor/ChordMapView.h"
#include "editor/GraphicsPath.h"
#include "editor/NoteNames.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

#include <cstdlib>

namespace Zorvanta {

namespace {

constexpr int kButtons = 5;
constexpr int kLastChordType = 70;
const char* const kFontFace = "Helvetica Neue";

bool InPitchRange(int p) { return p >= -1 && p <= 11; }

Ref<Font> MakeFont(float size) { return Font::Create(kFontFace, size, Font::kRegular, Font::kPixels); }

} // namespace

bool isKnownChord(const Kord& chord)
{
    // A fret chord counts as known although it has no name here, so chordName and DrawSelf also
    // ask drawable(), which refuses it.
    if (chord.isFretKord())
        return true;
    return chord.isRegularKord() && chord.root() >= 0;
}

Color FretColor(int button)
{
    static const Color kColors[kButtons]
        = {Color(0, 200, 100), Color(224, 0, 0), Color(255, 255, 0), Color(128, 160, 255), Color(255, 128, 0)};
    ZV_ASSERT(button >= 0 && button < kButtons);
    return kColors[button];
}

// --- KordView -------------------------------------------------------------------------

const char* KordView::PositionLabel(int position)
{
    static const char* const kLabels[] = {"", "(I)", "(II)", "(III)", "(IV)"};
    return position >= 1 && position <= 4 ? kLabels[position] : kLabels[0];
}

KordView::KordView(const KordParameters* parameters) : parameters(parameters) {}

void KordView::SetChord(const Kord& k, bool repaint)
{
    chord = k;
    // SetBulbChord passes false because it invalidates the whole cell itself.
    if (repaint)
        Invalidate();
}

void KordView::SetSelected(bool on)
{
    if (selected == on)
        return;
    selected = on;
    Invalidate();
}

int KordView::notepitch(int pitch) const
{
    // An unset bass must stay unset: without this return, -1 would become (-1 + 0 + 3072) % 12 =
    // 11, a real note.
    if (pitch < 0)
        return pitch;
    const int t = parameters ? parameters->transposition : 0;
    // 3072 is 256 times 12, so it leaves the result alone but keeps the sum positive, as % would
    // otherwise give a negative remainder. Pitch 2 moved by -5 gives 3069 % 12 = 9.
    return (pitch + t + 3072) % 12;
}

Kord KordView::GetChordTransposed() const
{
    if (!chord.isRegularKord() || chord.root() < 0 || chord.type() < 0)
        return chord;
    Kord k = chord;
    k.setRoot(notepitch(chord.root()));
    k.setBass(notepitch(chord.bass()));
    return k;
}

String KordView::script(int root, bool flats)
{
    // Callers must rule out an unset root first; chordName and DrawSelf do so with isKnownChord
    // and drawable().
    ZV_ASSERT(0 <= root && root < 12);
    return notename(root, flats ? 1 : 0);
}

String KordView::letter(int root, bool flats)
{
    // The name is split so that drawChord can raise the accidental in the smaller font: "C#" gives
    // "C" here and "#" in subletter.
    const std::string name = script(root, flats).c_str();
    return String(name.substr(0, 1).c_str());
}

String KordView::subletter(int root, bool flats)
{
    const std::string name = script(root, flats).c_str();
    return String(name.size() > 1 ? name.substr(1, 1).c_str() : "");
}

bool KordView::drawable() const
{
    if (!chord.isRegularKord())
        return false;
    // -1 passes as "unset" for root, bass and type, so this test alone does not prove that there
    // is a root to name.
    return InPitchRange(chord.root()) && InPitchRange(chord.bass()) && chord.type() >= -1
        && chord.type() <= kLastChordType;
}

String KordView::chordName(bool flats) const
{
    if (!isKnownChord(chord) || !drawable())
        return String();
    std::string name = script(chord.root(), flats).c_str();
    if (chord.type() >= 0)
        name += viewChordTable(chord.type());
    if (chord.bass() >= 0)
        name += std::string("/") + script(chord.bass(), flats).c_str();
    // The sign of the position only marks a disabled chord, so 2 and -2 both add "(II)". A
    // magnitude above 4 adds nothing.
    if (chord.position() != 0)
        name += PositionLabel(std::abs(chord.position()));
    return String(name.c_str());
}

int KordView::drawString(GraphicsContext& gc, int x, int y, Font* font, const String& text)
{
    const Ref<Font> previous = gc.SetFont(font);
    gc.DrawStringAt(Point(x, y), text.c_str(), -1);
    // Measured while the font is still selected; drawChord adds this width to x to place the next
    // piece of the name.
    const int width = gc.CalcStringDimentions(text.c_str(), -1).width;
    gc.SetFont(previous.get());
    return width;
}

void KordView::drawChord(GraphicsContext& gc, int offset)
{
    const int W = Width();
    const int H = Height();
    float bigSize, smallSize;
    // A set font size is the small size, with the big one 1.2 times it: 10 gives 10 and 12. At 0
    // the pane height decides: a height of 20 gives 15 and 12.
    if (fontSize != 0) {
        smallSize = static_cast<float>(fontSize);
        bigSize = static_cast<float>(fontSize) * 1.2f;
    } else {
        bigSize = static_cast<float>(H) * 0.75f;
        smallSize = static_cast<float>(H) * 0.6f;
    }
    const int big = static_cast<int>(bigSize);
    const int small = static_cast<int>(smallSize);
    const Ref<Font> bigFont = MakeFont(bigSize);
    const Ref<Font> smallFont = MakeFont(smallSize);

    const Kord k = GetChordTransposed();
    // The chord's own accidental wins over the shared setting, and a negative sign means flats.
    // With sign 0 and no parameters the name uses sharps.
    const bool flats = chord.sign() != 0 ? chord.sign() < 0 : parameters && parameters->showFlats;
    int x = offset;
    const int y = big + offset + 1;
    const std::string head = std::string(" ") + letter(k.root(), flats).c_str();
    x += drawString(gc, x, y, bigFont.get(), String(head.c_str()));
    // The baseline rises by the difference of the two sizes, 3 pixels for 15 and 12, which lifts
    // the accidental beside the letter.
    x += drawString(gc, x, y - (big - small), smallFont.get(), subletter(k.root(), flats));
    x += drawString(gc, x, y, smallFont.get(), String(viewChordTable(k.type())));
    if (k.bass() >= 0) {
        const std::string slash = std::string("/") + letter(k.bass(), flats).c_str();
        x += drawString(gc, x, y, bigFont.get(), String(slash.c_str()));
        x += drawString(gc, x, y, smallFont.get(), subletter(k.bass(), flats));
    }
    if (parameters && parameters->showPosition) {
        // The chord's own position comes first, then the default: 0 with a default of 3 shows
        // "(III)", while -2 shows "(II)". If neither is 1 to 4, the label is empty.
        int p = std::abs(k.position());
        if (p < 1 || p > 4)
            p = parameters->defaultPosition >= 1 && parameters->defaultPosition <= 4 ? parameters->defaultPosition : 0;
        const Ref<Font> previous = gc.SetFont(smallFont.get());
        const char* label = PositionLabel(p);
        const int width = gc.CalcStringDimentions(label, -1).width;
        gc.DrawStringAt(Point(W - width - 2, y), label, -1);
        gc.SetFont(previous.get());
    }
}

void KordView::DrawSelf(GraphicsContext& gc)
{
    // A fret chord has no name a tab could show; a field out of range names nothing.
    if (!isKnownChord(chord) || !drawable())
        return;
    // Under a parent that is not a cell this is null, and the ordinary face colour is used.
    const auto* cell = dynamic_cast<const KordCell*>(Parent());
    const Color oldText = gc.TextColor();
    const Ref<Font> font = gc.GetFont();
    // The first pass lies one pixel right and down and acts as a shadow, so it must be drawn
    // before the face pass that covers it.
    gc.SetTextColor(colorTable.get_color(14));
    drawChord(gc, 1);
    // Disabled is tested before selected, so a cell that is both shows the disabled colour.
    int face = 28;
    if (cell && cell->isDisabled())
        face = 29;
    else if (cell && cell->isSelected())
        face = 10;
    gc.SetTextColor(colorTable.get_color(face));
    drawChord(gc, 0);
    gc.SetFont(font.get());
    gc.SetTextColor(oldText);
}

// --- BulbView -------------------------------------------------------------------------

BulbView::Geometry BulbView::Layout(int W, int H)
{
    // Starts from the height and shrinks until five bulbs and four gaps of 2 fit the width less 6.
    // A 100 by 30 pane starts at 24 and stops at 17, where 5 * 17 + 8 = 93 fits in 94; left is
    // then 3 and top 6. A tiny pane ends below 1, and DrawSelf paints nothing.
    int d = H - 6;
    while (d > 0 && 5 * d + 8 > W - 6)
        --d;
    return {d, (W - (5 * d + 8)) / 2, (H - d) / 2};
}

bool BulbView::colored() const
{
    // Without the general setting, only bulbs whose combination equals the active one are
    // coloured.
    return parameters && (parameters->showColors || parameters->activeButtons == lit);
}

void BulbView::DrawSelf(GraphicsContext& gc)
{
    const Geometry g = Layout(Width(), Height());
    if (g.d < 1)
        return;
    const int d = g.d;
    // The end caps are 3 pixels larger than the bulbs all round and share the centres of the first
    // and fifth bulb, which lie 4 * (d + 2) apart.
    const float R = static_cast<float>(d + 6) / 2.0f;
    const float cx = static_cast<float>(g.left - 3) + R;
    const float cy = static_cast<float>(g.top - 3) + R;
    const float run = static_cast<float>(4 * (d + 2));
    GraphicsPath capsule;
    capsule.AddArc(RectF::AroundCentre(cx, cy, R), 90, 180);
    capsule.AddArc(RectF::AroundCentre(cx + run, cy, R), 270, 180);
    capsule.CloseFigure();
    capsule.Outline(gc, Color(128, 128, 128));

    const Color ink = colorTable.get_color(1);
    for (int i = 0; i < kButtons; ++i) {
        const Rect r(g.left + (d + 2) * i, g.top, d, d);
        if (!(lit & (1u << i))) {
            gc.DrawOval(r, ink);
            continue;
        }
        // The ink disc goes down first and the face on top leaves its edge as a rim, one pixel
        // wide around a colour and two around white.
        gc.FillOval(Rect(r.x - 1, r.y - 1, d + 2, d + 2), ink);
        if (colored())
            gc.FillOval(r, FretColor(i));
        else
            gc.FillOval(Rect(r.x + 1, r.y + 1, d - 2, d - 2), Color::White);
    }
}

// --- BulbView2 ------------------------------------------------------------------------

void BulbView2::SetBitmap(Bitmap* image, int gap)
{
    // A null image makes DrawSelf fall back to rectangles.
    bitmap = image;
    spacing = gap;
    Invalidate();
}

int BulbView2::RowOf(int bulb, bool on, bool disabled, bool isSelected, bool showColors)
{
    // The order of the tests sets the priority: disabled hides selection, and selection shows fret
    // colours even when showColors is off. Lit bulb 2 takes row 2 if disabled, row 6 if selected,
    // and otherwise row 6 or 0 depending on showColors.
    if (disabled)
        return on ? kDisabledLit : kDisabledUnlit;
    if (isSelected)
        return on ? kFretRows + bulb : kSelectedUnlit;
    if (!on)
        return kUnlit;
    return showColors ? kFretRows + bulb : kLitPlain;
}

void BulbView2::DrawSelf(GraphicsContext& gc)
{
    if (bitmap)
        drawFromImage(gc);
    else
        drawRectangles(gc);
}

void BulbView2::drawRectangles(GraphicsContext& gc)
{
    const int W = Width();
    const int H = Height();
    // A pane taller than 3 gives up rows for the black frame around coloured bars: at height 10
    // the bars start at 1 and are 7 high. Lower panes use the space for the bars alone.
    const bool framed = H > 3;
    const int y = framed ? 1 : 0;
    const int h = framed ? H - 3 : (H > 1 ? H - 1 : H);
    // The 12 is six gaps of 2, one before each bar and one after the last. A width of 62 gives
    // bars of 10 at 2, 14, 26, 38 and 50.
    const int w = (W - 12) / 5;
    if (w < 1 || h < 1)
        return;
    const bool enabled = IsEnabled();
    for (int i = 0; i < kButtons; ++i) {
        const Rect r((w + 2) * i + 2, y, w, h);
        if (!(lit & (1u << i))) {
            gc.FillRect(r, Color::Grey);
        } else if (enabled && colored()) {
            gc.FillRect(r, FretColor(i));
            if (framed)
                gc.DrawRect(Rect(r.x - 1, r.y - 1, w + 2, h + 2), Color::Black);
        } else {
            gc.FillRect(r, Color::White);
            // The outline is drawn inside the bar, so on a very low one it would leave hardly any
            // white.
            if (h > 4)
                gc.DrawRect(r, Color::Black);
        }
    }
}

void BulbView2::drawFromImage(GraphicsContext& gc)
{
    const int bw = bitmap->Width();
    // The strip is cut into ten equal rows; an image lower than 10 pixels gives a row height of 0
    // and draws nothing.
    const int rh = bitmap->Height() / kRows;
    if (bw < 1 || rh < 1)
        return;
    const auto* cell = dynamic_cast<const KordCell*>(Parent());
    const bool disabled = cell && cell->isDisabled();
    const bool isSelected = cell && cell->isSelected();
    const bool showColors = parameters && parameters->showColors;
    // This margin centres the row and also serves as the gap below it. Width 100 with bulbs of 16
    // and spacing 2 gives (100 - 80 - 8) / 2 = 6, so the bulbs start at 6, 24, 42, 60 and 78.
    const int m = (Width() - 5 * bw - 4 * spacing) / 2;
    for (int i = 0; i < kButtons; ++i) {
        const int row = RowOf(i, (lit & (1u << i)) != 0, disabled, isSelected, showColors);
        gc.DrawBitmap(Point(m + i * (bw + spacing), Height() - m - rh), bitmap.get(), Rect(0, row * rh, bw, rh));
    }
}

// --- KordCell -------------------------------------------------------------------------

KordCell::KordCell(const KordParameters* parameters)
    : parameters(parameters)
    , bulbs(parameters)
    , kordView(parameters)
{
}

KordCell::~KordCell()
{
    // The children are members: they leave before the pane's own destructor runs.
    if (AttachedCount())
        destroySubpanes();
    if (handler) {
        kordView.RemoveMouseListener(handler.get());
        bulbs.RemoveMouseListener(handler.get());
    }
}

void KordCell::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    // For a height of 50 without a set area, hb is 15: the name pane covers 1 to 33 and the bulbs
    // 34 to 48, leaving a one-pixel border.
    const int hb = bulbAreaHeight != 0 ? bulbAreaHeight : (3 * r.height) / 10;
    kordView.Create(this, Rect(1, 1, r.width - 2, r.height - hb - 2));
    bulbs.Create(this, Rect(1, r.height - hb - 1, r.width - 2, hb));
}

void KordCell::DrawSelf(GraphicsContext& gc)
{
    gc.FillRect(Rect(1, 1, Width() - 2, Height() - 2), colorTable.get_color(isSelected() ? 7 : 3));
}

void KordCell::SetChord(const Kord& chord)
{
    kordView.SetChord(chord, true);
    // The bits have not changed, but image-drawn bulbs choose their row by isDisabled(), which
    // depends on the new chord's position.
    bulbs.Invalidate();
}

void KordCell::SetBulbChord(uint64_t key, const Kord& chord)
{
    bulbKey = key;
    bulbs.SetLit(key);
    kordView.SetChord(chord, false);
    Invalidate();
}

void KordCell::SetBulb(uint64_t key)
{
    bulbKey = key;
    bulbs.SetLit(key);
    bulbs.Invalidate();
}

void KordCell::SetBulbs(Bitmap* image, int spacing, int areaHeight)
{
    bulbs.SetBitmap(image, spacing);
    bulbAreaHeight = areaHeight;
}

void KordCell::SetFontSize(int size)
{
    kordView.SetFontSize(size);
    kordView.Invalidate();
}

void KordCell::SetSelected(bool on)
{
    kordView.SetSelected(on);
    // The cell's background and the image-drawn bulbs change with selection too, so repainting the
    // name pane alone is not enough.
    Invalidate();
}

bool KordCell::isDisabled() const
{
    const Kord& k = kordView.GetChord();
    return k.isRegularKord() && k.root() != -1 && k.type() != -1 && k.position() < 0;
}

bool KordCell::includes(const Pane* p) const { return p && (p == this || p == &kordView || p == &bulbs); }

void KordCell::connect_kord_handler(KordViewHandler* h)
{
    // The old handler is detached before the assignment, which may drop the last reference to it.
    // This also keeps a repeated connect from registering the same handler twice, and a null
    // handler simply disconnects.
    if (handler) {
        kordView.RemoveMouseListener(handler.get());
        bulbs.RemoveMouseListener(handler.get());
        kordView.mFocusEvent.Remove(handler.get());
        bulbs.mFocusEvent.Remove(handler.get());
    }
    handler = h;
    if (!h)
        return;
    kordView.mFocusEvent.Add(h);
    bulbs.mFocusEvent.Add(h);
    kordView.AddMouseListener(h);
    bulbs.AddMouseListener(h);
}

// --- ButtonsView ----------------------------------------------------------------------

ButtonsView::ButtonsView() : bulbView(&parameters)
{
    // The strip's lit value has at most five bits and can never equal this one, so its colours
    // come from showColors alone.
    parameters.activeButtons = 0xFFFFFFFFu;
    parameters.showColors = true;
}

ButtonsView::~ButtonsView()
{
    // The bulb pane is a member, so it has to be detached before member destruction begins.
    if (AttachedCount())
        destroySubpanes();
}

void ButtonsView::Create(Pane* parent, const Rect& r)
{
    Pane::Create(parent, r);
    bulbView.Create(this, Rect(0, 0, r.width, r.height));
}

void ButtonsView::SetButton(int index, bool pressed)
{
    if (index < 0 || index > 31)
        return;
    const uint32_t bit = 1u << index;
    buttons = pressed ? (buttons | bit) : (buttons & ~bit);
    // Every index up to 31 is remembered in buttons, but only the low five bits reach the bulbs:
    // index 6 sets bit 64 and lights nothing.
    bulbView.SetLit(buttons & 31u);
    bulbView.Invalidate();
}

// --- KordViewHandler ------------------------------------------------------------------

void KordViewHandler::mouseDown(MouseEvent& e)
{
    Pane* target = e.target;
    // The owner is a plain pointer that the handler does not keep alive, so the grid must outlast
    // any event delivered here.
    if (!target || !owner)
        return;
    target->SetFocusable(true);
    target->SetFocus();
    // Only a plain left press plays the chord. Other presses still select, so a right press has
    // already gone through SelectCellWithChild when its release opens the menu.
    const bool play = e.button == MouseButtons::Left && e.type == kMouseDown;
    owner->SelectCellWithChild(target, play);
}

void KordViewHandler::mouseUp(MouseEvent& e)
{
    if (e.button == MouseButtons::Right && e.target && owner)
        owner->DoContextMenu(e.target, e.position, true);
}

} // namespace Zorvanta
