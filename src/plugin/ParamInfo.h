#pragma once
// The host extension that describes parameters (extension number 4097), as far as the
// editor interface needs it now: the description record. The extension's operations
// join this class with the host-parameter table.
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

protected:
    ~IZVSSExParamInfo() = default;
};
