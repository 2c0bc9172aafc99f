#include "editor/DirectPage.h"
#include "editor/HarmonyPage.h"
#include "editor/PageBase.h"
#include "editor/SequencerPage.h"

namespace Zorvanta {

// The Solo and chord-mode pages are plain bases until their own pages exist.
SequencerPage* SequencerPage::CreatePage(PageType type)
{
    switch (type) {
    case kHarmony:
        return new HarmonyPage;
    case kDirect:
        return new DirectPage;
    case kSolo:
    case kChord:
    case kBassAndChord:
    case kBassAndPick:
        return new SequencerPageBase;
    }
    return nullptr;
}

SequencerPage* PatternPage_CreatePage(SequencerPage::PageType type)
{
    switch (type) {
    case SequencerPage::kHarmony:
        return new PatternMode::HarmonyPage;
    case SequencerPage::kSolo:
    case SequencerPage::kChord:
    case SequencerPage::kBassAndChord:
    case SequencerPage::kBassAndPick:
        return new PatternMode::PageBase;
    case SequencerPage::kDirect:
        break;
    }
    return nullptr;
}

} // namespace Zorvanta
