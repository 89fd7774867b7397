#include "platform/win32/win32_mode_watcher.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/win32/win32_api.h"

namespace vt {

namespace {

// Names the two inherited handles of a watcher: "PIPE:PROCESS", in hexadecimal. A user can set
// a variable, but cannot hand a program the handles it names; a start without them is an
// ordinary start of the program.
constexpr const char* WATCHER_VARIABLE = "VELVET_TIDE_MODE_WATCHER";

void SayOnStderr(const char* text) {
    ::HANDLE err = ::GetStdHandle(STD_ERROR_HANDLE);
    ::DWORD written = 0;
    if (err && err != INVALID_HANDLE_VALUE)
        ::WriteFile(err, text, static_cast<DWORD>(std::strlen(text)), &written, nullptr);
}

// A fault in a switched run ends the process here and now: the system's crash handling (a
// dialog, a debugger waiting for an answer) would keep the process, and with it the switched
// screen, until someone answered it on a screen in the wrong mode.
::LONG WINAPI EndAtOnce(::EXCEPTION_POINTERS*) {
    SayOnStderr("velvet-tide: a fault ended the run; its watcher puts the display mode back\n");
    return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

// ---- the watcher ----

bool WatcherHearing::Hear(const std::string& line) {
    if (m_bDone) return false;
    unsigned long id = 0;
    ScreenMode mode;
    if (line == "restored") {
        m_bDone = true;
    } else if (std::sscanf(line.c_str(), "desktop %lu %lu %lu %lu %lu", &id, &mode.width, &mode.height, &mode.bits,
                           &mode.frequency) == 5) {
        // The first line names the program: anything else on the pipe is not ours.
        if (id != m_nProgramId) m_bDone = true;
        m_bIntroduced = !m_bDone;
        m_desktop = mode;
    } else if (!m_bIntroduced) {
        m_bDone = true;
    } else if (std::sscanf(line.c_str(), "target %lu %lu %lu", &mode.width, &mode.height, &mode.bits) == 3) {
        m_target = mode;
    }
    return !m_bDone;
}

std::optional<ScreenMode> WatcherHearing::ModeToPutBack(const ScreenMode& now) const {
    if (!WentSwitched() || !SameScreenSize(now, m_target)) return std::nullopt;
    return m_desktop;
}

namespace {

// Reads the program's lines until there is nothing more to hear or the pipe breaks (the
// program is going).
void Listen(::HANDLE channel, WatcherHearing& hearing) {
    std::string said;
    for (;;) {
        char buffer[256];
        ::DWORD got = 0;
        if (!::ReadFile(channel, buffer, sizeof buffer, &got, nullptr) || got == 0) return;
        said.append(buffer, got);
        for (size_t end; (end = said.find('\n')) != std::string::npos; said.erase(0, end + 1))
            if (!hearing.Hear(said.substr(0, end))) return;
    }
}

int Watch(::HANDLE channel, ::HANDLE program, DWORD programId) {
    WatcherHearing hearing(programId);
    Listen(channel, hearing);
    ::CloseHandle(channel);
    if (!hearing.WentSwitched()) return 0;
    // Its own clean-up may still be putting the mode back: only once it has gone is the screen
    // ours to look at.
    ::WaitForSingleObject(program, INFINITE);
    ScreenMode now;
    if (!CurrentScreenMode(now)) return 0;
    const auto desktop = hearing.ModeToPutBack(now);
    if (desktop && PutScreenMode(*desktop))
        SayOnStderr("velvet-tide: the saver ended without restoring the display mode; "
                    "its watcher put the desktop's mode back\n");
    return 0;
}

}  // namespace

// ---- the program's side ----

Win32ModeWatcher::~Win32ModeWatcher() { Close(); }

void Win32ModeWatcher::Close() {
    if (m_hChannel) ::CloseHandle(static_cast<::HANDLE>(m_hChannel));
    m_hChannel = nullptr;
}

bool Win32ModeWatcher::Start(const ScreenMode& desktop) {
    if (m_hChannel) return true;  // one watcher, who knows the desktop, is enough
    ::SECURITY_ATTRIBUTES attributes{sizeof attributes, nullptr, FALSE};
    ::HANDLE readEnd = nullptr, writeEnd = nullptr, self = nullptr;
    if (!::CreatePipe(&readEnd, &writeEnd, &attributes, 0)) return false;
    // Only the read end and the process handle reach the watcher; the write end stays ours
    // alone, so that the pipe breaks when this process ends, however it ends.
    const bool handles =
        ::SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) &&
        ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &self,
                          SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, TRUE, 0);
    bool started = false;
    if (handles) {
        char names[64];
        std::snprintf(names, sizeof names, "%" PRIxPTR ":%" PRIxPTR, reinterpret_cast<uintptr_t>(readEnd),
                      reinterpret_cast<uintptr_t>(self));
        ::SetEnvironmentVariableA(WATCHER_VARIABLE, names);
        // Nothing but those two handles is handed on, where the system can be told so.
        SIZE_T size = 0;
        ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
        std::vector<char> listBytes(size);
        auto* list = reinterpret_cast<::LPPROC_THREAD_ATTRIBUTE_LIST>(listBytes.data());
        ::HANDLE inherited[2] = {readEnd, self};
        const bool listed = size > 0 && ::InitializeProcThreadAttributeList(list, 1, 0, &size) &&
                            ::UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                                        sizeof inherited, nullptr, nullptr);
        ::STARTUPINFOEXA startup{};
        startup.StartupInfo.cb = listed ? sizeof startup : sizeof startup.StartupInfo;
        startup.lpAttributeList = listed ? list : nullptr;
        const std::string program = win32::ModulePath();
        std::string commandLine = "\"" + program + "\" /p";
        ::PROCESS_INFORMATION process{};
        started = ::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                   listed ? EXTENDED_STARTUPINFO_PRESENT : 0, nullptr, nullptr,
                                   &startup.StartupInfo, &process);
        if (listed) ::DeleteProcThreadAttributeList(list);
        ::SetEnvironmentVariableA(WATCHER_VARIABLE, nullptr);
        if (started) {
            ::CloseHandle(process.hThread);
            ::CloseHandle(process.hProcess);
        }
    }
    if (self) ::CloseHandle(self);
    ::CloseHandle(readEnd);
    if (!started) {
        ::CloseHandle(writeEnd);
        return false;
    }
    m_hChannel = writeEnd;
    char line[128];
    std::snprintf(line, sizeof line, "desktop %lu %lu %lu %lu %lu\n", ::GetCurrentProcessId(), desktop.width,
                  desktop.height, desktop.bits, desktop.frequency);
    if (!Send(line)) return false;
    m_pPreviousFilter = reinterpret_cast<void*>(::SetUnhandledExceptionFilter(EndAtOnce));
    return true;
}

bool Win32ModeWatcher::Send(const char* line) {
    if (!m_hChannel) return false;
    const DWORD length = static_cast<DWORD>(std::strlen(line));
    ::DWORD written = 0;
    if (::WriteFile(static_cast<::HANDLE>(m_hChannel), line, length, &written, nullptr) && written == length)
        return true;
    Close();  // a watcher that has gone hears nothing more
    return false;
}

void Win32ModeWatcher::Expect(const ScreenMode& target) {
    char line[96];
    std::snprintf(line, sizeof line, "target %lu %lu %lu\n", target.width, target.height, target.bits);
    Send(line);
}

void Win32ModeWatcher::Restored() {
    if (!m_hChannel) return;
    Send("restored\n");
    Close();
    ::SetUnhandledExceptionFilter(reinterpret_cast<::LPTOP_LEVEL_EXCEPTION_FILTER>(m_pPreviousFilter));
    m_pPreviousFilter = nullptr;
}

// ---- the watcher's start ----

std::optional<int> RunAsModeWatcherIfAsked() {
    char names[64];
    const DWORD length = ::GetEnvironmentVariableA(WATCHER_VARIABLE, names, sizeof names);
    if (length == 0) return std::nullopt;
    ::SetEnvironmentVariableA(WATCHER_VARIABLE, nullptr);
    uintptr_t pipe = 0, process = 0;
    if (length >= sizeof names ||
        std::sscanf(names, "%" SCNxPTR ":%" SCNxPTR, &pipe, &process) != 2)
        return std::nullopt;
    auto* channel = reinterpret_cast<::HANDLE>(pipe);
    auto* program = reinterpret_cast<::HANDLE>(process);
    // Handles this process was really given: a pipe, and another process than itself.
    const DWORD programId = ::GetProcessId(program);
    if (::GetFileType(channel) != FILE_TYPE_PIPE || programId == 0 || programId == ::GetCurrentProcessId())
        return std::nullopt;
    const int code = Watch(channel, program, programId);
    ::CloseHandle(program);
    return code;
}

}  // namespace vt
