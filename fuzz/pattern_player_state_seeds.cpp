// Pattern player states written by the player itself: the defaults, and a loaded
// pattern with channel, parameters, thru, tempo type, drag repeat and a filter text.
#include "FuzzKit.h"
#include "LooperFuzzKit.h"

#include "base/StreamBuffer.h"
#include "looper/CLooper.h"

using namespace Zorvanta;

void kvfuzz::WriteSeeds(Seeds& seeds)
{
    CLooper player;
    player.InitWithPath("/library/Loops");
    seeds.Add("defaults", kvfuzz::SavedState(player));

    CMidiTrack pattern;
    pattern.mTPQ = 480;
    for (int i = 0; i < 8; ++i) {
        MfxEvent note;
        note.mTime = i * 240;
        note.mKind = MfxEvent::Note;
        note.mKey = static_cast<uint8_t>(i % 3 ? 1 : 13);
        note.mVelocity = 100;
        note.mDuration = 200;
        pattern.insert(note);
    }
    player.set_track(pattern);
    player.SetStyleName("Rock");
    player.SetPatternName("Strum 1");
    player.SetChPort(2, 1);
    player.setVeloPlus(12);
    player.usePitchWheel(true);
    player.TempoType(0);
    player.setDnDRepeat(4);
    player.setFilterSettings("style=Rock");
    seeds.Add("loaded", kvfuzz::SavedState(player));
}
