/*
 * Collects the recipes that registrars push during static initialisation into one list.
 */
#include "ImageRecipes.h"

namespace Zorvanta::images {

namespace {

std::vector<ImageRecipe>& Registry()
{
    // Built on first use, so registrars in other files may run in any order.
    static std::vector<ImageRecipe> recipes;
    return recipes;
}

} // namespace

const std::vector<ImageRecipe>& Recipes() { return Registry(); }

RecipeRegistrar::RecipeRegistrar(const ImageRecipe& recipe) { Registry().push_back(recipe); }

} // namespace Zorvanta::images
