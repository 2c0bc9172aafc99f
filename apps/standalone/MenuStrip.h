#pragma once
// The main window's menus: a strip of buttons along its top, each opening its menu as a
// pop-up below it; a chosen item sends its command to the program's command handler.
//
//   "Kavelin"  Preferences... ('pref'), Bank Manager... ('stgm'),
//              Open the User Data Folder ('data')
//   "Help"     Kavelin Manual ('hman'), Read Me ('hrme'), License ('hlic'),
//              NRPN Map ('hrpn'), then Open the Extras Folder ('xtra')
//
// Thread roles: [main] everything, on the UI thread.
#include "ui/Button.h"
#include "ui/Menu.h"
#include "ui/Pane.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace standalone {

class MenuStrip : public Zorvanta::Pane {
public:
    static constexpr int kHeight = 22;

    struct Menu {
        const char* title;
        Zorvanta::MenuItemListImpl items;
    };

    explicit MenuStrip(std::function<void(uint32_t)> command);
    ~MenuStrip() override;

    void Create(Zorvanta::Pane* parent, const Zorvanta::Rect& bounds) override;
    void DrawSelf(Zorvanta::GraphicsContext& gc) override;

    int MenuCount() const { return static_cast<int>(mMenus.size()); }
    const Menu& MenuAt(int index) const { return mMenus[index]; }
    Zorvanta::Button& TitleAt(int index) { return *mTitles[index]; }
    // Opens menu index below its title and sends the chosen command.
    void OpenMenu(int index);

private:
    void OnTitle(Zorvanta::Pane* title);

    std::function<void(uint32_t)> mCommand;
    std::vector<Menu> mMenus;
    std::vector<std::unique_ptr<Zorvanta::Button>> mTitles;
    Zorvanta::Ref<Zorvanta::Delegate1<Zorvanta::Pane*>> mTitleCall;
};

} // namespace standalone
