#pragma once
// Tabs of the editor's panel rows. A TabSwitch is a strip of toggle tabs, each showing one
// panel; a second click on the selected tab closes its panel and leaves no tab selected.
// A TabPageController ties toggle buttons that exist elsewhere to pages and always shows
// exactly one page. Neither owns the pages.
//
// Thread roles: [ui] the UI thread only, for everything here.
#include "base/Ptr.h"
#include "ui/Button.h"
#include "ui/Pane.h"
#include "ui/LifeTracked.h"
#include "ui/ViewDelegates.h"

#include <vector>

namespace Zorvanta {

// A tab of the strip: a flat face, palette 7 while selected, else palette 3, inset by one
// pixel, under the selectable button's caption.
class TabSwitchButton : public SelectableButton {
public:
    void DrawSelf(GraphicsContext& gc) override;
};

// A new tab with a bold caption, hilited in palette 17 and embossed in palette 14.
TabSwitchButton* CreateTabSwitchButton(const char* text);

class TabSwitch : public Pane, public Inner_delegate<Delegate1<Pane*>> {
public:
    TabSwitch() = default;
    ~TabSwitch() override;
    TabSwitch(const TabSwitch&) = delete;
    TabSwitch& operator=(const TabSwitch&) = delete;

    void Create(Pane* parent, const Rect& bounds) override;
    void DrawSelf(GraphicsContext&) override {}

    // Inserts before the tab at pos, or appends when pos is not below the count; page may
    // be null (the tab then shows nothing).
    void InsertTab(const char* text, Pane* page, int pos);
    // 1-based; 0, a number out of range or the current one selects none.
    void Select(int tab);
    // A tab's command: selects it (or, when selected, none); a foreign pane selects none.
    void OnClick(Pane* button);
    // Tabs of (W − 3) / n pixels plus 3, the first W mod n one pixel wider, overlapping
    // their neighbours by a pixel or two; a tab not yet created is created here.
    void RecalcItems();

    int Selected() const { return mSelected; }
    int TabCount() const { return static_cast<int>(mTabs.size()); }
    TabSwitchButton* TabAt(int k) const { return mTabs[static_cast<size_t>(k)].get(); }
    Pane* PageAt(int k) const { return mPages[static_cast<size_t>(k)]; }

private:
    void operator()(Pane* button) override { OnClick(button); }

    int mSelected = 0;
    std::vector<ptr_<TabSwitchButton>> mTabs;
    std::vector<Pane*> mPages;
};

class TabPageController : public Inner_delegate<Delegate1<Pane*>> {
public:
    TabPageController() = default;
    virtual ~TabPageController();
    TabPageController(const TabPageController&) = delete;
    TabPageController& operator=(const TabPageController&) = delete;

    // Neither may be null. Inserts at pos when 0 <= pos < count and answers pos, else
    // appends and answers the new count.
    int InsertTab(ToggleButton* tab, Pane* page, int pos);
    // An index out of range selects the first page.
    void Select(int index);
    void OnClick(Pane* button);
    Pane* SelectedPage() const;
    int Selected() const { return mSelected; }

private:
    void operator()(Pane* button) override { OnClick(button); }

    struct Entry {
        ToggleButton* tab;
        Pane* page;
        Ref<AliveFlag> tabAlive; // the tab may go first: then it is not told to forget us
    };
    int mSelected = 0;
    std::vector<Entry> mEntries;
};

} // namespace Zorvanta
