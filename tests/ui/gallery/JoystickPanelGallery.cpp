/*
 * Shows the editor tests' joystick panel page in pairs. Each public builder only names the two
 * states to show; BuildPair creates a page for each and hands both to the caller's list.
 */
#include "JoystickPanelGallery.h"

#include "editor/JoystickPanelPage.h"

namespace kvgallery {

namespace {

using Page = kvtest::JoystickPanelPage;

// Two panels, one above the other.
void BuildPair(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned, Page::Show top, Page::Show bottom)
{
    int y = 0;
    for (Page::Show show : {top, bottom}) {
        auto page = std::make_unique<Page>(show);
        page->Create(&root, Zorvanta::Rect(0, y, Page::kWidth, Page::kHeight));
        owned.push_back(std::move(page));
        // The second panel starts 8 below the first. The header's height of 2 * 420 + 8 counts on
        // the same gap and on panels of 420.
        y += Page::kHeight + 8;
    }
}

} // namespace

void BuildJoystickPanelTabs(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned)
{
    BuildPair(root, owned, Page::kColorTabs, Page::kSmartStrums);
}

void BuildJoystickPanelStrings(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned)
{
    BuildPair(root, owned, Page::kSmartStrings, Page::kSettings);
}

void BuildJoystickPanelAlert(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned)
{
    BuildPair(root, owned, Page::kAcousticSettings, Page::kPortAlert);
}

} // namespace kvgallery
