#pragma once
// CGuitarKnobs: the guitar knob set of one plug-in instance. Every setting of the
// performance engine is a knob addressed by number (KnobIds.h names the ones the code
// uses); the engines of one instance share the set and read a knob when they need it.
// Every change is reported to the owning effect object, before (OnKnobChanging) and after
// (OnKnobChanged), which hands it on to the guitar engine.
//
// Thread roles: values are written from control threads (editor, presets, knob files)
// and from the audio thread (the engine's display outputs); the guitar engine serialises
// writers with its engine lock (GuitarEngine.h). Reads are [any].
#include "base/MXKnobs.h"

class MXEffect;

class CGuitarKnobs : public MXKnobs {
public:
    // [control] A set over a knob table, every knob at its default, reporting to owner
    // (which may be null: then changes are reported to nobody).
    CGuitarKnobs(MXKnobsType* table, MXPresetsMaster* presets, MXEffect* owner);
    ~CGuitarKnobs() override;

    void OnKnobChanged(long id) override;
    void OnKnobChanging(long id) override;

    MXEffect* GetOwner() const { return mOwner; }

private:
    MXEffect* mOwner;
};
