#pragma once
// The song view's controller with its editing input, over the recording tracks, and a
// pattern library that both the preview player's tree (where insertions look patterns up)
// and the clips' pattern source (where pastes resolve them) hold: the style
// "Pattern Library\Rock" with "One.mid" (one bar) and "Two.mid" (two bars), and the
// endings the strum commands insert. The track pane has the keyboard focus and the
// engine is in Song mode.
#include "SongTrackKit.h"

#include "TempDir.h"

#include "editor/CheckedChordReader.h"
#include "editor/PatternPayload.h"
#include "editor/ScriptedFiles.h"
#include "editor/SongTrackEditor.h"
#include "looper/PatternTree.h"
#include "plugin/QelPars.h"
#include "ui/RecordingGraphicsContext.h"

#include <filesystem>
#include <string>

namespace kvtest {

inline constexpr const char* kRock = "Pattern Library\\Rock";

struct SongEditorKit : SongTrackKit {
    static constexpr long kBar = 3840;

    SongEditorKit()
    {
        const std::string rock = dir.path() + "/Pattern Library/Rock/";
        const std::string endings = dir.path() + "/Pattern Library/Endings/Endings_4th/";
        std::filesystem::create_directories(rock);
        std::filesystem::create_directories(endings);
        Write(rock + "One.mid", kRock, "One.mid", PatternFile(1));
        Write(rock + "Two.mid", kRock, "Two.mid", PatternFile(2));
        Write(endings + "01_Endings.mid", Zorvanta::SongTrackEditor::kEndingsStyle, "01_Endings.mid", PatternFile(1));
        Write(endings + "03_Endings.mid", Zorvanta::SongTrackEditor::kEndingsStyle, "03_Endings.mid", PatternFile(1));
        tree.SetRoot(dir.path().c_str());
        part.preview.SetPatternTree(&tree);
        qel.SetPar(kQelPatternMode, Zorvanta::PatternController::kSongPlayMode);
        qel.Take();
        c().SetFileChooser(&files);
        c().TrackPane()->SetFocus();
    }
    ~SongEditorKit() { part.preview.SetPatternTree(nullptr); }

    void Write(const std::string& path, const char* style, const char* pattern, const std::string& bytes)
    {
        WriteFileBytes(path, bytes);
        library.Add(style, pattern, bytes);
    }

    Zorvanta::SongTrackEditor& e() { return c().Editor(); }

    // A point of the track pane (its coordinates) in root coordinates.
    Zorvanta::Point World(Zorvanta::Point local) const
    {
        const Zorvanta::Point origin = controller->TrackPane()->PositionInWorld();
        return Zorvanta::Point(origin.x + local.x, origin.y + local.y);
    }
    // The column of a tick and the middle of a lane, in track-pane coordinates.
    Zorvanta::Point InPatterns(long tick) const
    {
        const Zorvanta::Rect& p = controller->PatternLane();
        return Zorvanta::Point(controller->tickToX(tick), p.y + p.height / 2);
    }
    Zorvanta::Point InChords(long tick) const
    {
        const Zorvanta::Rect& k = controller->ChordLane();
        return Zorvanta::Point(controller->tickToX(tick) + 3, k.y + k.height / 2);
    }
    // Pixels of a span of ticks.
    int Pixels(long ticks) const
    {
        return static_cast<int>(ticks * controller->PatternLane().width / controller->VisibleTicks());
    }

    // Mouse gestures at track-pane points.
    void Press(Zorvanta::Point p, unsigned mods = 0, Zorvanta::MouseButtons b = Zorvanta::MouseButtons::Left,
        int clicks = 1)
    {
        const Zorvanta::Point w = World(p);
        root.Press(w.x, w.y, b, mods, clicks);
    }
    void DragTo(Zorvanta::Point p, unsigned mods = 0)
    {
        const Zorvanta::Point w = World(p);
        root.DragTo(w.x, w.y, Zorvanta::MouseButtons::Left, mods);
    }
    void Release(Zorvanta::Point p, unsigned mods = 0)
    {
        const Zorvanta::Point w = World(p);
        root.Release(w.x, w.y, Zorvanta::MouseButtons::Left, mods);
    }
    // Draws the timeline, which leaves the chord boxes the chord lane hits.
    void Draw()
    {
        RecordingGraphicsContext gc(root.Bounds());
        root.PaintInto(gc);
    }
    bool Drop(int action, long tick, const DragPayload& payload)
    {
        const Zorvanta::Point w = World(InPatterns(tick));
        return root.SendDrag(action, w.x, w.y, &payload);
    }

    std::set<int> Fragments() const { return controller->PatternSelection(); }
    std::set<int> Chords() const { return controller->ChordSelection(); }
    std::string UndoName() { return c().History().UndoName().c_str(); }

    TempDir dir;
    PatternTree tree;
    ScriptedFiles files;
};

inline Kord Chord(int root, int type = 0) { return Kord(root, type, -1, 1, 0, 0); }

} // namespace kvtest
