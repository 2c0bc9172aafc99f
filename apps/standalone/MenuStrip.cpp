/*
 * Builds two fixed menus in the constructor and one button for each in Create, so mMenus and
 * mTitles match by index. A click reaches OnTitle, which looks up the button's index for OpenMenu;
 * the id picked there goes to the command handler as a command code. Create has to run before
 * OpenMenu or TitleAt, since both index mTitles.
 */
#include "MenuStrip.h"

#include "AppCommands.h"

#include "ui/WidgetDelegates.h"

namespace standalone {

using namespace Zorvanta;

namespace {

// The command code doubles as the item's id. It must stay non-negative as an int, because OpenMenu
// takes a negative id as no choice.
MenuItem Item(const char* text, uint32_t code) { return MenuItem(text, static_cast<int>(code)); }

} // namespace

MenuStrip::MenuStrip(std::function<void(uint32_t)> command)
    : mCommand(std::move(command))
    , mTitleCall(MakeLiveCall(this, &MenuStrip::OnTitle))
{
    mMenus.resize(2);
    mMenus[0].title = "Kavelin";
    mMenus[0].items.Add(Item("Preferences...", command::kPreferences));
    mMenus[0].items.Add(Item("Bank Manager...", command::kBankManager));
    mMenus[0].items.Add(Item("Open the User Data Folder", command::kUserData));
    mMenus[1].title = "Help";
    mMenus[1].items.Add(Item("Kavelin Manual", command::kManual));
    mMenus[1].items.Add(Item("Read Me", command::kReadMe));
    mMenus[1].items.Add(Item("License", command::kLicense));
    mMenus[1].items.Add(Item("NRPN Map", command::kNrpnMap));
    mMenus[1].items.Add(MenuItem(-1, true));
    mMenus[1].items.Add(Item("Open the Extras Folder", command::kExtrasFolder));
}

MenuStrip::~MenuStrip()
{
    // Each button drops the shared listener and leaves the pane tree before mTitles frees it.
    for (auto& title : mTitles) {
        title->RemoveCommandListener(mTitleCall.get());
        if (title->Parent())
            title->Destroy();
    }
}

void MenuStrip::Create(Pane* parent, const Rect& bounds)
{
    Pane::Create(parent, bounds);
    int x = 6;
    for (const Menu& menu : mMenus) {
        auto title = std::make_unique<Button>();
        // Estimated from the character count, not measured: "Kavelin" gives 12 + 7 * 7 = 61, so
        // "Help" starts at x = 6 + 61 + 4 = 71.
        const int width = 12 + 7 * static_cast<int>(std::char_traits<char>::length(menu.title));
        title->Create(this, Rect(x, 1, width, kHeight - 2));
        title->setText(menu.title);
        title->setTextBold(false);
        title->AddCommandListener(mTitleCall.get());
        x += width + 4;
        mTitles.push_back(std::move(title));
    }
}

void MenuStrip::DrawSelf(GraphicsContext& gc)
{
    const Size size = Frame().GetSize();
    gc.FillRect(Rect(0, 0, size.width, size.height), Color(236, 236, 236));
}

void MenuStrip::OnTitle(Pane* title)
{
    for (int i = 0; i < MenuCount(); ++i) {
        if (mTitles[i].get() == title)
            OpenMenu(i);
    }
}

void MenuStrip::OpenMenu(int index)
{
    const Rect title = mTitles[index]->Frame();
    // The anchor is a strip of zero height along the button's lower edge, as wide as the button.
    const int id = ShowMenuReturnId(mMenus[index].items, Rect(title.x, title.y + title.height, title.width, 0));
    if (id >= 0 && mCommand)
        mCommand(static_cast<uint32_t>(id));
}

} // namespace standalone
