#pragma once
// Polling for something another thread or process brings about, with a time limit.
#include <chrono>
#include <functional>
#include <thread>

namespace kvtest {

// Whether done() held within seconds; asked every 10 ms.
inline bool WaitFor(const std::function<bool()>& done, int seconds = 15)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace kvtest
