/*
 * Hands out string literals, so each returned pointer stays valid for the whole run, and a caller
 * must neither free it nor write through it.
 */
#include "base/ModuleTexts.h"

namespace Zorvanta {

const char* GetModuleName() { return "Kavelin"; }

const char* GetModuleAboutImage() { return "about-kavel.png"; }

const char* GetDirectModeText()
{
    return "Full Sound\t(C1-D5) - Ch 1, 2, 5, 6, 7\n"
           "Mute\t(C1-D5) - Ch 3, 4, 9\n"
           "Bridge Mute\t(C1-D5) - Ch 8\n"
           "Harmonics\t(C1-D5) - Ch 13, 14\n"
           "Pinch Harmonics\t(C#1-D5)- Ch 10\n"
           "Slap+Noises\t(E1-D5) - Ch 12\n"
           "Scrapes\t(C1-C#5)- Ch 11\n"
           "Release Noise\t(C1-D5) - Ch 15\n"
           "Fret Noise\t(C1-D5) - Ch 16";
}

} // namespace Zorvanta
