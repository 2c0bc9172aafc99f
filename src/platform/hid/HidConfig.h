#pragma once
// Fixed sizes of the game-controller layer: how much one wake-up of the HID thread takes
// in, so that one busy device cannot starve the others.
namespace Zorvanta::platform::hidconfig {

// Ready descriptors taken from one epoll wait.
inline constexpr int kEpollBatch = 16;
// Input events read from a device node in one read; the rest waits for the next turn.
inline constexpr int kEventsPerRead = 64;
// Longest device name kept (EVIOCGNAME fills at most this many bytes with its zero).
inline constexpr int kNameSize = 256;
// Bytes of inotify events read in one go.
inline constexpr int kInotifyBuffer = 4096;
// How long a command that must be carried out on the HID thread before its caller goes
// on (stopping a device monitor) is waited for.
inline constexpr int kCallTimeoutMs = 10000;

} // namespace Zorvanta::platform::hidconfig
