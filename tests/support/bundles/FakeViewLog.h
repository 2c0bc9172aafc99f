#pragma once
// What the fake view library records, for the tests that load it through the engine (or
// a program that does). The library exports FakeViewLog(), which returns its one record;
// a test reaches it by loading the same library file itself. With KAVELIN_FAKE_VIEW_LOG
// set, each call is also written as a line to that file, for tests that watch a program.
class IZorvantaHost;

struct FakeViewRecord {
    // ZVGuitarView
    int viewsMade = 0;
    int viewsReleased = 0;
    int creates = 0;
    int destroys = 0;
    void* lastParent = nullptr;
    // Whether the host given to Create answered the engine's interface "IQel".
    bool hostAnsweredIQel = false;
    // WVRootPane
    int rootPanesMade = 0;
    int rootPanesDeleted = 0;
    int attaches = 0;
    int detaches = 0;
    unsigned long lastWindow = 0;
    int lastWidth = 0;
    int lastHeight = 0;
};

using FakeViewLogFn = FakeViewRecord* (*)();
