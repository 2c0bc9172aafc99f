// kavelin_ui_images <folder>: draws every image recipe into <folder> as a PNG file.
#include "ImageRecipes.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: kavelin_ui_images <folder>\n");
        return 2;
    }
    const std::string folder = std::string(argv[1]) + "/";
    int failures = 0;
    for (const auto& recipe : Zorvanta::images::Recipes()) {
        cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, recipe.width, recipe.height);
        cairo_t* cr = cairo_create(image);
        recipe.draw(cr, recipe.width, recipe.height);
        // Cairo keeps a context's first error, so this one check covers all the recipe's drawing
        // calls; it must come before cairo_destroy.
        const cairo_status_t drawn = cairo_status(cr);
        cairo_destroy(cr);
        const std::string path = folder + recipe.file;
        // A failure is reported and counted but the loop goes on, so one run names every image
        // that could not be made and then exits with 1.
        if (drawn != CAIRO_STATUS_SUCCESS || cairo_surface_write_to_png(image, path.c_str()) != CAIRO_STATUS_SUCCESS) {
            std::fprintf(stderr, "kavelin_ui_images: cannot make %s\n", path.c_str());
            ++failures;
        }
        cairo_surface_destroy(image);
    }
    return failures ? 1 : 0;
}
