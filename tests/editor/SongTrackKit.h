#pragma once
// The song view under a test root with a song-track controller over an engine of doubles:
// the MIDI part (its MIDI context and preview player), the recording song and chord
// tracks over a small pattern library, the guitar engine's double and the editor knobs. The test ticks the root by hand (10 ms a tick).
#include "editor/FakePlayers.h"
#include "editor/FakeKnobs.h"
#include "editor/FakeQel.h"
#include "editor/FakeTracks.h"
#include "editor/Layouts.h"
#include "editor/LooperViewController.h"
#include "editor/PaneTreeDump.h"
#include "editor/PatternController.h"

#include "GuitarSynthDouble.h"
#include "ui/FakeTextBackend.h"
#include "ui/Pane.h"
#include "ui/ScrollBar.h"
#include "ui/TestRootPane.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kvtest {

struct SongTrackKit {
    explicit SongTrackKit(bool full = true)
    {
        synth.Reserve(256);
        knobs.Store(10, 80);
        knobs.Store(11, 4);
        knobs.Store(12, 4);
        part.Set("PatternTrack", static_cast<Zorvanta::MidiEffect*>(&song));
        part.Set("ChordTrack", static_cast<Zorvanta::MidiEffect*>(&chords));
        controller = std::make_unique<Zorvanta::PatternController>(&qel, &synth, &part, nullptr, &knobs);
        controller->SetPatternSource(&library);
        view = std::make_unique<CreatedView>(Layouts::loadSongView(full), root, Zorvanta::Rect(0, 0, 1200, 320));
        controller->AfterCreatePane(view->get(), Layouts::PaneId::kTimeline);
    }
    ~SongTrackKit()
    {
        controller.reset();
        view.reset();
    }

    Zorvanta::PatternController& c() { return *controller; }
    Zorvanta::Pane* Find(int id) const
    {
        return Zorvanta::FindByIdOutside(view->get(), id, view->Find(Layouts::PaneId::kSongLooper));
    }
    Zorvanta::ScrollBar* Bar() const { return controller->TimelineScrollBar(); }
    // A pane's centre in root coordinates.
    Zorvanta::Point Centre(Zorvanta::Pane* p) const
    {
        const Zorvanta::Rect r = p->BoundsInWorld();
        return Zorvanta::Point(r.x + r.width / 2, r.y + r.height / 2);
    }
    // A column of the track pane in root coordinates, at the pattern lane's middle.
    Zorvanta::Point TrackPoint(int x) const
    {
        const Zorvanta::Point origin = controller->TrackPane()->PositionInWorld();
        const Zorvanta::Rect& lane = controller->PatternLane();
        return Zorvanta::Point(origin.x + x, origin.y + lane.y + lane.height / 2);
    }
    void Command(int id)
    {
        auto* button = dynamic_cast<Zorvanta::Button*>(Find(id));
        ASSERT_NE(button, nullptr) << id;
        button->mCommand(button);
    }
    // The audio thread's start and the cursor task's next period.
    void StartPlaying()
    {
        part.context.playing = true;
        controller->startPlaying();
        root.Tick(4);
    }

    FakeTextBackend text;
    DefaultTextBackend fonts {text};
    FakeQel qel;
    GuitarSynthDouble synth;
    FakeKnobs knobs;
    FakeMidiPart part;
    FakeSongTrack song;
    FakeChordTrack chords;
    FakePatternLibrary library;
    TestRootPane root {Zorvanta::Rect(0, 0, 1200, 400)};
    std::unique_ptr<CreatedView> view;
    std::unique_ptr<Zorvanta::PatternController> controller;
};

} // namespace kvtest
