#pragma once
// The program's main loop: it stands in for the event loop of a windowed program. Device
// notices and the quit signals arrive on descriptors it watches; their handlers run on the
// main thread, one at a time. A windowed shell runs its UI loop instead and implements
// this over it.
//
// Thread roles: [main], except QuitSignals' handler, which runs on whatever thread the
// signal hits and only writes to its descriptor.
#include <functional>
#include <vector>

namespace standalone {

class MainLoop {
public:
    virtual ~MainLoop() = default;
    // onReady runs whenever fd is readable; it must drain what makes fd readable.
    virtual void Watch(int fd, std::function<void()> onReady) = 0;
    // Until Quit.
    virtual void Run() = 0;
    // Run returns once the handler that called this is done.
    virtual void Quit() = 0;
};

// The headless loop: poll over the watched descriptors.
class PollLoop final : public MainLoop {
public:
    void Watch(int fd, std::function<void()> onReady) override;
    void Run() override;
    void Quit() override { m_quit = true; }

private:
    struct Watched {
        int fd;
        std::function<void()> onReady;
    };
    std::vector<Watched> m_watched;
    bool m_quit = false;
};

// SIGINT and SIGTERM, while the object lives: the handler only makes Fd readable, so the
// loop ends and the program quits the normal way (its state saved). A second signal after
// the first ends the program at once, for a quit that hangs.
class QuitSignals {
public:
    QuitSignals();
    // The signals go back to their defaults.
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // -1 when no descriptor could be made (the signals then keep their defaults).
    int Fd() const { return m_fd; }
    // Clears Fd's readiness; the signal that came.
    int Acknowledge();

private:
    int m_fd = -1;
};

} // namespace standalone
