/*
 * Builds the toolkit's own page and holds the table of all gallery pages. BuildGallery lays one
 * background pane over the root and hangs everything else on it, so positions there are relative
 * to that pane; the parts range from captions and swatches to whole widget pages. Each table row
 * pairs a name and a window size with a builder, and every builder has the same signature: it
 * takes a root to build on and a list that keeps the panes.
 */
#include "ChordBankPage.h"
#include "ChordEditorsPage.h"
#include "ChordTabEditorPage.h"
#include "ChordTabsPage.h"
#include "ChordWheelPage.h"
#include "Gallery.h"
#include "EditorPages.h"
#include "EffectPages.h"
#include "EditorPanelsPage.h"
#include "EditorRootPage.h"
#include "EditorShellPage.h"
#include "InstrumentPanelsPage.h"
#include "JoystickPage.h"
#include "JoystickPanelGallery.h"
#include "ModePages.h"
#include "PlayPages.h"
#include "WidgetsPage.h"

#include "ui/Bitmap.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

using namespace Zorvanta;

namespace kvgallery {

namespace {

// A titled panel with a caption drawn in the standard font.
class Caption : public Pane {
public:
    Caption(const char* text, int flags, Color color) : mText(text), mFlags(flags), mColor(color) {}
    void DrawSelf(GraphicsContext& gc) override
    {
        gc.SetTextColor(mColor);
        gc.DrawString(Bounds(), mText, -1, mFlags);
    }

private:
    // The text isn't copied, so it has to outlive the pane; the callers here pass literals.
    const char* mText;
    int mFlags;
    Color mColor;
};

// Draws the basic shapes straight on the context, at fixed positions inside a pane of 300 x 60.
class Shapes : public Pane {
public:
    void DrawSelf(GraphicsContext& gc) override
    {
        gc.FillOval(Rect(10, 10, 40, 40), Color(0xE0, 0x60, 0x30));
        gc.DrawOval(Rect(60, 10, 40, 40), Color(0x30, 0x90, 0xE0));
        const Point zigzag[] = {Point(110, 50), Point(125, 10), Point(140, 50), Point(155, 10)};
        gc.DrawPolyline(zigzag, 4);
        gc.DrawRect(Rect(170, 10, 40, 40), Color(0xFF, 0xFF, 0xFF));
        // If the picture can't be had, only the bitmap is left out and the shapes above are still
        // drawn.
        if (Ref<Bitmap> image = CreateBitmap("midifile.png"))
            gc.DrawBitmap(Point(225, 14), image.get());
    }
};

} // namespace

void BuildGallery(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    // Creates the pane, then gives it to owned and returns a plain pointer for further styling.
    // The pointer stays good when owned grows, since a reallocation moves the unique_ptr and not
    // the pane it points to. Parents are added before their children, as Create needs the parent.
    auto add = [&](Pane* parent, std::unique_ptr<Pane> p, Rect r) -> Pane* {
        p->Create(parent, r);
        owned.push_back(std::move(p));
        return owned.back().get();
    };
    Pane* page = add(&root, std::make_unique<Pane>(), Rect(0, 0, kWidth, kHeight));
    page->SetBackgroundColor(Color(0x24, 0x26, 0x2B));
    auto title = std::make_unique<Caption>("Kavelin toolkit gallery", 4, Color(0xF0, 0xF0, 0xF0));
    add(page, std::move(title), Rect(16, 8, 400, 24));

    // Text alignment in framed boxes.
    const struct {
        const char* text;
        // The flags go unchanged to DrawString: 4, 5 and 6 give the three alignments, and 0x20 is
        // added for the caption that wraps to two lines.
        int flags;
    } captions[] = {{"left", 4}, {"centred", 5}, {"right", 6}, {"two line caption text", 0x20 | 5}};
    // Boxes 140 wide at a step of 152 leave gaps of 12; the last runs from 472 to 612.
    for (int i = 0; i < 4; ++i) {
        Pane* box = add(page, std::make_unique<Caption>(captions[i].text, captions[i].flags, Color(0xEE, 0xEE, 0xEE)),
            Rect(16 + i * 152, 44, 140, 40));
        box->SetBackgroundColor(Color(0x3A, 0x3D, 0x45));
        box->SetBorder(true);
        box->SetBorderColor(Color(0x70, 0x74, 0x80));
    }

    // Swatches of plain colours.
    const Color swatches[] = {Color(0xC0, 0x39, 0x2B), Color(0xE6, 0x7E, 0x22), Color(0xF1, 0xC4, 0x0F),
        Color(0x27, 0xAE, 0x60), Color(0x29, 0x80, 0xB9), Color(0x8E, 0x44, 0xAD), Color(0xEC, 0xF0, 0xF1),
        Color(0x7F, 0x8C, 0x8D)};
    // Swatches 64 wide at a step of 76 keep the same gap of 12, and the eighth also ends at 548 +
    // 64 = 612, in line with the boxes above.
    for (int i = 0; i < 8; ++i) {
        Pane* swatch = add(page, std::make_unique<Pane>(), Rect(16 + i * 76, 100, 64, 40));
        swatch->SetBackgroundColor(swatches[i]);
    }

    Pane* shapes = add(page, std::make_unique<Shapes>(), Rect(16, 156, 300, 60));
    shapes->SetBackgroundColor(Color(0x30, 0x33, 0x3A));

    auto note = std::make_unique<Caption>("Widgets", 4, Color(0xA0, 0xA4, 0xB0));
    add(page, std::move(note), Rect(16, 232, 600, 20));
    Pane* widgets = add(page, std::make_unique<WidgetsPage>(), Rect(16, 256, 608, 320));
    widgets->SetBackgroundColor(colorTable.get_color(9));

    auto chords = std::make_unique<Caption>("Chord editors", 4, Color(0xA0, 0xA4, 0xB0));
    add(page, std::move(chords), Rect(640, 8, 344, 24));
    // The right-hand column starts 16 past the widgets' edge at 624 and ends at 984, which leaves
    // a margin of 16 in the page's width of 1000.
    Pane* editors = add(page, std::make_unique<ChordEditorsPage>(), Rect(640, 44, 344, 432));
    editors->SetBackgroundColor(colorTable.get_color(9));
}

// LooperPanelsPage.cpp
void BuildLooperPanels(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned);

const std::vector<GalleryPage>& GalleryPages()
{
    // Built once, on the first call, so the returned reference stays valid for the rest of the
    // program. The size in a row has to suit its builder: BuildEditorEffects fills root.Bounds(),
    // and so takes whatever size its root is given, while others such as BuildEditorShell create
    // their pane at fixed constants, which are therefore named here again.
    static const std::vector<GalleryPage> pages = {
        {"toolkit", kWidth, kHeight, BuildGallery},
        {"editor-widgets", 840, 520, BuildEditorWidgets},
        {"editor-library", 1016, 740, BuildEditorLibrary},
        {"editor-song", 1216, 920, BuildEditorSong},
        {"editor-forms", 800, 440, BuildEditorForms},
        {"chord-wheel", kChordWheelWidth, kChordWheelHeight, BuildChordWheel},
        {"chord-tabs", kChordTabsWidth, kChordTabsHeight, BuildChordTabs},
        {"chord-tab-editor", kChordTabEditorWidth, kChordTabEditorHeight, BuildChordTabEditor},
        {"editor-effects", 1160, 480, BuildEditorEffects},
        {"editor-panels", 1000, 840, BuildEditorPanels},
        {"editor-instruments", InstrumentPanelsPage::kWidth, InstrumentPanelsPage::kHeight, BuildEditorInstruments},
        {"joystick-widgets", kvtest::JoystickWidgetsPage::kWidth, kvtest::JoystickWidgetsPage::kHeight,
            BuildJoystickWidgets},
        {"play-pages", 845, 640, BuildPlayPages},
        {"chord-bank", kChordBankWidth, kChordBankHeight, BuildChordBank},
        {"solo-pages", kModePagesWidth, kSoloPagesHeight, BuildSoloPages},
        {"chord-mode-pages", kModePagesWidth, kChordModePagesHeight, BuildMidiChordModePages},
        {"pattern-chord-mode-pages", kModePagesWidth, kChordModePagesHeight, BuildPatternChordModePages},
        {"joystick-panel", kJoystickPanelGalleryWidth, kJoystickPanelGalleryHeight, BuildJoystickPanelTabs},
        {"joystick-panel-strings", kJoystickPanelGalleryWidth, kJoystickPanelGalleryHeight, BuildJoystickPanelStrings},
        {"joystick-panel-alert", kJoystickPanelGalleryWidth, kJoystickPanelGalleryHeight, BuildJoystickPanelAlert},
        {"editor-shell", kEditorShellWidth, kEditorShellHeight, BuildEditorShell},
        {"looper-panels", 1000, 720, BuildLooperPanels},
        {"editor-root", kEditorRootWidth, kEditorRootHeight, BuildEditorRoot},
    };
    return pages;
}

} // namespace kvgallery
