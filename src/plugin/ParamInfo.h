#pragma once
// The host extension that describes the host parameters (extension number 4097): the
// description record, and the operations in their fixed slot order (hosts call them
// through the vtable: never reorder, insert or remove one).
//
// Thread roles: [control]. Every index is checked; outside 0..72 the answer is false.
#include <cstdint>

class IZVSSExParamInfo {
public:
    // One parameter's description.
    struct Info {
        enum Type : int32_t {
            kInteger = 1,
            kReal = 2,
            kSwitch = 3,
            kTextList = 4,
        };
        int32_t type = kInteger;
        float min = 0.0f;
        float max = 0.0f;
        float def = 0.0f;
        char name[32] = {};
        char label[32] = {};
        int32_t group = 0;
    };

    // Room of the texts the operations write, terminator included.
    static constexpr int kEnumTextSize = 32;
    static constexpr int kExtNameSize = 128;
    static constexpr int kClumpNameSize = 128;

    // 0 The description of host parameter i; false for a bad index, a null record, or a
    // sampler target without a description.
    virtual bool getInfo(int i, Info* info) = 0;
    // 1 The text of one value (at most 31 characters and the terminator); false for none.
    virtual bool getEnumText(int i, int value, char* text) = 0;
    // 2 The long name (kExtNameSize bytes of room); false for none.
    virtual bool getExtName(int i, char* text) = 0;
    // 3 Always false.
    virtual bool getExtText(int i, int value, char* text) = 0;
    // 4 The group's name, NUL-padded to kClumpNameSize bytes; false for an unnamed group.
    virtual bool getClumpName(int group, char* text) = 0;

protected:
    ~IZVSSExParamInfo() = default;
};
