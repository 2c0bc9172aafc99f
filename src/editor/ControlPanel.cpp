/*
 * Builds child controls from tables of view descriptions and draws them over an optional
 * background image. For each row makeView picks the control by its type, CreateView gives it an id
 * and places it in the parent, and AddView records it in mViews. Rows can nest: a panel row makes
 * another ControlPanel, filled from its own table before CreateView places it. Both Destroy and
 * the destructor go through ClearViews, which destroys the recorded views that still have a parent
 * and empties the list.
 */
#include "editor/ControlPanel.h"

#include "base/Assert.h"
#include "editor/ModePanel.h"
#include "ui/Button.h"
#include "ui/ColorTable.h"
#include "ui/Combo.h"
#include "ui/GraphicsContext.h"
#include "ui/Label.h"
#include "ui/Slider.h"

#include <climits>

namespace Zorvanta {

namespace {

constexpr const char* kThumbV = "slider-thumb-sm-v.png";
constexpr const char* kThumbH = "slider-thumb-sm-h.png";
constexpr int kThumbFrames = 2;

// A caption that reads upward from the foot of its pane, centred across it. The label
// anchors turned text a third in from its right edge at the bottom, a font size further
// right and two thirds of one higher, with the glyphs above their baseline; the origin is
// moved so that the baseline runs up the middle of the pane (the glyphs' body centred)
// and starts at its bottom edge.
class VerticalCaption : public ALabel {
public:
    static constexpr float kAngle = -90.0f; // a quarter turn counter-clockwise on screen
    static constexpr double kFontPixels = 12.0; // the label's turned face, 9 pt
    static constexpr int kFootMargin = 2;

    VerticalCaption() { SetTextAngle(kAngle); }
    void DrawSelf(GraphicsContext& gc) override
    {
        // At a width of 30 the baseline lies at 15 + 4.2 = 19.2, the label would anchor at 30 − 10
        // = 20, and dx is 31 − 20 = 11. dy is −2 − 8 = −10 at any size.
        const double baselineX = Width() / 2.0 + 0.35 * kFontPixels;
        const int dx = static_cast<int>(baselineX + kFontPixels) - (Width() - Width() / 3);
        const int dy = -kFootMargin - static_cast<int>(2 * kFontPixels / 3);
        const Point origin = gc.GetOrigin();
        gc.SetOrigin(origin.x + dx, origin.y + dy);
        ALabel::DrawSelf(gc);
        // Puts the origin back so that the shift does not carry over to whatever is drawn next.
        gc.SetOrigin(origin.x, origin.y);
    }
};

// Answers null when there are no parameters or they are of another kind. The callers cast the
// result to the larger struct, so each such struct must begin with its ViewParameters and carry
// the right kind.
const ViewParameters* paramsOf(const ViewDescription& d, int kind)
{
    const auto* p = static_cast<const ViewParameters*>(d.parameters);
    return p && p->kind == kind ? p : nullptr;
}

ALabel* makeCaption(const ViewDescription& d)
{
    ALabel* label = d.type == ViewDescription::kVerticalLabel ? new VerticalCaption() : new ALabel();
    // A row without label parameters still yields a label, left with its default text and colours.
    if (const auto* p = paramsOf(d, ViewParameters::kLabelInfo)) {
        const auto* info = reinterpret_cast<const LabelInfo*>(p);
        label->SetText(info->text);
        label->SetTextColor(colorTable.get_color(ModePanel::Palette::kText));
        label->SetTextAlignment(info->alignment);
        label->SetEmbossedColor(colorTable.get_color(ModePanel::Palette::kEmbossed));
    }
    return label;
}

ControlPanel* makePanel(const ViewDescription& d)
{
    auto* panel = new ControlPanel();
    if (const auto* p = paramsOf(d, ViewParameters::kPanelInfo)) {
        const auto* info = reinterpret_cast<const PanelInfo*>(p);
        // AddViews counts in int, so the table's count has to fit before the cast.
        ZV_ASSERT(info->count <= INT_MAX);
        panel->SetImage(info->image, info->mode);
        panel->AddViews(static_cast<int>(info->count), info->views);
    }
    return panel;
}

Pane* makeView(const ViewDescription& d)
{
    switch (d.type) {
    case ViewDescription::kVSlider:
        return new VSlider(kThumbV, kThumbFrames);
    case ViewDescription::kHSlider:
        return new HSlider(kThumbH, kThumbFrames);
    case ViewDescription::kHSliderTrackless:
        return new HSlider(nullptr, kThumbH, kThumbFrames);
    case ViewDescription::kCheckBox:
        return ModePanel::CreateCheckButton();
    case ViewDescription::kSwitch:
        return new BitmapToggleButton("switch.png");
    case ViewDescription::kCombo:
        // The house combo, as the class the sampler bindings drive.
        return ModePanel::InitStyleComboBox(new BCombo());
    case ViewDescription::kNumberBox:
        return ModePanel::CreateNumberBox();
    case ViewDescription::kLabel:
    case ViewDescription::kVerticalLabel:
        return makeCaption(d);
    case ViewDescription::kPanel:
        return makePanel(d);
    default:
        // An unknown type gives null, which CreateView passes on and AddView skips, so such a row
        // leaves no entry in mViews.
        return nullptr;
    }
}

} // namespace

ControlPanel::~ControlPanel()
{
    ClearViews();
}

// Does not record the view in mViews; a caller other than AddView has to keep track of the result
// itself. The id is set before Create, so it is already in place while the view is being created.
Pane* ControlPanel::CreateView(Pane* parent, const ViewDescription& d)
{
    Pane* view = makeView(d);
    if (!view)
        return nullptr;
    view->SetId(d.id);
    view->Create(parent, Rect(d.x, d.y, d.w, d.h));
    return view;
}

void ControlPanel::AddView(const ViewDescription& d)
{
    if (Pane* view = CreateView(this, d))
        mViews.emplace_back(view);
}

void ControlPanel::AddViews(int count, const ViewDescription* table)
{
    // A null table adds nothing, whatever the count.
    for (int k = 0; k < count && table; ++k)
        AddView(table[k]);
}

void ControlPanel::SetImage(Ref<Bitmap> bitmap, int mode)
{
    // An invalid bitmap changes nothing: the previous image and its mode both stay.
    if (!Bitmap_isValid(bitmap.get()))
        return;
    mImage = std::move(bitmap);
    mMode = mode;
    Invalidate();
}

void ControlPanel::SetImage(const char* name, int mode)
{
    if (name)
        SetImage(CreateBitmap(name), mode);
}

void ControlPanel::ClearViews()
{
    // Views that have already lost their parent are not destroyed a second time. As the list ends
    // up empty, the destructor can call this again after Destroy.
    for (auto& view : mViews)
        if (view->Parent())
            view->Destroy();
    mViews.clear();
}

void ControlPanel::Destroy()
{
    Pane::Destroy();
    ClearViews();
}

void ControlPanel::Draw(GraphicsContext& gc)
{
    // White is the text colour for the whole of Pane::Draw; the caller's colour comes back
    // afterwards.
    const Color saved = gc.TextColor();
    gc.SetTextColor(Color::White);
    Pane::Draw(gc);
    gc.SetTextColor(saved);
}

void ControlPanel::DrawSelf(GraphicsContext& gc)
{
    if (Bitmap* image = mImage.get()) {
        const int iw = image->Width();
        const int ih = image->Height();
        if (mMode == kTiled) {
            Region saved;
            // The last tiles can overrun the pane: at a width of 100 with a 64-pixel image, the
            // second one ends at 128. Intersecting cuts that off while respecting the clipping
            // already set, which is restored after the loops.
            gc.GetClipping(saved);
            gc.IntersectClipping(BoundsInWorld());
            for (int y = 0; y < Height(); y += ih)
                for (int x = 0; x < Width(); x += iw)
                    gc.DrawBitmap(Point(x, y), image);
            gc.SetClipping(saved);
        } else if (mMode == kStretched) {
            gc.DrawBitmap(Bounds(), image);
        } else {
            // Any other mode draws the image once, unscaled, from the top left corner.
            gc.DrawBitmap(Point(0, 0), image);
        }
    }
    // Comes after the image, so that what the base class draws lies on top of it.
    Pane::DrawSelf(gc);
}

} // namespace Zorvanta
