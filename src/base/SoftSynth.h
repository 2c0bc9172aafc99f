#pragma once
// The soft-synth interface: how a host drives a software instrument, and how the plug-in
// front object drives its samplers. Implementers live in other libraries than their
// callers (the engine bundle, the standalone application, test modules), so the virtual
// operations below keep a fixed slot order that both sides rely on: never reorder,
// insert or remove one, and add new ones only in a new derived interface. The slot
// number is written before each operation.
//
// IZorvantaSoftSynth has no virtual destructor: an implementer is deleted only through
// its own Destroy. Fourteen operations have default bodies (marked "default:") that
// implementers inherit where they have nothing better to do.
//
// Calling order implementers rely on: sample rate and block size are set and Resume is
// called before the first processing call; between Resume and Suspend the events of a
// block arrive through ProcessEvent (frame offsets within that block), then one
// processing call renders the block, of at most mBlockSize frames.
//
// Thread roles:
//   [audio]   the host's audio thread: no allocation, no blocking lock, no I/O
//   [control] a non-real-time thread (host set-up, UI, loader), one at a time
//   [any]     either; implementations must be safe on the audio thread
//
// Exported factories that create implementers are declared with ZV_EXPORT
// (base/Export.h).

#include <cstdint>

namespace Zorvanta {
class InputRandomAccessStream;
class OutputRandomAccessStream;
} // namespace Zorvanta

class IGuitar;
class ISampler;

// The host's current process level. Other values are passed through unchanged.
enum ZVSS_CPL : int32_t {
    ZVSS_CPL_Unknown = 0,
    ZVSS_CPL_Offline = 1, // rendering need not keep up with real time: the sampler may
                          // wait for sample data
    ZVSS_CPL_Realtime = 2, // set by the standalone application once its device runs
};

// Processing precision; other values are refused.
enum ZVSS_PCSN : int32_t {
    ZVSS_PCSN_32 = 0, // float buffers: ProcessReplacing, Process
    ZVSS_PCSN_64 = 1, // double buffers: Process64BitReplacing
};

// Identifier of an extension interface, asked for with QueryExtendedInterface. Any other
// value may be asked for and answers null.
enum IZVSSExID : int32_t {
    ZVSSEx_Enum = 1, // IZVSSExEnum: banks, programs, notes and controllers
    ZVSSEx_ParamInfo = 4097, // IZVSSExParamInfo: descriptions of the host parameters
    ZVSSEx_Zuruvove = 4099, // IZuruvove: the Joystick mode's front interface
    ZVSSEx_Durnhelm = 8192, // IZVSSExDurnhelm: driving the guitar from another application
};

// The rectangle handed to DrawEditor; nothing reads it.
struct ERect {
    int16_t top;
    int16_t left;
    int16_t bottom;
    int16_t right;
};

// How an implementer tells its host that a host parameter changes: event 0 a gesture
// begins, 1 the value changed, 2 the gesture ends. Called on the thread that changed it.
using ZVSS_HostCallback = void (*)(int32_t parameter, int32_t event, void* user);

// The sample rates the engine's objects take, in hertz; others are refused.
inline constexpr float kZVSSMinSampleRate = 1.0f;
inline constexpr float kZVSSMaxSampleRate = 768000.0f;

class IZorvantaSoftSynth {
public:
    IZorvantaSoftSynth() = default;
    IZorvantaSoftSynth(const IZorvantaSoftSynth&) = delete;
    IZorvantaSoftSynth& operator=(const IZorvantaSoftSynth&) = delete;

    // 0 [control] Stops processing.
    virtual void Suspend() = 0;
    // 1 [control] Starts processing.
    virtual void Resume() = 0;
    // 2 [control] Deletes the object (through the implementer's own destructor).
    virtual void Destroy() = 0;
    // 3 [control] While suspended. Default: stores rate in mSampleRate.
    virtual void SetSampleRate(float rate);
    // 4 [control] While suspended. Default: stores frames in mBlockSize.
    virtual void SetBlockSize(int frames);
    // 5 [audio] One MIDI message, status byte first, at a frame of the coming block.
    virtual void ProcessEvent(const char* message, int deltaFrames) = 0;
    // 6 [audio] Renders frames, adding to what the output buffers hold.
    virtual void Process(float** outputs, int frames) = 0;
    // 7 [audio] Renders frames, replacing what the output buffers hold.
    virtual void ProcessReplacing(float** outputs, int frames) = 0;
    // 8 [any] Default: does nothing. Kept for its slot.
    virtual void __deprecated__ZeroBuffers();
    // 9 [control] Writes the complete state.
    virtual void GetState(Zorvanta::OutputRandomAccessStream* stream) = 0;
    // 10 [control] Restores the state.
    virtual void SetState(Zorvanta::InputRandomAccessStream* stream) = 0;
    // 11 [control] The editor's size in pixels; 0 and 0 without an editor.
    virtual void GetEditorSize(int& width, int& height) = 0;
    // 12 [control] Opens the editor on the host's parent view or pane.
    virtual bool OpenEditor(void* parent) = 0;
    // 13 [control]
    virtual bool CloseEditor() = 0;
    // 14 [control] Default: does nothing.
    virtual void DrawEditor(ERect* rect);
    // 15 [control] Default: 0.
    virtual int MouseEditor(int x, int y);
    // 16 [any] Default: "Zorvanta".
    virtual const char* CompanyName();
    // 17 [any] The product's display name.
    virtual const char* ProductName() = 0;
    // 18 [any] The version as a number: 4000 for "4.0.0".
    virtual int ProductVersion() = 0;
    // 19 [any] A four-character product code.
    virtual uint32_t ProductID() = 0;
    // 20 [any] A short two-letter name.
    virtual const char* OutputName() = 0;
    // 21 [any] The largest state GetState writes, in bytes.
    virtual int MaxDataSize() = 0;
    // 22 [any] Number of host parameters. Default: 0.
    virtual int GetParamNum();
    // 23 [any] A host parameter's value, 0.0 to 1.0. Default: 0.0.
    virtual float GetParam(int index);
    // 24 [any] Default: does nothing.
    virtual void SetParam(int index, float value);
    // 25 [control] A parameter's unit label into text (size bytes, terminator
    // included). Default: the empty string when size > 0, nothing otherwise.
    virtual void GetParamLabel(int index, char* text, int size);
    // 26 [control] A parameter's value as text. Default as GetParamLabel.
    virtual void GetParamDisplay(int index, char* text, int size);
    // 27 [control] A parameter's name. Default as GetParamLabel.
    virtual void GetParamName(int index, char* text, int size);
    // 28 [control] An extension interface, or null. Default: null for every id.
    virtual void* QueryExtendedInterface(IZVSSExID id);
    // 29 [any] The host's current process level. Default: does nothing.
    virtual void SetCurrentProcessLevel(ZVSS_CPL level);
    // 30 [audio] As ProcessReplacing, with double buffers.
    virtual void Process64BitReplacing(double** outputs, int frames) = 0;
    // 31 [control] Chooses float or double processing; true when accepted.
    virtual bool SetProcessPrecision(ZVSS_PCSN precision) = 0;
    // 32 [control] Asks for up to count outputs; returns the number set up.
    virtual int SetMaxOutputs(int count) = 0;

    // Set by the last SetSampleRate, in hertz; read by implementers [any].
    float mSampleRate = 44100.0f;
    // The most frames one processing call renders, set by the last SetBlockSize.
    int32_t mBlockSize = 1024;
    // The host's parameter callback and its user data; null until the host sets them,
    // which it does before Resume.
    ZVSS_HostCallback mHostCallback = nullptr;
    void* mHostCallbackData = nullptr;

protected:
    // Not virtual: the object is deleted only by Destroy.
    ~IZorvantaSoftSynth() = default;
};

// What the plug-in front object needs of a sampler beyond a soft synth. Slots 0 to 32
// are those of IZorvantaSoftSynth.
class IZorvantaSamplerEngine : public IZorvantaSoftSynth {
public:
    // 33 [any] Whether the sampler's own editor is open.
    virtual bool IsEditorOpened() = 0;
    // 34 [control] The state as one block that the sampler owns: its address in
    // data, its size as the result (0 on failure). The flag is not used.
    virtual int getChunk(void** data, bool flag) = 0;
    // 35 [control] Restores the state from such a block. The flag is not used.
    virtual int setChunk(void* data, int size, bool flag) = 0;
    // 36 [any] The instrument interface; lives as long as the sampler.
    virtual IGuitar* GetIGuitar() = 0;
    // 37 [any] The parameter interface; lives as long as the sampler.
    virtual ISampler* GetISampler() = 0;
    // 38 [any] The sampler's block of global engine data.
    virtual void* GetSGlobalsData() = 0;
    // 39 [control] Uses master's global engine data from now on, so that two
    // samplers of one front object play alike.
    virtual void SetMasterEngine(IZorvantaSamplerEngine* master) = 0;

protected:
    ~IZorvantaSamplerEngine() = default;
};

// The string-keyed interface query. A plug-in answers its host and its editor through it,
// and a host answers the plug-in's questions through its own. Names compare exactly
// (case included); a name not answered gives null. An answer is a part of the answering
// object: the caller takes no reference and stops using it once that object is gone.
class IZorvantaHost {
public:
    // 0 [any]
    virtual void* get_interface(const char* name) = 0;

protected:
    ~IZorvantaHost() = default;
};

// A plug-in's connection to its host.
class IZorvantaPlugin {
public:
    // 0 [control] The host stays valid until Disconnect; it must not be null.
    virtual void Connect(IZorvantaHost* host) = 0;
    // 1 [control] Forgets the host.
    virtual void Disconnect() = 0;

protected:
    ~IZorvantaPlugin() = default;
};
