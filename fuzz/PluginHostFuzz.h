#pragma once
// Shared by the front-object target and its seed writer: an input is a script of host
// calls, each an operation byte and its arguments, played on the process's one soft-synth
// object (PluginStateFuzz.h) from the state it had when made. HostScript writes such
// scripts for the seeds; the target reads them with kvfuzz::Reader.
#include "FuzzKit.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace kvfuzz {

enum HostOp : uint8_t {
    kOpEvent, // 4 message bytes, frame (int16): ProcessEvent
    kOpSetParam, // index, value (float bits): SetParam, then read back
    kOpTexts, // index, buffer size: GetParamDisplay, GetParamName, GetParamLabel
    kOpInfo, // index, value (int32): getInfo, getEnumText, getExtName, getClumpName
    kOpChord, // six int8: SetChord
    kOpFretChord, // six bytes: SetFretChord
    kOpQBPar, // knob (int32), value (int32): SetQBPar, GetQBPar
    kOpStroke, // key (int16), velocity (int16), stop: PlayStroke or StopStroke
    kOpPattern, // velocity, key (int16), option, stop: PlayPattern or StopPattern
    kOpQel, // parameter (int32), value (int32), knob (int32), value (int32): IQel
    kOpBlock, // frames (uint16), kind: a processing call
    kOpRate, // rate (float bits), block size (uint16): suspended, set, resumed
    kOpLevel, // offline or real time
    kOpJoystick, // on: the Joystick mode's switch
    kOpWah, // slot, on, value: the manual effect's calls
    kOpCount
};

// The index of a parameter call: one byte, 0xF0 and above meaning any 32-bit number next.
class HostScript {
public:
    HostScript& Event(uint8_t status, uint8_t d1, uint8_t d2, int16_t frame = 0)
    {
        return Op(kOpEvent).Byte(status).Byte(d1).Byte(d2).Byte(0).U16(static_cast<uint16_t>(frame));
    }
    HostScript& SetParam(int index, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        return Op(kOpSetParam).Index(index).U32(bits);
    }
    HostScript& Texts(int index, uint8_t size) { return Op(kOpTexts).Index(index).Byte(size); }
    HostScript& Info(int index, int32_t value) { return Op(kOpInfo).Index(index).U32(static_cast<uint32_t>(value)); }
    HostScript& Chord(int root, int type, int bass, int position, int sign, int bassSign)
    {
        Op(kOpChord);
        for (int v : {root, type, bass, position, sign, bassSign})
            Byte(static_cast<uint8_t>(v));
        return *this;
    }
    HostScript& FretChord(const int8_t (&frets)[6])
    {
        Op(kOpFretChord);
        for (int8_t f : frets)
            Byte(static_cast<uint8_t>(f));
        return *this;
    }
    HostScript& QBPar(int32_t knob, int32_t value) { return Op(kOpQBPar).U32(static_cast<uint32_t>(knob)).U32(static_cast<uint32_t>(value)); }
    HostScript& Stroke(int16_t key, int16_t velocity, bool stop)
    {
        return Op(kOpStroke).U16(static_cast<uint16_t>(key)).U16(static_cast<uint16_t>(velocity)).Byte(stop ? 1 : 0);
    }
    HostScript& Pattern(uint8_t velocity, int16_t key, uint8_t option, bool stop)
    {
        return Op(kOpPattern).Byte(velocity).U16(static_cast<uint16_t>(key)).Byte(option).Byte(stop ? 1 : 0);
    }
    HostScript& Qel(int32_t par, int32_t value, int32_t knob, int32_t knobValue)
    {
        return Op(kOpQel).U32(static_cast<uint32_t>(par)).U32(static_cast<uint32_t>(value))
            .U32(static_cast<uint32_t>(knob)).U32(static_cast<uint32_t>(knobValue));
    }
    HostScript& Block(uint16_t frames, uint8_t kind = 0) { return Op(kOpBlock).U16(frames).Byte(kind); }
    HostScript& Rate(float rate, uint16_t block)
    {
        uint32_t bits;
        std::memcpy(&bits, &rate, sizeof bits);
        return Op(kOpRate).U32(bits).U16(block);
    }
    HostScript& Level(bool offline) { return Op(kOpLevel).Byte(offline ? 1 : 0); }
    HostScript& Joystick(bool on) { return Op(kOpJoystick).Byte(on ? 1 : 0); }
    HostScript& Wah(uint8_t slot, bool on, uint8_t value) { return Op(kOpWah).Byte(slot).Byte(on ? 1 : 0).Byte(value); }

    const std::string& Bytes() const { return mBytes; }

private:
    HostScript& Op(HostOp op) { return Byte(op); }
    HostScript& Byte(uint8_t b)
    {
        mBytes.push_back(static_cast<char>(b));
        return *this;
    }
    HostScript& U16(uint16_t v) { return Byte(static_cast<uint8_t>(v)).Byte(static_cast<uint8_t>(v >> 8)); }
    HostScript& U32(uint32_t v) { return U16(static_cast<uint16_t>(v)).U16(static_cast<uint16_t>(v >> 16)); }
    HostScript& Index(int index)
    {
        if (index >= 0 && index < 0xF0)
            return Byte(static_cast<uint8_t>(index));
        return Byte(0xF0).U32(static_cast<uint32_t>(index));
    }
    std::string mBytes;
};

} // namespace kvfuzz
