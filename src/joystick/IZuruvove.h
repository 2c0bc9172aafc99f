#pragma once
// IZuruvove: the Joystick mode's front interface, as the plug-in object holds it and the
// editor reaches it by the name "IZuruvove". See Zuruvove.h for what each call does and
// on which thread.
#include "base/Delegate.h"
#include "base/Stream.h"
#include "joystick/ChordMap.h"
#include "joystick/Controller.h"
#include "joystick/ITransport.h"
#include "joystick/Parameters.h"
#include "joystick/Performers.h"

class IGuitarSynth;
class Kord;

namespace Zuruvove {

class IZuruvove {
public:
    virtual ~IZuruvove() = default;
    virtual void SetSynth(IGuitarSynth* synth) = 0;
    virtual void SetSong(ITransport* transport, IScore* score) = 0;
    virtual void SetTonality(char root, TonalityTypeT type) = 0;
    virtual void SetChord(const Kord& chord) = 0;
    virtual void AuditChord() = 0;
    virtual void SetCurrentChordMap(const IChordMap& tab) = 0;
    // A new copy of the current tab; the caller deletes it.
    virtual IChordMap* GetCurrentChordMap() = 0;
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    virtual bool ProcessEvent(const unsigned char* message, int frame) = 0;
    virtual void Render(int frames) = 0;
    virtual void OnSongChanged() = 0;
    virtual void CreateLiveView(int, int, void*) = 0;
    virtual void DestroyLiveView() = 0;
    virtual bool Save(Zorvanta::OutputStream& out) const = 0;
    virtual bool Load(Zorvanta::InputStream& in) = 0;
    virtual void SetController(Zorvanta::Ref<Controller> controller) = 0;
    virtual Zorvanta::Ref<Controller> GetController() const = 0;
    virtual bool IsTarnelAbsent() const = 0;
    virtual IZuruvovePars* GetIZuruvovePars() = 0;
    virtual IControllerManager* GetIControllerManager() = 0;
    virtual void AddStrumEventListener(StrumListener* listener) = 0;
    virtual void RemoveStrumEventListener(StrumListener* listener) = 0;
    virtual void AddSoloEventListener(SoloListener* listener) = 0;
    virtual void RemoveSoloEventListener(SoloListener* listener) = 0;
};

} // namespace Zuruvove
