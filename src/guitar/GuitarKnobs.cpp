#include "guitar/GuitarKnobs.h"

#include "base/MXEffect.h"

CGuitarKnobs::CGuitarKnobs(MXKnobsType* table, MXPresetsMaster* presets, MXEffect* owner)
    : MXKnobs(table, presets)
    , mOwner(owner)
{
}

CGuitarKnobs::~CGuitarKnobs() = default;

void CGuitarKnobs::OnKnobChanging(long id)
{
    if (mOwner)
        mOwner->OnKnobChanging(id);
}

void CGuitarKnobs::OnKnobChanged(long id)
{
    if (mOwner)
        mOwner->OnKnobChanged(id);
}
