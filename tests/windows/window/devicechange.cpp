// Tells a window that a serial port arrived or left, as Windows does when a
// USB-serial adapter is plugged in or pulled: WM_DEVICECHANGE with a
// DEV_BROADCAST_PORT naming the port, sent to the top-level window with the
// given title.
//   devicechange.exe arrival|removal PORT TITLE
// Exit status 0 once the window has taken the message, 1 when no such window
// answered within 5 s, 2 for wrong arguments.
#include <windows.h>
#include <dbt.h>

#include <cstddef>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

int wmain(int argc, wchar_t **argv)
{
    if (argc != 4 || (std::wcscmp(argv[1], L"arrival") != 0 && std::wcscmp(argv[1], L"removal") != 0)) {
        std::fprintf(stderr, "usage: devicechange.exe arrival|removal PORT TITLE\n");
        return 2;
    }
    const bool arrival = std::wcscmp(argv[1], L"arrival") == 0;
    const std::wstring port = argv[2];
    HWND window = nullptr;
    for (int tries = 0; tries < 50 && !window; ++tries) {
        window = FindWindowW(nullptr, argv[3]);
        if (!window)
            Sleep(100);
    }
    if (!window) {
        std::fprintf(stderr, "devicechange: no window titled %ls\n", argv[3]);
        return 1;
    }
    // The header, then the port's name with its terminating null.
    const size_t size = offsetof(DEV_BROADCAST_PORT_W, dbcp_name) + (port.size() + 1) * sizeof(wchar_t);
    std::vector<unsigned char> bytes(size, 0);
    auto *message = reinterpret_cast<DEV_BROADCAST_PORT_W *>(bytes.data());
    message->dbcp_size = DWORD(size);
    message->dbcp_devicetype = DBT_DEVTYP_PORT;
    std::wmemcpy(message->dbcp_name, port.c_str(), port.size() + 1);
    DWORD_PTR result = 0;
    const WPARAM event = arrival ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE;
    if (!SendMessageTimeoutW(window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(message), SMTO_ABORTIFHUNG,
                             5000, &result)) {
        std::fprintf(stderr, "devicechange: the window did not take the message (error %lu)\n", GetLastError());
        return 1;
    }
    return 0;
}
