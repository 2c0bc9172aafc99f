/*
 * Puts the engine into the library's pattern mode and tests for it; without an engine the switch
 * does nothing and the test answers false.
 */
#include "editor/LooperLibraryController.h"

#include "plugin/IQel.h"

namespace Zorvanta {

void LooperLibraryController::SetLibraryMode()
{
    if (mQel)
        mQel->SetPar(kQelPatternMode, kLibraryPatternMode);
}

bool LooperLibraryController::IsInLibraryMode() const
{
    return mQel && mQel->GetPar(kQelPatternMode) == kLibraryPatternMode;
}

} // namespace Zorvanta
