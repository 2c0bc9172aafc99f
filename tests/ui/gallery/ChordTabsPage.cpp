/*
 * Builds two captioned chord-tab views over generated tabs and a strip of held buttons. Each view
 * is created first, then gets its tab, then its selected cell. Every pane is created on the root
 * at fixed coordinates and moved into the owned list, so captions, views and strip are siblings
 * and can be placed independently.
 */
#include "ChordTabsPage.h"

#include "editor/ChordCells.h"
#include "editor/ChordMapView.h"
#include "joystick/ChordMap.h"

#include "ui/GraphicsContext.h"

using namespace Zorvanta;

namespace kvgallery {

namespace {

// A tab of n chords on the first n combinations of the display order, the roots round
// the circle of fifths, every third chord minor, one on another position.
Zuruvove::IChordMap* TabOf(int n, const char* name)
{
    auto* tab = new Zuruvove::ChordMap;
    tab->setDislayName(name);
    for (int i = 0; i < n; ++i) {
        // Steps of seven semitones give 0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5 and then start over,
        // so chord 12 of the longer tab has root 0 again. Chord 3 has root 9 and is the one with a
        // third value other than -1: (9 + 4) % 12 = 1.
        const int root = (i * 7) % 12;
        (*tab)[static_cast<size_t>(ChordMapViewBase::i2b[i])]
            = Kord(root, i % 3 == 2 ? 36 : 0, i == 3 ? (root + 4) % 12 : -1, i == 1 ? 2 : 1, root == 10 ? -1 : 0, 0);
    }
    return tab;
}

class Caption : public Pane {
public:
    explicit Caption(const char* text) : mText(text) {}
    void DrawSelf(GraphicsContext& gc) override
    {
        gc.SetTextColor(Color(0xE8, 0xEA, 0xEE));
        gc.DrawString(Rect(0, 0, Width(), Height()), mText, -1, 4);
    }

private:
    // Only the pointer is kept, so the text must outlive the pane; the callers pass string
    // literals, which do.
    const char* mText;
};

void AddCaption(Pane& root, std::vector<std::unique_ptr<Pane>>& owned, const char* text, int y)
{
    auto caption = std::make_unique<Caption>(text);
    caption->Create(&root, Rect(10, y, 600, 18));
    owned.push_back(std::move(caption));
}

void AddView(Pane& root, std::vector<std::unique_ptr<Pane>>& owned, int n, uint64_t selected, int y)
{
    auto view = std::make_unique<ChordMapView>();
    view->Create(&root, Rect(10, y, 600, 190));
    view->SetBackgroundColor(Color(0x30, 0x32, 0x36));
    // The limit of 9 merely tells the two callers apart: 5 is named Five and 19 is named Nineteen.
    view->SetChordMap(TabOf(n, n < 9 ? "Five" : "Nineteen"));
    view->SelectCell(selected);
    owned.push_back(std::move(view));
}

} // namespace

void BuildChordTabs(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    AddCaption(root, owned, "Play view: five chords in two rows sorted by root, Dm selected", 4);
    AddView(root, owned, 5, 4, 22);
    AddCaption(root, owned, "Nineteen chords in four rows, one selected", 216);
    AddView(root, owned, 19, 12, 234);
    AddCaption(root, owned, "Held buttons: red and yellow", 436);
    auto strip = std::make_unique<ButtonsView>();
    strip->Create(&root, Rect(250, 434, 83, 23));
    strip->SetButton(1, true);
    strip->SetButton(2, true);
    owned.push_back(std::move(strip));
}

} // namespace kvgallery
