/*
 * Holds the fixed value texts of the effect parameter combos and picks the list for a parameter
 * kind and instrument kind. The position of a text in its list is what FxValueOfItem and
 * FxItemOfValue convert, so reordering or inserting texts changes which engine value each one
 * stands for.
 */
#include "editor/FxCatalogue.h"

#include "ui/EffectDescriptors.h"

#include <cstring>

namespace Zorvanta {

namespace {

// Each list is one string literal of NUL-separated texts; the literal's own terminator
// closes the last text and the explicit "\0" at the end makes the closing empty text.
constexpr const char kDurations[] = "4th\0" "4T\0" "8th\0" "8T\0" "16th\0" "16T\0" "32nd\0" "32T\0" "64th\0" "64T\0";
constexpr const char kIntervals[] = "mono\0" "4th down\0" "5th up\0" "Octave\0" "Power\0" "Power2\0" "2 Octaves\0"
                                    "Pwr Oct\0" "Pwr 2 Oct\0" "4th up\0" "b5 up\0" "Pwr b5+Oct\0";
// Item 0 stands for value -1 and "Open" for 0, so "Fret 3" is item 4 and value 3.
constexpr const char kFretsAcoustic[] = "D#5 ... G#5\0" "Open\0" "Fret 1\0" "Fret 2\0" "Fret 3   *\0" "Fret 4\0"
                                        "Fret 5   *\0" "Fret 6\0" "Fret 7   *\0" "Fret 8\0" "Fret 9   *\0"
                                        "Fret 10\0" "Fret 11\0" "Fret 12 * *\0" "Fret 13\0";
constexpr const char kFretsElectric[] = "D#5 ... C6\0" "Open\0" "Fret 1\0" "Fret 2\0" "Fret 3   *\0" "Fret 4\0"
                                        "Fret 5   *\0" "Fret 6\0" "Fret 7   *\0" "Fret 8\0" "Fret 9   *\0"
                                        "Fret 10\0" "Fret 11\0" "Fret 12 * *\0" "Fret 13\0" "Fret 14\0"
                                        "Fret 15  *\0" "Fret 16\0" "Fret 17  *\0" "Fret 18\0";
constexpr const char kWahWahModes[] = "MIDI Control\0" "Auto Positive\0" "Auto Negative\0" "Modulation\0";
constexpr const char kFeedbacks[] = "8\0" "5'\0" "8'\0" "5''\0" "8''\0" "5'''\0";
constexpr const char kStrings[] = "1\0" "2\0" "3\0" "4\0" "5\0" "6\0" "auto\0";
// "auto" is the last item and so depends on the list: value 6 with six strings, value 8 with
// eight.
constexpr const char kEightStrings[] = "1\0" "2\0" "3\0" "4\0" "5\0" "6\0" "7\0" "8\0" "auto\0";
constexpr const char kModes[] = "Chords\0" "Bass'n'Chord\0" "Bass'n'Pick\0";
constexpr const char kSens[] = "off\0" "1\0" "2\0" "3\0";
// This list runs downwards: item 0 stands for 3, item 3 for 0 and item 6 for -3.
constexpr const char kTranspose[] = "+3 octaves\0" "+2 octaves\0" "+1 octave\0" "0\0" "-1 octave\0" "-2 octaves\0"
                                    "-3 octaves\0";
constexpr const char kHTranspose[] = "+1 octave\0" "unison\0";

} // namespace

const char* FxValueList(int kind, int instrumentKind)
{
    switch (kind) {
    case 2:
        return kDurations;
    case 3:
        return kIntervals;
    case 4:
        // Instrument kind 2 shares the electric frets; only kind 0 gets the shorter list.
        return instrumentKind == 0 ? kFretsAcoustic : kFretsElectric;
    case 5:
        return kWahWahModes;
    case 6:
        return kFeedbacks;
    case 7:
        return instrumentKind == 2 ? kEightStrings : kStrings;
    case 8:
        return kModes;
    case 9:
        return kSens;
    case 10:
        return kTranspose;
    case 11:
        return kHTranspose;
    default:
        return nullptr;
    }
}

int FxValueListCount(const char* list)
{
    int n = 0;
    // Steps from text to text until it meets the empty one, so the two texts of kHTranspose count
    // 2; a null list never enters the loop.
    for (const char* p = list; p && *p; p += std::strlen(p) + 1)
        ++n;
    return n;
}

const char* FxName(int id, int instrumentKind) { return __Fxs(id, instrumentKind)->name; }

} // namespace Zorvanta
