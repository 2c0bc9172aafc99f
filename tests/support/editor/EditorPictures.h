#pragma once
// The editor tests' pictures: the generated images for the length of a test, and PNG
// files of what a pane painted, written to the build tree's editor-pictures folder for
// people to look at (the target defines KAVELIN_UI_RESOURCES_DIR and
// KAVELIN_EDITOR_PICTURES).

#include "ui/Bitmap.h"
#include "ui/TestImage.h"
#include "ui/UiResources.h"

#include <filesystem>
#include <string>

namespace kvtest {

class GeneratedImages {
public:
    GeneratedImages()
    {
        Zorvanta::UiResources::SetFolder(KAVELIN_UI_RESOURCES_DIR);
        Zorvanta::ClearBitmapCache();
    }
    ~GeneratedImages()
    {
        Zorvanta::ClearBitmapCache();
        Zorvanta::UiResources::SetFolder(nullptr);
    }
    GeneratedImages(const GeneratedImages&) = delete;
    GeneratedImages& operator=(const GeneratedImages&) = delete;
};

// Writes image as <name>.png among the editor's pictures; answers whether it could.
inline bool WriteEditorPicture(const TestImage& image, const std::string& name)
{
    std::error_code ignored;
    std::filesystem::create_directories(KAVELIN_EDITOR_PICTURES, ignored);
    return image.WritePng(std::string(KAVELIN_EDITOR_PICTURES) + "/" + name + ".png");
}

} // namespace kvtest
