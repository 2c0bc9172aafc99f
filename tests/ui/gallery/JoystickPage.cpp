/*
 * Places the editor tests' page of joystick widgets at the root's top left corner, in its own
 * size, and gives it to the caller's list.
 */
#include "JoystickPage.h"

#include "editor/JoystickWidgetsPage.h"

namespace kvgallery {

void BuildJoystickWidgets(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned)
{
    auto page = std::make_unique<kvtest::JoystickWidgetsPage>();
    page->Create(&root, Zorvanta::Rect(0, 0, kvtest::JoystickWidgetsPage::kWidth, kvtest::JoystickWidgetsPage::kHeight));
    owned.push_back(std::move(page));
}

} // namespace kvgallery
