#pragma once
// The effect descriptors: for each effect id the engine's effect slots can hold, its name
// and its parameters (kind, range, default), as the effect choosers show them. The common
// table serves every instrument kind; two small tables replace some rows for the
// acoustic kind (0) and the eight-string kind (2).
//
// Constant data, any thread.

#include <cstdint>

namespace Zorvanta {

struct FxParameter {
    int32_t kind; // how the effect editor presents the value (0 to 11)
    int32_t minimum;
    int32_t maximum;
    int32_t defaultValue;
};

struct FxDescriptor {
    int32_t id;
    int32_t parameterCount; // 0, 1 or 2; parameters beyond it are zero
    const char* name;
    FxParameter parameter1;
    FxParameter parameter2;
};
static_assert(sizeof(FxDescriptor) == 48, "a descriptor is a 48-byte record");

inline constexpr int kFxCommonCount = 48;
inline constexpr int kFxAcousticCount = 5;
inline constexpr int kFxGuitar8Count = 1;

extern const FxDescriptor __Fxs_common[kFxCommonCount];
extern const FxDescriptor __Fxs_acoustic[kFxAcousticCount];
extern const FxDescriptor __Fxs_guitar8[kFxGuitar8Count];
// For ids no table holds: the smallest 32-bit id, no parameters, "(unknown effect)".
extern const FxDescriptor __Fx_stub;

// The descriptor of id for the instrument kind, never none: kind 2 looks at the
// eight-string row first, kind 0 at the acoustic rows first, then the common table,
// else the stub.
const FxDescriptor* __Fxs(int id, int kind);

} // namespace Zorvanta
