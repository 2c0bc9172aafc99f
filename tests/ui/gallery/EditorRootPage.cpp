/*
 * Shows the whole editor root over a fake engine host. The constructor prepares the host's program
 * names and a parameter and hands the view its port probe, all before Create connects the view.
 * Only a connected view is created, switched to its tabs and updated.
 */
#include "EditorRootPage.h"

#include "editor/FakeEngineHost.h"
#include "editor/FakeJoystickMode.h"
#include "editor/GuitarView.h"
#include "editor/TabSwitch.h"

using namespace Zorvanta;

namespace kvgallery {

namespace {

// Holds the engine doubles for as long as the editor root over them.
class EditorRootHost : public Pane {
public:
    EditorRootHost()
    {
        mHost.sampler.names = {"Electric Test::Clean", "Electric Test::Crunch"};
        mHost.qel.Store(static_cast<EQelPars>(0), 3); // Chords
        mView.SetPortProbe(&mProbe);
    }
    ~EditorRootHost() override
    {
        // After a failed connection the view was never created and has no parent, so there is
        // nothing to destroy; disconnecting happens in both cases.
        if (mView.Parent())
            mView.Destroy();
        mView.disconnectFromPlugin();
    }

    void Create(Pane* parent, const Rect& r) override
    {
        Pane::Create(parent, r);
        if (!mView.connectToPlugin(&mHost))
            return;
        mView.Create(this, Rect(0, 0, kEditorRootWidth, kEditorRootHeight));
        mView.LeftTabs()->Select(3);
        mView.RightTabs()->Select(1);
        mView.updateInstrument();
    }

private:
    // Host and probe stay declared before the view, so they are destroyed after it.
    kvtest::FakeEngineHost mHost;
    kvtest::FakeMidiPortProbe mProbe {platform::MidiPortState::PortPresent};
    GuitarView mView;
};

} // namespace

void BuildEditorRoot(Pane& root, std::vector<std::unique_ptr<Pane>>& owned)
{
    auto page = std::make_unique<EditorRootHost>();
    page->Create(&root, Rect(0, 0, kEditorRootWidth, kEditorRootHeight));
    owned.push_back(std::move(page));
}

} // namespace kvgallery
