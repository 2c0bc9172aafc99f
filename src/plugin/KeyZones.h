#pragma once
// What the editor's key classes need of the keyboard layout: the zone a key falls in,
// the key-switch keys, the left edge and the strum-test keys. KnobKeyZones answers them
// from the guitar knob set's zone knobs; tests put a layout of their own in its place.
//
// Thread roles: [any]; the answers read knobs only.
class CGuitarKnobs;

namespace plugin {

class IKeyZones {
public:
    // Zone numbers GetKeyType tells apart.
    static constexpr int kNoZone = -1;
    static constexpr int kZoneStrum = 11;
    static constexpr int kZoneSolo = 12;
    static constexpr int kZoneBass = 14;

    virtual int FindKbdZone(int key) const = 0;
    virtual int getKbdLeft() const = 0;
    // Negative when the key is no key switch.
    virtual int GetKeySwitchIdx(int key) const = 0;
    virtual bool isTestingStrumKey(int key) const = 0;
    virtual bool isStrings(int key) const = 0;

protected:
    ~IKeyZones() = default;
};

class KnobKeyZones final : public IKeyZones {
public:
    explicit KnobKeyZones(const CGuitarKnobs* knobs)
        : mKnobs(knobs)
    {
    }

    int FindKbdZone(int key) const override;
    int getKbdLeft() const override;
    int GetKeySwitchIdx(int key) const override;
    bool isTestingStrumKey(int key) const override;
    bool isStrings(int key) const override;

private:
    const CGuitarKnobs* mKnobs;
};

} // namespace plugin
