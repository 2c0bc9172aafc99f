#pragma once
// A pane built from constant view-description tables: each record names a pane id, a view
// type, a rectangle in the parent and optional parameters (a label's text, a nested
// panel's children and background). The panel owns every view it made; a record of a
// type it does not know makes nothing. Captions inside a panel default to white text.
//
// Thread roles: [ui] the UI thread only, for everything here.
#include "base/Ptr.h"
#include "ui/Bitmap.h"
#include "ui/Pane.h"

#include <cstdint>
#include <vector>

namespace Zorvanta {

struct ViewDescription {
    enum Type : int32_t {
        kVSlider = 0,
        kHSlider = 1,
        kHSliderTrackless = 2, // the three-argument slider: no track image
        kCheckBox = 100,
        kSwitch = 101, // "switch.png"
        kCombo = 200,
        kNumberBox = 300,
        kLabel = 400,
        kVerticalLabel = 401, // turned by 90 degrees
        kPanel = 1000,
    };
    int32_t id; // -1 for a caption nobody looks up
    int32_t type;
    int32_t x, y, w, h;
    const void* parameters; // null, or a ViewParameters record of the type's kind
};

// The head of every parameter record.
struct ViewParameters {
    enum Kind : int32_t { kPanelInfo = 0, kLabelInfo = 2 };
    intptr_t reserved; // always 0
    int32_t kind;
};

struct PanelInfo {
    ViewParameters head;
    const ViewDescription* views;
    intptr_t count;
    const char* image; // may be null: no background
    int32_t mode; // ControlPanel::BackgroundMode
};

struct LabelInfo {
    ViewParameters head;
    const char* text;
    int32_t alignment;
};

// Records for constant tables.
constexpr LabelInfo LabelRecord(const char* text, int32_t alignment)
{
    return LabelInfo {{0, ViewParameters::kLabelInfo}, text, alignment};
}
constexpr PanelInfo PanelRecord(const ViewDescription* views, intptr_t count, const char* image, int32_t mode)
{
    return PanelInfo {{0, ViewParameters::kPanelInfo}, views, count, image, mode};
}

class ControlPanel : public Pane {
public:
    enum BackgroundMode { kAtOrigin = 0, kTiled = 1, kStretched = 2 };

    ControlPanel() = default;
    ~ControlPanel() override;
    ControlPanel(const ControlPanel&) = delete;
    ControlPanel& operator=(const ControlPanel&) = delete;

    // The view of d, created under parent with d's id and rectangle; null (and nothing
    // made) for an unknown type. The caller owns the view.
    static Pane* CreateView(Pane* parent, const ViewDescription& d);
    void AddView(const ViewDescription& d);
    void AddViews(int count, const ViewDescription* table);
    // Only a valid bitmap replaces the image; the mode goes with it.
    void SetImage(Ref<Bitmap> bitmap, int mode);
    void SetImage(const char* name, int mode);
    void ClearViews();
    void Destroy() override;
    // Sets white text for the subtree and restores the colour after it.
    void Draw(GraphicsContext& gc) override;
    void DrawSelf(GraphicsContext& gc) override;

    int ViewCount() const { return static_cast<int>(mViews.size()); }
    Pane* ViewAt(int k) const { return mViews[static_cast<size_t>(k)].get(); }
    Bitmap* Image() const { return mImage.get(); }
    int Mode() const { return mMode; }

private:
    std::vector<ptr_<Pane>> mViews;
    Ref<Bitmap> mImage;
    int mMode = kAtOrigin;
};

} // namespace Zorvanta
