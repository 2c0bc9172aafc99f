#pragma once
// Shared by the soft-synth test module and the tests that load it: the module's
// implementer notes every operation it runs here, so the host side can tell which slot
// a call through the interface reached.

struct TestSynthLog {
    int calls = 0; // operations run so far
    int lastSlot = -1; // slot of the latest
    int lastInt = 0; // an integer the latest one was given, where it has one
};

class IZorvantaSamplerEngine;

// The module's factory: a new implementer that logs into log. Deleted through Destroy.
using TestSynthFactory = IZorvantaSamplerEngine* (*)(TestSynthLog* log);
inline constexpr const char* kTestSynthFactoryName = "kavelin_test_create_sampler";
