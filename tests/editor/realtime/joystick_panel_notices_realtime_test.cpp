/*
 * Checks that parameter notices from two sources, the engine and the joystick parameter set,
 * allocate nothing on the audio thread and reach the panel at the next tick. Values are stored
 * before they are announced, and the panel's number editors, found by their position, are read
 * before and after the tick. Many changes announced together and one change alone are both tried.
 */
#include "AllocCounter.h"

#include "base/RealTime.h"
#include "editor/FakeHost.h"
#include "editor/FakeJoystickMode.h"
#include "editor/FakeQel.h"
#include "editor/ZuruvoveView.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

using namespace Zorvanta;
namespace zv = Zorvanta::Zuruvove;

namespace {

// A parameter set whose changes a test can announce from any thread without the fake's
// call log (which allocates).
struct AnnouncingPars : kvtest::FakeZuruvovePars {
    void AddParsListener(::Zuruvove::ParListener* l) override
    {
        // Remembers one listener, the last added; once it is removed, Announce still stores values
        // but tells nobody.
        listener = l;
        FakeZuruvovePars::AddParsListener(l);
    }
    void RemoveParsListener(::Zuruvove::ParListener* l) override
    {
        listener = nullptr;
        FakeZuruvovePars::RemoveParsListener(l);
    }
    void Announce(int id, int value)
    {
        // Stored before the call, so a listener that reads the set sees the new value; the value
        // passed on is read back from the set too.
        Store(id, value);
        if (listener)
            (*listener)(id, GetPar(id));
    }
    ::Zuruvove::ParListener* listener = nullptr;
};

// Walks the pane tree with an explicit stack and returns the first number editor whose frame
// equals the given one, or null. The last child is popped first, so of two siblings with equal
// frames the later one is returned.
NumberEditor* EditorAt(Pane& root, const Rect& frame)
{
    std::vector<Pane*> todo {&root};
    while (!todo.empty()) {
        Pane* p = todo.back();
        todo.pop_back();
        if (auto* e = dynamic_cast<NumberEditor*>(p); e && p->Frame() == frame)
            return e;
        for (int i = 0; i < p->SubpaneCount(); ++i)
            todo.push_back(p->SubpaneAt(i));
    }
    return nullptr;
}

} // namespace

TEST(JoystickPanelNoticesThreads, NoticesFromTheAudioThreadAllocateNothingAndShowAfterTheTick)
{
    kvtest::FakeQel qel;
    kvtest::FakeJoystickMode mode;
    AnnouncingPars pars;
    pars.Store(1, 2);
    kvtest::FakeHost host;
    host.Answer("IZuruvove", static_cast<::Zuruvove::IZuruvove*>(&mode));
    kvtest::FakeMidiPortProbe probe(platform::MidiPortState::PortPresent);
    kvtest::TestRootPane root(Rect(0, 0, 900, 420));
    auto view = std::make_unique<ZuruvoveView>(&pars, &host, &qel, &root);
    view->SetPortProbe(&probe);
    view->Create(&root, Rect(0, 0, 900, 420));
    NumberEditor* velo = EditorAt(*view->SettingsContent(), Rect(97, 4, 46, 23)); // engine 13
    NumberEditor* transpose = EditorAt(*view->Page(0), Rect(157, 37, 32, 23)); // Joystick 48
    ASSERT_TRUE(velo && transpose);
    ASSERT_EQ(velo->GetValue(), 0);

    qel.Store(static_cast<EQelPars>(13), 2);
    const size_t allocations = kvtest::AllocationsOnAudioThread([&] {
        for (int round = 0; round < 200; ++round) {
            qel.FireParChanged(static_cast<EQelPars>(13));
            pars.Announce(48, 3 + round % 2);
            pars.Announce(1, round % 2 ? 5 : 1);
            if (round % 50 == 0)
                qel.FireAllParsChanged();
        }
    });
    EXPECT_EQ(allocations, 0u);
    EXPECT_EQ(velo->GetValue(), 0) << "nothing changes before the UI thread's tick";
    EXPECT_TRUE(view->Page(0)->IsVisible());
    EXPECT_NE(view->HandOff().Pending(), 0u);

    root.Tick();
    EXPECT_EQ(velo->GetValue(), 2);
    // The last round is 199, which is odd: 3 + 199 % 2 gives 4, and the play mode is left at 5.
    EXPECT_EQ(transpose->GetValue(), 4);
    EXPECT_FALSE(view->Page(0)->IsVisible());
    EXPECT_TRUE(view->Page(2)->IsVisible()); // the last play mode announced, 5
    EXPECT_EQ(view->HandOff().Pending(), 0u);

    // One Joystick notice alone takes the per-id path.
    std::thread([&] { pars.Announce(48, -2); }).join();
    root.Tick();
    EXPECT_EQ(transpose->GetValue(), -2);
    view->Destroy();
}
