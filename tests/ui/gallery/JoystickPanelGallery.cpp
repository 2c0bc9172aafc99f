#include "JoystickPanelGallery.h"

#include "editor/JoystickPanelPage.h"

namespace kvgallery {

void BuildJoystickPanel(Zorvanta::Pane& root, std::vector<std::unique_ptr<Zorvanta::Pane>>& owned)
{
    using Page = kvtest::JoystickPanelPage;
    const Page::Show shows[] = {Page::kColorTabs, Page::kSmartStrums, Page::kSmartStrings, Page::kSettings,
        Page::kAcousticSettings, Page::kPortAlert};
    int i = 0;
    for (Page::Show show : shows) {
        auto page = std::make_unique<Page>(show);
        page->Create(&root, Zorvanta::Rect((i % 2) * (Page::kWidth + 8), (i / 2) * (Page::kHeight + 8), Page::kWidth, Page::kHeight));
        owned.push_back(std::move(page));
        ++i;
    }
}

} // namespace kvgallery
