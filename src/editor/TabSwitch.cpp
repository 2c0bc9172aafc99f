/*
 * Ties buttons to pages so that choosing a button shows its page and hides the others, in two
 * forms. TabSwitch creates and lays out its own buttons and counts them from 1, with 0 for no tab
 * at all. TabPageController works on buttons and pages handed to it, counts from 0 and falls back
 * to the first entry. In both, OnClick finds the button's position and passes it to Select, which
 * sets the button states and the page visibility together.
 */
#include "editor/TabSwitch.h"

#include "base/Assert.h"
#include "editor/ModePanel.h"
#include "ui/ColorTable.h"
#include "ui/GraphicsContext.h"

#include <algorithm>

namespace Zorvanta {

void TabSwitchButton::DrawSelf(GraphicsContext& gc)
{
    const Rect b = Bounds();
    gc.FillRect(Rect(b.x + 1, b.y + 1, b.width - 2, b.height - 2),
        colorTable.get_color(isSelected() ? ModePanel::Palette::kSelectedFace : ModePanel::Palette::kFace));
    SelectableButton::DrawSelf(gc);
}

TabSwitchButton* CreateTabSwitchButton(const char* text)
{
    auto* tab = new TabSwitchButton();
    tab->setText(text);
    tab->setTextBold(true);
    tab->setHiliteTextBold(true);
    tab->setHiliteTextColor(colorTable.get_color(ModePanel::Palette::kHiliteText));
    tab->setEmbossedTextColor(colorTable.get_color(ModePanel::Palette::kEmbossed));
    return tab;
}

TabSwitch::~TabSwitch()
{
    for (auto& tab : mTabs)
        if (tab->Parent())
            tab->Destroy();
}

// Tabs inserted earlier had no parent to be created in; RecalcItems creates them now.
void TabSwitch::Create(Pane* parent, const Rect& bounds)
{
    Pane::Create(parent, bounds);
    RecalcItems();
    Invalidate();
}

void TabSwitch::InsertTab(const char* text, Pane* page, int pos)
{
    TabSwitchButton* tab = CreateTabSwitchButton(text);
    tab->setPushButton(false);
    tab->AddCommandListener(this);
    // Both lists change at the same position, since a tab and its page share an index. A position
    // outside the row appends.
    if (pos >= 0 && pos < TabCount()) {
        mTabs.insert(mTabs.begin() + pos, ptr_<TabSwitchButton>(tab));
        mPages.insert(mPages.begin() + pos, page);
    } else {
        mTabs.emplace_back(tab);
        mPages.push_back(page);
    }
    if (Parent()) {
        RecalcItems();
        Invalidate();
    }
}

void TabSwitch::RecalcItems()
{
    const int n = TabCount();
    if (n == 0)
        return;
    const int W = Width();
    const int w = (W - 3) / n;
    const int r = W % n;
    for (int k = 0; k < n; ++k) {
        // Neighbours overlap by 3 pixels, and the first r tabs are one pixel wider. With W = 301
        // and n = 3, w is 99 and r is 1: the tabs span -1 to 102, 99 to 201 and 198 to 300.
        const Rect bounds(k * w + std::min(k, r) - 1, 0, w + 3 + (k < r ? 1 : 0), Height());
        TabSwitchButton* tab = TabAt(k);
        if (tab->Parent())
            tab->SetBounds(bounds);
        else
            tab->Create(this, bounds);
    }
}

void TabSwitch::Select(int tab)
{
    // Choosing the selected tab again also gives 0, so a second click hides its page.
    if (tab < 0 || tab > TabCount() || tab == mSelected)
        tab = 0;
    mSelected = tab;
    for (int k = 0; k < TabCount(); ++k) {
        const bool on = k + 1 == tab;
        TabAt(k)->setSelected(on);
        if (Pane* page = PageAt(k))
            page->SetVisible(on);
    }
    Invalidate();
}

void TabSwitch::OnClick(Pane* button)
{
    for (int k = 0; k < TabCount(); ++k)
        if (TabAt(k) == button) {
            Select(k + 1);
            return;
        }
    Select(0);
}

TabPageController::~TabPageController()
{
    for (const Entry& e : mEntries)
        if (e.tabAlive->IsAlive())
            e.tab->RemoveCommandListener(this);
}

int TabPageController::InsertTab(ToggleButton* tab, Pane* page, int pos)
{
    ZV_ASSERT(tab != 0);
    ZV_ASSERT(page != 0);
    tab->AddCommandListener(this);
    const int count = static_cast<int>(mEntries.size());
    if (pos >= 0 && pos < count) {
        mEntries.insert(mEntries.begin() + pos, Entry {tab, page, tab->AliveToken()});
        return pos;
    }
    mEntries.push_back(Entry {tab, page, tab->AliveToken()});
    return count + 1;
}

void TabPageController::Select(int index)
{
    if (index < 0 || index >= static_cast<int>(mEntries.size()))
        index = 0;
    mSelected = index;
    for (size_t k = 0; k < mEntries.size(); ++k) {
        const bool on = static_cast<int>(k) == index;
        mEntries[k].tab->setSelected(on);
        mEntries[k].page->SetVisible(on);
    }
}

void TabPageController::OnClick(Pane* button)
{
    for (size_t k = 0; k < mEntries.size(); ++k)
        if (mEntries[k].tab == button) {
            Select(static_cast<int>(k));
            return;
        }
    Select(0);
}

Pane* TabPageController::SelectedPage() const
{
    // Also covers an empty list, where Select leaves mSelected at 0.
    if (mSelected < 0 || mSelected >= static_cast<int>(mEntries.size()))
        return nullptr;
    return mEntries[static_cast<size_t>(mSelected)].page;
}

} // namespace Zorvanta
