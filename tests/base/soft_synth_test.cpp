/*
 * Guards the binary interface between a host and soft synths built as separate modules. One test
 * compares each operation's vtable slot with a fixed order, and another calls the interface's
 * default implementations through a minimal synth. The last loads a synth from a bundle and drives
 * it through the interface pointer; that synth records each call in a TestSynthLog owned by the
 * test, which is checked after nearly every call. Engines come from a factory, are released with
 * Destroy, and must be gone before their module or log.
 */
#include "base/SoftSynth.h"

#include "base/DynamicLibrary.h"
#include "base/StreamBuffer.h"
#include "module/TestSynthLog.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <string>

// Built by this folder's CMakeLists.txt: TestSynth.bundle/Contents/Linux/TestSynth.so.
#ifndef KAVELIN_TEST_SYNTH_BUNDLE
#error "KAVELIN_TEST_SYNTH_BUNDLE must name the soft-synth test bundle"
#endif

namespace {

// Only the pure operations; everything else is the interface's default.
class MinimalSynth final : public IZorvantaSoftSynth {
public:
    void Suspend() override { }
    void Resume() override { }
    // The object deletes itself. With the destructor private, code outside the class can neither
    // delete it nor place it on the stack, so Destroy is the way to end it.
    void Destroy() override { delete this; }
    void ProcessEvent(const char*, int) override { }
    void Process(float**, int) override { }
    void ProcessReplacing(float**, int) override { }
    void GetState(Zorvanta::OutputRandomAccessStream*) override { }
    void SetState(Zorvanta::InputRandomAccessStream*) override { }
    void GetEditorSize(int& width, int& height) override { width = height = 0; }
    bool OpenEditor(void*) override { return false; }
    bool CloseEditor() override { return false; }
    const char* ProductName() override { return "Minimal"; }
    int ProductVersion() override { return 1; }
    uint32_t ProductID() override { return 0; }
    const char* OutputName() override { return "MN"; }
    int MaxDataSize() override { return 0; }
    void Process64BitReplacing(double**, int) override { }
    bool SetProcessPrecision(ZVSS_PCSN) override { return false; }
    int SetMaxOutputs(int) override { return 0; }

private:
    ~MinimalSynth() = default;
};

// The vtable slot a pointer to a virtual member function names (Itanium C++ ABI: the
// pointer holds 1 + the slot's byte offset).
template<class F> long SlotOf(F member)
{
    // Mirrors a member function pointer under this ABI: the function or slot value, then the
    // adjustment to this.
    struct {
        uintptr_t ptr;
        ptrdiff_t adj;
    } rep;
    static_assert(sizeof member == sizeof rep);
    std::memcpy(&rep, &member, sizeof rep);
    // Function addresses are taken to be even, so an odd value marks a virtual member. With 8-byte
    // pointers, slot 2 lies at byte offset 16 and is held as 17, and (17 - 1) / 8 gives 2 again.
    if ((rep.ptr & 1) == 0)
        return -1; // not virtual
    return static_cast<long>((rep.ptr - 1) / sizeof(void*));
}

// Mixes the named ids with plain numbers, among them 0, -1 and both ends of the int32 range, since
// a synth may be asked for an id it does not know.
const IZVSSExID kExtensionIds[] = {ZVSSEx_Enum, ZVSSEx_ParamInfo, ZVSSEx_Zuruvove, ZVSSEx_Durnhelm,
    static_cast<IZVSSExID>(0), static_cast<IZVSSExID>(-1), static_cast<IZVSSExID>(2),
    static_cast<IZVSSExID>(4096), static_cast<IZVSSExID>(4098), static_cast<IZVSSExID>(8191),
    static_cast<IZVSSExID>(INT32_MAX), static_cast<IZVSSExID>(INT32_MIN)};

} // namespace

TEST(SoftSynth, OperationsKeepTheirSlots)
{
    using S = IZorvantaSoftSynth;
    using E = IZorvantaSamplerEngine;
    // Position in this list is the expected slot: 33 synth operations, then the 7 that the sampler
    // engine adds. Inserting, removing or reordering a virtual operation shifts the ones behind
    // it, and a module built earlier would then run the wrong function.
    const long slots[] = {SlotOf(&S::Suspend), SlotOf(&S::Resume), SlotOf(&S::Destroy),
        SlotOf(&S::SetSampleRate), SlotOf(&S::SetBlockSize), SlotOf(&S::ProcessEvent), SlotOf(&S::Process),
        SlotOf(&S::ProcessReplacing), SlotOf(&S::__deprecated__ZeroBuffers), SlotOf(&S::GetState),
        SlotOf(&S::SetState), SlotOf(&S::GetEditorSize), SlotOf(&S::OpenEditor), SlotOf(&S::CloseEditor),
        SlotOf(&S::DrawEditor), SlotOf(&S::MouseEditor), SlotOf(&S::CompanyName), SlotOf(&S::ProductName),
        SlotOf(&S::ProductVersion), SlotOf(&S::ProductID), SlotOf(&S::OutputName), SlotOf(&S::MaxDataSize),
        SlotOf(&S::GetParamNum), SlotOf(&S::GetParam), SlotOf(&S::SetParam), SlotOf(&S::GetParamLabel),
        SlotOf(&S::GetParamDisplay), SlotOf(&S::GetParamName), SlotOf(&S::QueryExtendedInterface),
        SlotOf(&S::SetCurrentProcessLevel), SlotOf(&S::Process64BitReplacing),
        SlotOf(&S::SetProcessPrecision), SlotOf(&S::SetMaxOutputs), SlotOf(&E::IsEditorOpened),
        SlotOf(&E::getChunk), SlotOf(&E::setChunk), SlotOf(&E::GetIGuitar), SlotOf(&E::GetISampler),
        SlotOf(&E::GetSGlobalsData), SlotOf(&E::SetMasterEngine)};
    static_assert(std::size(slots) == 40);
    for (long i = 0; i < 40; ++i)
        EXPECT_EQ(slots[i], i);
}

TEST(SoftSynth, DefaultsStoreTheSettingsAndAnswerNothing)
{
    // Called through the interface pointer, so operations that MinimalSynth does not override
    // reach the interface's defaults.
    IZorvantaSoftSynth* synth = new MinimalSynth;
    EXPECT_EQ(synth->mSampleRate, 44100.0f);
    EXPECT_EQ(synth->mBlockSize, 1024);
    EXPECT_EQ(synth->mHostCallback, nullptr);
    synth->SetSampleRate(48000.0f);
    synth->SetBlockSize(256);
    EXPECT_EQ(synth->mSampleRate, 48000.0f);
    EXPECT_EQ(synth->mBlockSize, 256);

    EXPECT_STREQ(synth->CompanyName(), "Zorvanta");
    EXPECT_EQ(synth->GetParamNum(), 0);
    EXPECT_EQ(synth->MouseEditor(3, 4), 0);
    synth->__deprecated__ZeroBuffers();
    synth->DrawEditor(nullptr);
    synth->SetCurrentProcessLevel(ZVSS_CPL_Realtime);
    for (int index : {-1, 0, 5, 1000}) {
        // The default SetParam keeps nothing, so GetParam still answers 0 for each index tried,
        // the negative one included.
        synth->SetParam(index, 0.5f);
        EXPECT_EQ(synth->GetParam(index), 0.0f);
    }

    using Text = void (IZorvantaSoftSynth::*)(int, char*, int);
    for (Text text : {&IZorvantaSoftSynth::GetParamLabel, &IZorvantaSoftSynth::GetParamDisplay,
             &IZorvantaSoftSynth::GetParamName}) {
        char buffer[8];
        std::memset(buffer, 'x', sizeof buffer);
        (synth->*text)(0, buffer, sizeof buffer);
        // Two bytes are compared, a terminator and an untouched x, so the default writes an empty
        // text and nothing beyond it.
        EXPECT_EQ(std::string(buffer, 2), std::string("\0x", 2));

        // With a size of 0 or -1 there is no room even for the terminator, so the buffer must stay
        // as it was. A null buffer must be tolerated whatever size is given.
        std::memset(buffer, 'x', sizeof buffer);
        (synth->*text)(0, buffer, 0);
        (synth->*text)(0, buffer, -1);
        EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'x'));
        (synth->*text)(0, nullptr, 8);
    }

    for (IZVSSExID id : kExtensionIds)
        EXPECT_EQ(synth->QueryExtendedInterface(id), nullptr) << id;
    synth->Destroy();
}

TEST(SoftSynth, AnImplementerInAnotherModuleIsDrivenThroughTheInterfacePointer)
{
    // The engines' code lives in this module, so it has to stay loaded until the Destroy calls at
    // the end have returned.
    Zorvanta::DynamicLibrary library;
    ASSERT_TRUE(library.Load(KAVELIN_TEST_SYNTH_BUNDLE));
    auto create = reinterpret_cast<TestSynthFactory>(library.GetProcAddress(kTestSynthFactoryName));
    ASSERT_NE(create, nullptr);
    // Nothing but the factory is exported.
    EXPECT_EQ(library.GetProcAddress("_ZN18IZorvantaSoftSynth11CompanyNameEv"), nullptr);

    // The synth writes here from the other module through the pointer it was given, so the log has
    // to outlive the engine.
    TestSynthLog log;
    IZorvantaSamplerEngine* engine = create(&log);
    ASSERT_NE(engine, nullptr);
    IZorvantaSoftSynth* synth = engine;

    // Each call must reach exactly the implementer's operation of the same slot.
    int calls = 0;
    // Call this once after each operation on the first engine. The log's total must have grown by
    // exactly one, so an operation that is recorded twice or not at all fails here. value is the
    // number the synth derived from its arguments, or 0 where it records none.
    auto reached = [&](int slot, int value = 0) {
        ++calls;
        EXPECT_EQ(log.calls, calls) << "slot " << slot;
        EXPECT_EQ(log.lastSlot, slot);
        EXPECT_EQ(log.lastInt, value) << "slot " << slot;
    };

    EXPECT_EQ(synth->mSampleRate, 44100.0f);
    EXPECT_EQ(synth->mBlockSize, 1024);
    synth->Suspend();
    reached(0);
    synth->SetSampleRate(96000.0f);
    reached(3, 96000);
    synth->SetBlockSize(64);
    reached(4, 64);
    EXPECT_EQ(synth->mSampleRate, 96000.0f); // the members sit where both sides expect
    EXPECT_EQ(synth->mBlockSize, 64);
    // The 8 arrives as the argument, while the 4 is the synth's own answer.
    EXPECT_EQ(synth->SetMaxOutputs(8), 4);
    reached(32, 8);
    EXPECT_TRUE(synth->SetProcessPrecision(ZVSS_PCSN_64));
    reached(31, 1);
    // A value outside the named precisions still arrives unchanged, and the synth refuses it.
    EXPECT_FALSE(synth->SetProcessPrecision(static_cast<ZVSS_PCSN>(2)));
    reached(31, 2);
    synth->SetCurrentProcessLevel(ZVSS_CPL_Realtime);
    reached(29, 2);
    synth->Resume();
    reached(1);

    const char noteOn[3] = {char(0x90), 60, 100};
    synth->ProcessEvent(noteOn, 12);
    // 0x90 is 144, so the expected number is 144012. The status byte must be read as unsigned,
    // since a signed char would make it negative.
    reached(5, 0x90 * 1000 + 12);
    // Filled with 1 so that adding instead of replacing would show: the first call must leave
    // 0.25, not 1.25. Process then works on the same buffer and takes it to 0.75.
    float left[4] = {1, 1, 1, 1};
    float* outputs[1] = {left};
    synth->ProcessReplacing(outputs, 4);
    reached(7, 4);
    EXPECT_EQ(left[3], 0.25f);
    synth->Process(outputs, 4);
    reached(6, 4);
    EXPECT_EQ(left[3], 0.75f);
    double wide[2] = {};
    double* wideOutputs[1] = {wide};
    synth->Process64BitReplacing(wideOutputs, 2);
    reached(30, 2);
    EXPECT_EQ(wide[1], 0.125);
    synth->__deprecated__ZeroBuffers();
    reached(8);

    // State through the base library's streams, which cross the boundary too.
    Zorvanta::StreamBuffer saved;
    {
        Zorvanta::MemoryStream out(saved);
        out.WriteInt32(1234);
        // Goes back to the start, because the write left the position behind the four bytes that
        // SetState is to read.
        out.Seek(0, 0);
        synth->SetState(&out);
        reached(10, 1234);
    }
    Zorvanta::StreamBuffer written;
    {
        Zorvanta::MemoryStream out(written);
        synth->GetState(&out);
        reached(9);
    }
    // The 1234 passed in through SetState must come back from GetState as the same four bytes.
    ASSERT_EQ(written.GetSize(), 4u);
    int32_t state = 0;
    std::memcpy(&state, written.GetBuffer(), 4);
    EXPECT_EQ(state, 1234);

    int width = 0, height = 0;
    synth->GetEditorSize(width, height);
    reached(11);
    // Packs both results into one number, 800 * 1000 + 588, so swapped width and height would
    // fail.
    EXPECT_EQ(width * 1000 + height, 800588);
    int parent = 0;
    EXPECT_TRUE(synth->OpenEditor(&parent));
    reached(12);
    EXPECT_TRUE(synth->CloseEditor());
    reached(13);
    // The synth records the last field, so the 800 also shows that both modules agree on the
    // struct's layout.
    ERect rect {0, 0, 588, 800};
    synth->DrawEditor(&rect);
    reached(14, 800);
    EXPECT_EQ(synth->MouseEditor(7, 9), 0);
    // The two coordinates are packed as 7 * 1000 + 9.
    reached(15, 7009);

    EXPECT_STREQ(synth->CompanyName(), "Zorvanta");
    reached(16);
    EXPECT_STREQ(synth->ProductName(), "Test Sampler");
    reached(17);
    EXPECT_EQ(synth->ProductVersion(), 4000);
    reached(18);
    EXPECT_EQ(synth->ProductID(), 0x54536D70u);
    reached(19);
    EXPECT_STREQ(synth->OutputName(), "TS");
    reached(20);
    EXPECT_EQ(synth->MaxDataSize(), 65536);
    reached(21);

    EXPECT_EQ(synth->GetParamNum(), 0);
    reached(22);
    EXPECT_EQ(synth->GetParam(3), 0.0f);
    reached(23, 3);
    synth->SetParam(4, 1.0f);
    reached(24, 4);
    char text[4] = {'x', 'x', 'x', 'x'};
    synth->GetParamLabel(5, text, 4);
    reached(25, 5);
    EXPECT_EQ(text[0], '\0');
    // Restored so that the terminator from the previous call cannot pass for one written by the
    // next.
    text[0] = 'x';
    synth->GetParamDisplay(6, text, 4);
    reached(26, 6);
    EXPECT_EQ(text[0], '\0');
    text[0] = 'x';
    // A size of 0 leaves no room for a terminator, so the x has to survive.
    synth->GetParamName(7, text, 0);
    reached(27, 7);
    EXPECT_EQ(text[0], 'x');
    for (IZVSSExID id : kExtensionIds) {
        EXPECT_EQ(synth->QueryExtendedInterface(id), nullptr);
        // The recorded number is the id itself, so even the extreme values cross the boundary
        // unchanged.
        reached(28, id);
    }

    EXPECT_FALSE(engine->IsEditorOpened());
    reached(33);
    void* block = nullptr;
    EXPECT_EQ(engine->getChunk(&block, false), 4);
    reached(34);
    ASSERT_NE(block, nullptr);
    int32_t restored = 99;
    EXPECT_EQ(engine->setChunk(&restored, 4, false), 1);
    reached(35, 4);
    // block was fetched before setChunk, yet it now reads 99. It therefore points at the engine's
    // own state and is not a snapshot, and the test does not free it.
    std::memcpy(&state, block, 4);
    EXPECT_EQ(state, 99);
    IGuitar* guitar = engine->GetIGuitar();
    reached(36);
    ISampler* sampler = engine->GetISampler();
    reached(37);
    EXPECT_NE(guitar, nullptr);
    // The two types are compared as plain addresses, which must differ: the engine hands out two
    // separate objects or subobjects.
    EXPECT_NE(static_cast<void*>(guitar), static_cast<void*>(sampler));
    void* globals = engine->GetSGlobalsData();
    reached(38);

    // A second sampler takes the first one's globals, each call through the interface.
    TestSynthLog secondLog;
    IZorvantaSamplerEngine* second = create(&secondLog);
    ASSERT_NE(second, nullptr);
    second->SetMasterEngine(engine);
    // reached watches the first engine's log, so calls on the second engine are checked directly
    // on secondLog.
    EXPECT_EQ(secondLog.lastSlot, 39);
    reached(38); // the master was asked for its globals
    EXPECT_EQ(second->GetSGlobalsData(), globals);
    // The second engine goes first, while the master whose globals it took still exists. Its
    // Destroy must not touch the first log, which the count in the final check confirms.
    second->Destroy();
    EXPECT_EQ(secondLog.lastSlot, 2);

    // The engine is gone after this call, but its log belongs to the test and can still be read.
    synth->Destroy();
    reached(2);
}
