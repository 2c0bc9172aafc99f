/*
 * Shows effect choosers and a key-switch window working on two separate engine doubles, so that
 * the slots set for the one don't show in the other. The constructor fills the double behind the
 * key window; Build fills the choosers' slots just before it makes each chooser, then adds the
 * window. Build parents everything to the page, so the page must have been created first.
 */
#include "EffectPages.h"

#include "editor/FakeQel.h"
#include "editor/FxControl.h"
#include "editor/KeySwitchWindow.h"

#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

using namespace Zorvanta;

namespace kvgallery {

namespace {

constexpr EQelPars kPlayMode = static_cast<EQelPars>(0);
constexpr EQelPars kInstrumentKind = static_cast<EQelPars>(80);

class Title : public Pane {
public:
    explicit Title(const char* text) : mText(text) {}
    void DrawSelf(GraphicsContext& gc) override
    {
        gc.SetTextColor(Color(0xC8, 0xCC, 0xD4));
        gc.DrawString(Bounds(), mText, -1, 4);
    }

private:
    // Only the pointer is kept, so the text must outlive the pane; the page passes string
    // literals.
    const char* mText;
};

// The page owns its engine doubles and everything bound to them; the choosers go first.
class EffectsPage : public Pane {
public:
    EffectsPage()
    {
        mSlots.Store(kInstrumentKind, 1);
        mKeys.Store(kInstrumentKind, 1);
        mKeys.Store(kPlayMode, 1);
        // Notes 36 to 47 are the twelve keys captioned C1 to B1, and 84 to 91 the eight captioned
        // C5 to G5.
        for (int k = 36; k <= 47; ++k)
            mKeys.SetKeyType(k, 6);
        for (int k = 84; k <= 91; ++k)
            mKeys.SetKeyType(k, 6);
        mKeys.mPresets[1].names = {"Lead bends", "Rhythm mutes"};
        mKeys.mPresets[1].current = "Lead bends";
        const struct {
            int slot, fx, attrs[3];
            bool on;
        } keys[] = {{3, 21, {1, 0, 0}, true}, {4, 15, {0, 1, 0}, false}, {5, 40, {0, 0, 1}, true},
            {6, 30, {0, 0, 0}, false}, {12, 1, {1, 0, 1}, true}, {19, 32, {0, 0, 0}, true}};
        for (auto& k : keys) {
            auto& s = mKeys.mSlotState[static_cast<size_t>(k.slot)];
            s.fx = k.fx;
            s.on = k.on;
            for (int a = 0; a < 3; ++a)
                s.attrs[static_cast<size_t>(a)] = k.attrs[a];
        }
        mKeys.mSlotState[5].values = {1, 5, 0};
        mKeys.mSlotState[4].values = {3, 4, 0};
        mKeys.mSlotState[3].values = {2, 300, 0};
    }
    ~EffectsPage() override
    {
        // Takes the pane tree down while the choosers, the window and the doubles they point to
        // are all still alive; the members are freed only after this body.
        Destroy();
    }

    void Build()
    {
        Caption("Effect choosers in one row", 12, 34);
        Caption("and in two rows (the last one disabled)", 12, 186);
        const struct {
            int fx, v0, v1;
            bool on;
        } shown[] = {{28, 1300, 0, true}, {15, 3, 4, false}, {40, 1, 5, true}, {-5, 0, 0, true}, {30, 5, 0, false}};
        // The list holds each effect in the table above, the pseudo-effect -5 included, and two
        // more to choose from.
        const int ids[] = {28, 15, 40, -5, 30, 2, 1};
        for (int twoRows = 0; twoRows < 2; ++twoRows) {
            for (int i = 0; i < 5; ++i) {
                // The first pass uses slots 0 to 4 and the second 5 to 9, so the same effect can
                // be shown twice: effect 40 (i = 2) sits in slots 2 and 7.
                const int slot = twoRows * 5 + i;
                auto& s = mSlots.mSlotState[static_cast<size_t>(slot)];
                s.fx = shown[i].fx;
                s.on = shown[i].on;
                s.values = {shown[i].v0, shown[i].v1, 0};
                s.attrs[3] = i == 1 ? -1 : 0;
                auto fx = std::make_unique<FxControl>(&mSlots, slot);
                fx->SetEffects(static_cast<int>(std::size(ids)), ids, -1);
                // One-row choosers are 22 high at a step of 26, so the fifth ends at 160 + 22 =
                // 182, just above the second caption at 186. Two-row ones are 44 high at a step of
                // 50.
                const int y = twoRows ? 208 + i * 50 : 56 + i * 26;
                fx->Create(this, Rect(12, y, 380, twoRows ? 44 : 22));
                if (i == 4)
                    fx->SetEnabled(false);
                mChoosers.push_back(std::move(fx));
            }
        }
        Caption("Key-switch window: two groups of key switches, C1 to B1 and C5 to G5", 410, 34, 700);
        const int keyEffects[] = {0, 21, 15, 40, 30, 1, 32, 13};
        mWindow.reset(CreateKeySwitchWindow(&mKeys, static_cast<int>(std::size(keyEffects)), keyEffects));
        int w = 0, h = 0;
        // The window works out its own size, which is needed before it can be placed.
        GetKeySwitchWindowBounds(mWindow.get(), &w, &h);
        mWindow->Create(this, Rect(410, 56, w, h));
    }

private:
    void Caption(const char* text, int x, int y, int width = 380)
    {
        mTitles.push_back(std::make_unique<Title>(text));
        mTitles.back()->Create(this, Rect(x, y, width, 18));
    }

    kvtest::FakeQel mSlots;
    kvtest::FakeQel mKeys;
    std::vector<std::unique_ptr<Title>> mTitles;
    std::vector<std::unique_ptr<FxControl>> mChoosers;
    std::unique_ptr<KeySwitchWindow> mWindow;
};

} // namespace

void BuildEditorEffects(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    auto page = std::make_unique<EffectsPage>();
    page->Create(&root, root.Bounds());
    page->SetBackgroundColor(colorTable.get_color(9));
    page->Build();
    owned.push_back(std::move(page));
}

} // namespace kvgallery
