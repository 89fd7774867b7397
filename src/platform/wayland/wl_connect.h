// The Wayland backend's way to a compositor's socket, shared by the runs and the idle
// watcher's source: the socket $WAYLAND_DISPLAY names, reached within a deadline, so that a
// socket that listens and never accepts (or never answers) holds neither for ever.
#pragma once

#include <cstdint>
#include <string>

struct wl_callback;
struct wl_display;

namespace vt::wl {

// How long the compositor has to accept us and answer the first round trip. A compositor
// answers in milliseconds, even a loaded one; anything slower is not one (or is hung), and an
// idle daemon's saver must not wait on it for ever.
constexpr int ANSWER_SECONDS = 5;

// The time on the steady clock (CLOCK_MONOTONIC), the clock of every deadline and of the
// frames' spacing: in nanoseconds, and in milliseconds.
int64_t NowNs();
inline int64_t NowMs() { return NowNs() / 1000000; }
// The socket's path for $WAYLAND_DISPLAY's `name` (empty: none can be had).
std::string SocketPath(const std::string& name);
// A blocking socket connected to `path` by `deadlineMs`, or -1 with `error` (ETIMEDOUT: it
// accepted nothing by then; anything else: not there).
int ConnectSocket(const std::string& path, int64_t deadlineMs, int& error);
// Why the first round trip on a socket found no compositor, as the line that names it says;
// TooLateText is the why when nothing came by the deadline (`accepted`: after the accept).
std::string NoAnswerText(const std::string& socket, const std::string& why);
std::string TooLateText(bool accepted);
// The one line for a connection that failed before its first answer, from `display`'s error:
// a compositor after all, which refused what we asked, said as it is; or whatever else
// listens there (it closed the connection, or sent what is not the Wayland protocol).
std::string NoFirstAnswerText(wl_display* display, const std::string& socket);
// The line for a connection lost (`where`: " at " and the socket, or nothing).
std::string LostConnection(wl_display* display, const std::string& where = std::string());
// Keeps libwayland's own messages (a protocol error, a message it cannot read) off stderr,
// where they would make a second line: ours says what happened.
void QuietLibwayland();
// Asks for the answer to all asked so far: `answered` is set when it comes. The callback is
// the caller's to destroy if it gives up first (`answered` goes with that call).
wl_callback* AskForAnswer(wl_display* display, bool& answered);

}  // namespace vt::wl
