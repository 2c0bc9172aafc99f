// The wheel's drawing, back to front: the grey ring, the white top sector, the position
// labels (the chosen chord's cell black), the circles and dividers, the type cells with
// the open cell's alternatives, then the two centre caps. Shapes that do not turn are
// the stored paths that hit testing uses too.
#include "editor/ChordSelector.h"

#include "editor/NoteNames.h"
#include "ui/GraphicsContext.h"

#include <cmath>
#include <numbers>

namespace Zorvanta {

namespace {

const Color kRingGrey(196, 196, 196);
const Color kCellGrey(224, 224, 224);
constexpr int kCentred = 5; // centred both ways
constexpr double kRadiansPerDegree = std::numbers::pi / 180.0;

// Subtracts the sine because pane y grows downwards while the angles run counter-clockwise: 90
// degrees gives the point straight above the centre. Rounding to the nearest pixel keeps a label
// from drifting to one side as the wheel turns.
Point OnCircle(int cx, int cy, double radius, double degrees)
{
    const double a = degrees * kRadiansPerDegree;
    return Point(static_cast<int>(std::lround(cx + radius * std::cos(a))),
        static_cast<int>(std::lround(cy - radius * std::sin(a))));
}

} // namespace

// Leaves the text colour changed; DrawSelf saves the colour before the first label and puts it
// back after the last.
void ChordSelector::drawLabel(GraphicsContext& gc, const Rect& box, const char* text, Font* font, const Color& color)
{
    gc.SetTextColor(color);
    gc.DrawString(box, text, -1, font, kCentred);
}

void ChordSelector::DrawSelf(GraphicsContext& gc)
{
    const float cx = static_cast<float>(mCx);
    const float cy = static_cast<float>(mCy);
    GraphicsPath ring;
    ring.AddEllipse(RectF::AroundCentre(cx, cy, kWheelRadius));
    // The other way round, so the disc is a hole under the winding rule.
    ring.AddArc(RectF::AroundCentre(cx, cy, kDiscRadius), 0, 360);
    ring.CloseFigure();
    ring.Fill(gc, kRingGrey);
    // Spans three positions of 30° about the top and does not depend on mAngle, so the white
    // sector stands still while the labels turn through it.
    SectorPath(cx, cy, kDiscRadius, kWheelRadius, 45, 135).Fill(gc, buttonColor);

    const Color oldText = gc.TextColor();
    drawPositions(gc);

    for (const int r : {kDiscRadius, kRingRadius, kWheelRadius}) {
        GraphicsPath circle;
        circle.AddEllipse(RectF::AroundCentre(cx, cy, static_cast<float>(r)));
        circle.Outline(gc, frameColor);
    }
    GraphicsPath dividers;
    for (int i = 0; i < 12; ++i) {
        // The half step puts each line between two positions: these are centred at mAngle plus
        // multiples of 30°, the lines at mAngle + 15°, + 45° and so on.
        const double a = (mAngle + (i + 0.5) * 30.0) * kRadiansPerDegree;
        const float c = static_cast<float>(std::cos(a));
        const float s = static_cast<float>(std::sin(a));
        dividers.AddLine(cx + kDiscRadius * c, cy - kDiscRadius * s, cx + kWheelRadius * c, cy - kWheelRadius * s);
    }
    dividers.Outline(gc, frameColor);

    drawTypeCells(gc);
    drawCaps(gc);
    gc.SetTextColor(oldText);
}

void ChordSelector::drawPositions(GraphicsContext& gc)
{
    const bool valid = chordIsValid();
    for (int k = 0; k < 12; ++k) {
        const double theta = mAngle + (3 - k) * 30.0;
        // Position mAngle / 30 is the one at the top. Adding 13 maps it and its two neighbours to
        // 0, 1 and 2: at 60° positions 1, 2 and 3 give 12, 13 and 14, so 0, 1 and 2 after the
        // modulo, while position 4 gives 3. The second + 12 covers a negative remainder.
        const bool top = ((k - mAngle / 30 + 13) % 12 + 12) % 12 <= 2;
        for (int g = 0; g < 2; ++g) {
            const int pc = PitchClassAt(k, g);
            String label = notename(pc, UsesFlats(pc, g) ? 1 : 0);
            if (g == 0)
                label += "m";
            // 52 and 76 are the middles of the two rings, between radii 40 and 64 and between 64
            // and 88.
            const Point at = OnCircle(mCx, mCy, g == 0 ? 52 : 76, theta);
            const Rect box(at.x - 20, at.y - 10, 40, 20);
            Color text = frameColor;
            // Each pitch class occurs once on either ring, so the ring has to match too: root 0 is
            // position 0 on the outer ring but position 9 on the inner one.
            if (valid && chord.root() == pc && mRing == g) {
                const float inner = g == 0 ? kDiscRadius : kRingRadius;
                const float outer = g == 0 ? kRingRadius : kWheelRadius;
                SectorPath(static_cast<float>(mCx), static_cast<float>(mCy), inner, outer,
                    static_cast<float>(theta - 15), static_cast<float>(theta + 15))
                    .Fill(gc, selectedButtonColor);
                text = buttonColor;
            }
            drawLabel(gc, box, label, top ? mBold.get() : mRegular.get(), text);
        }
    }
}

void ChordSelector::drawTypeCells(GraphicsContext& gc)
{
    for (int c = 0; c < kCells; ++c) {
        const GraphicsPath& cell = CellPath(c);
        const bool open = c == mOpenCell;
        cell.Fill(gc, open ? selectedButtonColor : kCellGrey);
        cell.Outline(gc, frameColor);
        // mRing picks the row of the menu, so the same eight cells change their labels when the
        // chord moves to the other ring.
        drawLabel(gc, BoundingRect(cell), gChordTable[chordMenu[mRing][c][0]], mRegular.get(),
            open ? buttonColor : frameColor);
    }
    for (int j = 0; j < AlternativeCount(); ++j) {
        const GraphicsPath& alternative = AlternativePath(j);
        // Entry 0 is the cell's main type, so alternative j is entry j + 1, and no alternative is
        // highlighted while mEntry is 0. Indexing by mOpenCell below relies on AlternativeCount
        // being 0 when no cell is open.
        const bool selected = j + 1 == mEntry;
        alternative.Fill(gc, selected ? selectedButtonColor : kRingGrey);
        alternative.Outline(gc, frameColor);
        drawLabel(gc, BoundingRect(alternative), gChordTable[chordMenu[mRing][mOpenCell][j + 1]], mRegular.get(),
            selected ? buttonColor : frameColor);
    }
}

void ChordSelector::drawCaps(GraphicsContext& gc)
{
    const bool valid = chordIsValid();
    mPositionSegment.Fill(gc, kCellGrey);
    mPositionSegment.Outline(gc, frameColor);
    // Without a valid chord the cap shows position 1. The range test on the next line keeps the
    // index within the five entries of posname.
    const int position = valid ? chord.position() : 1;
    drawLabel(gc, BoundingRect(mPositionSegment).Moved(Point(0, 4)), position >= 0 && position <= 4 ? posname[position] : "",
        mBold.get(), frameColor);

    const bool hasBass = valid && chord.bass() >= 0;
    mBassSegment.Fill(gc, hasBass ? selectedButtonColor : kCellGrey);
    mBassSegment.Outline(gc, frameColor);
    // The chord's own sign decides the spelling, and the preference counts when the sign is 0.
    // onCentreButtons uses the same rule, so the bass menu and this cap write a note alike.
    const bool flats = chord.sign() < 0 || (chord.sign() == 0 && mFlats);
    drawLabel(gc, BoundingRect(mBassSegment).Moved(Point(0, -4)), bassname(hasBass ? chord.bass() : -1, flats),
        hasBass ? mBold.get() : mRegular.get(), hasBass ? buttonColor : frameColor);
}

} // namespace Zorvanta
