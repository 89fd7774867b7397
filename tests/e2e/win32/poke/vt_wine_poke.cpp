// vt-wine-poke: a Windows program the end-to-end tests run under Wine, beside Velvet Tide.scr,
// to end it the two ways only another Windows process can:
//
//   vt-wine-poke terminate CAPTION   TerminateProcess on the process that owns the window
//   vt-wine-poke crash CAPTION       a thread started in that process at address 0, so that
//                                    the process itself meets an access violation
//
// The window is waited for (20 s at most), and then the process's end (20 s at most). Exit
// code 0 once the process has ended as asked (terminated: exit code 9; crashed: the access
// violation's 0xC0000005); 1 when it has not; 2 for a wrong command line.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3 || (std::strcmp(argv[1], "terminate") != 0 && std::strcmp(argv[1], "crash") != 0)) {
        std::fprintf(stderr, "usage: vt-wine-poke terminate|crash CAPTION\n");
        return 2;
    }
    HWND window = nullptr;
    for (int tries = 0; tries < 400 && !(window = FindWindowA(nullptr, argv[2])); ++tries) Sleep(50);
    DWORD id = 0;
    if (!window || !GetWindowThreadProcessId(window, &id)) {
        std::fprintf(stderr, "vt-wine-poke: no window \"%s\"\n", argv[2]);
        return 1;
    }
    HANDLE process = OpenProcess(PROCESS_TERMINATE | PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION |
                                     PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE | SYNCHRONIZE,
                                 FALSE, id);
    if (!process) {
        std::fprintf(stderr, "vt-wine-poke: cannot open process %lu (error %lu)\n", id, GetLastError());
        return 1;
    }
    if (std::strcmp(argv[1], "terminate") == 0) {
        if (!TerminateProcess(process, 9)) std::fprintf(stderr, "vt-wine-poke: TerminateProcess: %lu\n", GetLastError());
    } else {
        HANDLE thread = CreateRemoteThread(process, nullptr, 0, nullptr, nullptr, 0, nullptr);
        if (thread) CloseHandle(thread);
        else std::fprintf(stderr, "vt-wine-poke: CreateRemoteThread: %lu\n", GetLastError());
    }
    const bool ended = WaitForSingleObject(process, 20000) == WAIT_OBJECT_0;
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    std::printf("process %lu %s, exit code 0x%lx\n", id, ended ? "ended" : "still running", code);
    CloseHandle(process);
    const DWORD expected = std::strcmp(argv[1], "terminate") == 0 ? 9 : 0xC0000005;
    return ended && code == expected ? 0 : 1;
}
