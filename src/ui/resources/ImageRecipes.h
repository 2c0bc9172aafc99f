#pragma once
// The images the toolkit and the editor load by name are drawn here, at build time, by
// the program kavelin_ui_images, into the resources folder the toolkit ships with
// (KAVELIN_UI_RESOURCES_DIR). Each widget adds a file <widget>_images.cpp to this folder
// with one recipe per image, in the frame layout and size its widget cuts it into:
//
//     KAVELIN_IMAGE(sliderThumb, "sliderThumb.png", 11, 22)
//     {
//         cairo_rectangle(cr, 0, 0, width, height);  // cr is over a cleared ARGB32 image
//         ...
//     }

#include <cairo.h>

#include <vector>

namespace Zorvanta::images {

struct ImageRecipe {
    const char* file; // the name the image is loaded by, with its extension
    int width;
    int height;
    void (*draw)(cairo_t* cr, int width, int height);
};

// Every recipe linked into the generator, in no particular order.
const std::vector<ImageRecipe>& Recipes();

struct RecipeRegistrar {
    explicit RecipeRegistrar(const ImageRecipe& recipe);
};

} // namespace Zorvanta::images

#define KAVELIN_IMAGE(ident, file, w, h)                                                                   \
    static void ident##_draw(cairo_t* cr, int width, int height);                                         \
    static const ::Zorvanta::images::RecipeRegistrar ident##_registrar({file, w, h, &ident##_draw});       \
    static void ident##_draw([[maybe_unused]] cairo_t* cr, [[maybe_unused]] int width, [[maybe_unused]] int height)
