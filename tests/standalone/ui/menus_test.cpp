/*
 * Clicks the titles of a menu strip inside a test root pane and checks where the menu opens and
 * which command the strip passes to its callback. The root pane answers each menu from a queue
 * instead of showing it to a user.
 */
#include "MenuStrip.h"

#include "AppCommands.h"

#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

using namespace standalone;

TEST(MenuStrip, EachTitleOpensItsMenuBelowItAndAChoiceSendsItsCommand)
{
    std::vector<uint32_t> sent;
    MenuStrip strip([&](uint32_t c) { sent.push_back(c); });
    kvtest::TestRootPane root(Zorvanta::Rect(0, 0, 400, 100));
    strip.Create(&root, Zorvanta::Rect(0, 0, 400, MenuStrip::kHeight));
    ASSERT_EQ(strip.MenuCount(), 2);

    struct Row {
        int menu;
        int answer;
        std::vector<uint32_t> sent;
    };
    const Row rows[] = {
        {0, 0, {command::kPreferences}},
        {0, 1, {command::kBankManager}},
        {0, 2, {command::kUserData}},
        {1, 0, {command::kManual}},
        {1, 1, {command::kReadMe}},
        {1, 2, {command::kLicense}},
        {1, 3, {command::kNrpnMap}},
        {1, 5, {command::kExtrasFolder}},
        {1, -1, {}},
    };
    // An answer of -1 stands for a menu closed without a choice and must send nothing.
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.menu) + " " + std::to_string(row.answer));
        sent.clear();
        root.menus.clear();
        // Queued before the click, because the click opens the menu and needs its answer at once.
        root.menuAnswers.push_back(row.answer);
        const Zorvanta::Rect title = strip.TitleAt(row.menu).Frame();
        root.Click(title.Center().x, title.Center().y);
        ASSERT_EQ(root.menus.size(), 1u);
        EXPECT_EQ(root.menus[0].rect.y, title.y + title.height);
        EXPECT_EQ(sent, row.sent);
    }
}
