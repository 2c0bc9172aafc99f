/*
 * Maps a page type to a newly allocated page, with one factory for the SequencerPage family and
 * one for the PatternMode family. The caller owns the result and still has to call Init and Create
 * on it.
 */
#include "editor/ChordModePages.h"
#include "editor/DirectPage.h"
#include "editor/HarmonyPage.h"
#include "editor/PageBase.h"
#include "editor/SequencerPage.h"
#include "editor/SoloPage.h"

namespace Zorvanta {

SequencerPage* SequencerPage::CreatePage(PageType type)
{
    switch (type) {
    case kHarmony:
        return new HarmonyPage;
    case kDirect:
        return new DirectPage;
    case kSolo:
        return new SoloPage;
    case kChord:
        return new ChordPage;
    case kBassAndChord:
        return new BassAndChordPage;
    case kBassAndPick:
        return new BassAndPickPage;
    }
    // Reached only for a value without a case above, so callers must be ready for null.
    return nullptr;
}

SequencerPage* PatternPage_CreatePage(SequencerPage::PageType type)
{
    switch (type) {
    case SequencerPage::kHarmony:
        return new PatternMode::HarmonyPage;
    case SequencerPage::kSolo:
        return new PatternMode::SoloPage;
    case SequencerPage::kChord:
        return new PatternMode::ChordPage;
    case SequencerPage::kBassAndChord:
        return new PatternMode::BassAndChordPage;
    case SequencerPage::kBassAndPick:
        return new PatternMode::BassAndPickPage;
    case SequencerPage::kDirect:
        // There is no direct page in this family, so this type also ends in null.
        break;
    }
    return nullptr;
}

} // namespace Zorvanta
