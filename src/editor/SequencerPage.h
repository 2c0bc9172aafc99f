#pragma once
// The play-mode pages: one parameter page per play mode of the engine, through which the
// editor shell creates, binds, shows and refreshes it. Page type k goes with the engine's
// play mode k + 1 (editor parameter 0).
//
// Two families: the MIDI-mode pages (types 0 to 5: Solo, Harmony, Chord, BassAndChord,
// BassAndPick, Direct) and the Pattern-mode pages (types 0 to 4), which embed the looper
// view. The shell drives a page in this order: a factory, Init with the shell's own proxy
// (whose events fire on the UI thread), SetViewer, SetVisible(false), Create; then
// updateParameter for every engine change while the page is shown. A page is destroyed
// with Destroy before it is deleted.
//
// This header holds the page interface, the plain MIDI base the Direct page uses, and the
// layout helpers every page shares; the bases with an engine proxy are in PageBase.h.
//
// Thread roles: [ui] everything; nothing here locks.
#include "plugin/IQel.h"
#include "ui/Geometry.h"
#include "ui/Pane.h"

namespace Zorvanta {

class ElectricControllerPanel;
class Font;
class TooltipHandler;
class VeloFxView;

// Where the MIDI pages place the velocity-effect chooser, and the left margin the
// Harmony pages leave for it.
extern const Rect rectVeloEffect;
namespace PatternMode {
extern const Rect rectVeloEffect;
}

// A selectable button drawn 2 pixels larger than its cell on each side.
Rect SelButtonRect(int x, int y, int width, int height);

// The Solo page's intake of the instrument's effect lists, which the shell hands it once
// after Create. Every other page answers null for GetSoloEffectPage.
class SoloEffectPage {
public:
    virtual void SetVeloUpEffects(int count, const int* ids) = 0;
    virtual void SetVeloDownEffects(int count, const int* ids) = 0;
    virtual void SetManualEffects(int count, const int* ids) = 0;
    virtual void SetSustainEffects(int count, const int* ids) = 0;
    virtual void SetModulationEffects(int count, const int* ids) = 0;
    virtual void SetKeySwitchEffects(int, const int*) {}

protected:
    ~SoloEffectPage() = default;
};

class SequencerPage : public Pane {
public:
    enum PageType : int { kSolo = 0, kHarmony = 1, kChord = 2, kBassAndChord = 3, kBassAndPick = 4, kDirect = 5 };

    // A new, uncreated MIDI-mode page of type 0 to 5, owned by the caller; null for any
    // other type.
    static SequencerPage* CreatePage(PageType type);

    // The shell's proxy; the page keeps it (not owned).
    virtual void Init(IQel* engine) = 0;
    // Hands the page's status-line notifiers to handler, which owns them.
    virtual void SetViewer(TooltipHandler& handler) = 0;
    virtual SoloEffectPage* GetSoloEffectPage() = 0;
    // The engine reported p; the page shows it.
    virtual void UpdateParameter(EQelPars p) = 0;
    virtual void UpdateAllParameters() = 0;

    // The shell's calls: only a visible page follows the engine.
    void updateParameter(EQelPars p)
    {
        if (IsVisible())
            UpdateParameter(p);
    }
    void updateAllParameters()
    {
        if (IsVisible())
            UpdateAllParameters();
    }
};

// A new, uncreated Pattern-mode page of type 0 to 4, owned by the caller; null for any
// other type, the Direct page's 5 included.
SequencerPage* PatternPage_CreatePage(SequencerPage::PageType type);

// The plain MIDI-mode base: the engine pointer and nothing else. The Direct page derives
// from it directly; its queries answer 0, null and false.
class SequencerPageBase0 : public SequencerPage {
public:
    void Init(IQel* engine) override { mEngine = engine; }
    void SetViewer(TooltipHandler&) override {}
    SoloEffectPage* GetSoloEffectPage() override { return nullptr; }
    void UpdateParameter(EQelPars) override {}
    void UpdateAllParameters() override {}

    virtual int getVeloFxCount() const { return 0; }
    virtual const int* getVeloFxTable() const { return nullptr; }
    virtual VeloFxView* getVeloFx() { return nullptr; }
    virtual bool hasMidiControllers() const { return false; }
    virtual ElectricControllerPanel* getControllers() { return nullptr; }

    // The tree in "Helvetica Neue" 9 points and palette colour 1, both restored after.
    void Draw(GraphicsContext& gc) override;
    // Palette 9 over the bounds, framed in palette 3.
    void DrawSelf(GraphicsContext& gc) override;

    IQel* Engine() const { return mEngine; }

protected:
    IQel* mEngine = nullptr;
};

namespace PageLayout {

// The page background: palette 9, framed in palette 3 over `frame`.
void DrawBackground(GraphicsContext& gc, const Rect& bounds, const Rect& frame);
// Draws pane's tree with font and palette colour 1, restoring the context's font and text
// colour after.
void DrawInFont(Pane& pane, GraphicsContext& gc, Font* font);
// Where create_field puts a control for cell r: a cell higher than `height` by d shrinks
// by d each way and moves by d / 2 right and down, keeping its centre.
Rect FieldRect(const Rect& r, int height);

} // namespace PageLayout

} // namespace Zorvanta
