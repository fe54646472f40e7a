// A small Win32 console program that drives another Wine process's windows as a user would:
// finds windows and dialogs, posts commands, keys, wheel turns and clicks, gives real key presses
// and mouse drags, sets and reads control texts, reads titles and rectangles, and waits for
// windows to go, processes to end and posted messages to be handled; it empties and reads the
// clipboard. Commands come from the command line, or one per line on standard input after
// "serve", each answered by one line: "ok [result]" or "error <reason>" (in serve mode followed by
// a line "."). W is a window handle as printed (0x...), ms a timeout in milliseconds. The commands
// and their words: the table `commands`.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

std::vector<std::string> splitWords(const std::string& line)
{
    // Words are separated by blanks; a word in double quotes may hold blanks.
    std::vector<std::string> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) {
            ++i;
        }
        if (i >= line.size()) {
            break;
        }
        std::string word;
        if (line[i] == '"') {
            ++i;
            while (i < line.size() && line[i] != '"') {
                word += line[i++];
            }
            ++i;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t') {
                word += line[i++];
            }
        }
        words.push_back(word);
    }
    return words;
}

unsigned long parseNumber(const std::string& text)
{
    return std::strtoul(text.c_str(), nullptr, 0);
}

HWND parseWindow(const std::string& text)
{
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(parseNumber(text)));
}

std::string windowText(HWND window)
{
    char buffer[1024] = {};
    GetWindowTextA(window, buffer, sizeof(buffer));
    return buffer;
}

// The window's text as Windows holds it, in UTF-16, answered in UTF-8: a name outside the ANSI
// code page reads as itself, not as the '?' GetWindowTextA gives for it.
std::string wideWindowText(HWND window)
{
    wchar_t wide[1024] = {};
    GetWindowTextW(window, wide, 1024);
    char text[4096] = {};
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text, sizeof(text), nullptr, nullptr);
    return text;
}

std::string className(HWND window)
{
    char buffer[256] = {};
    GetClassNameA(window, buffer, sizeof(buffer));
    return buffer;
}

std::string hex(HWND window)
{
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "0x%lx",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
    return buffer;
}

struct Search {
    std::string wantedClass;  // empty: any
    std::string wantedTitle;  // empty: any
    std::vector<HWND> found;
    DWORD wantedProcess = 0;  // 0: any
};

DWORD processOf(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    return processId;
}

BOOL CALLBACK collectWindow(HWND window, LPARAM parameter)
{
    Search& search = *reinterpret_cast<Search*>(parameter);
    if (!IsWindowVisible(window)) {
        return TRUE;
    }
    if (search.wantedProcess != 0 && processOf(window) != search.wantedProcess) {
        return TRUE;
    }
    if (!search.wantedClass.empty() && className(window) != search.wantedClass) {
        return TRUE;
    }
    if (!search.wantedTitle.empty() && windowText(window) != search.wantedTitle) {
        return TRUE;
    }
    search.found.push_back(window);
    return TRUE;
}

std::vector<HWND> visibleWindows(const std::string& wantedClass, const std::string& wantedTitle,
                                 DWORD wantedProcess = 0)
{
    Search search{wantedClass, wantedTitle == "*" ? std::string() : wantedTitle, {}, wantedProcess};
    EnumWindows(collectWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The processes started by "spawn", by process id, until "exit-code" has seen them end.
std::map<DWORD, HANDLE> spawnedProcesses;

HANDLE inheritableFile(const std::string& path)
{
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), NULL, TRUE};
    return CreateFileA(path == "-" ? "NUL" : path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
}

// spawn OUT ERR DIR EXE [ARG...]: starts EXE with the arguments (each quoted, but a switch,
// which begins with "--" and stands unquoted as a user types it), standard output and error into
// the files OUT and ERR ("-": none), in the folder DIR; answers its process id. The viewer's
// windows are then told from every other process's by that id.
std::string spawnProcess(const std::vector<std::string>& words)
{
    std::string commandLine;
    for (size_t i = 4; i < words.size(); ++i) {
        const bool isSwitch = i > 4 && words[i].compare(0, 2, "--") == 0;
        commandLine += (i > 4 ? " " : "") + (isSwitch ? words[i] : "\"" + words[i] + "\"");
    }
    HANDLE output = inheritableFile(words[1]);
    HANDLE error = inheritableFile(words[2]);
    HANDLE input = CreateFileA("NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, NULL);
    std::string answer = "error cannot create the output files";
    if (output != INVALID_HANDLE_VALUE && error != INVALID_HANDLE_VALUE && input != INVALID_HANDLE_VALUE) {
        SetHandleInformation(input, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
        STARTUPINFOA startup = {};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = input;
        startup.hStdOutput = output;
        startup.hStdError = error;
        PROCESS_INFORMATION started = {};
        std::vector<char> line(commandLine.begin(), commandLine.end());
        line.push_back('\0');
        if (CreateProcessA(NULL, line.data(), NULL, NULL, TRUE, 0, NULL, words[3].c_str(), &startup, &started)) {
            CloseHandle(started.hThread);
            spawnedProcesses[started.dwProcessId] = started.hProcess;
            answer = "ok " + std::to_string(static_cast<unsigned long>(started.dwProcessId));
        } else {
            answer = "error CreateProcess failed: " + std::to_string(static_cast<unsigned long>(GetLastError()));
        }
    }
    for (HANDLE file : {output, error, input}) {
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }
    return answer;
}

// Polls until some visible top-level window matches, or the timeout (milliseconds) passes.
HWND waitForWindow(const std::string& wantedClass, const std::string& wantedTitle,
                   unsigned long timeout)
{
    const DWORD start = GetTickCount();
    for (;;) {
        std::vector<HWND> found = visibleWindows(wantedClass, wantedTitle);
        if (!found.empty()) {
            return found.front();
        }
        if (GetTickCount() - start >= timeout) {
            return NULL;
        }
        Sleep(30);
    }
}

std::string rectText(const RECT& rect)
{
    char buffer[96];
    std::snprintf(buffer, sizeof(buffer), "%ld %ld %ld %ld", rect.left, rect.top, rect.right,
                  rect.bottom);
    return buffer;
}

// click-until-shown DIALOG ID VIEWER TIMEOUT-MS X Y RRGGBB [X Y RRGGBB ...]: posts the button's
// click, then reads the screen at the viewer's client points until each shows its colour; answers
// the milliseconds from the click to the first such reading. The screen is what the user sees, so
// a paint that has not reached it yet does not count.
std::string clickUntilShown(const std::vector<std::string>& words)
{
    struct Probe {
        POINT point;
        COLORREF colour;
    };
    HWND dialog = parseWindow(words[1]);
    const int id = static_cast<int>(parseNumber(words[2]));
    HWND viewer = parseWindow(words[3]);
    const unsigned long timeout = parseNumber(words[4]);
    std::vector<Probe> probes;
    for (size_t i = 5; i + 2 < words.size(); i += 3) {
        const unsigned long rgb = std::strtoul(words[i + 2].c_str(), nullptr, 16);
        const POINT point = {static_cast<LONG>(parseNumber(words[i])), static_cast<LONG>(parseNumber(words[i + 1]))};
        probes.push_back({point, RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)});
    }
    HDC screen = GetDC(NULL);
    if (screen == NULL) {
        return "error no screen";
    }
    LARGE_INTEGER frequency, start, now;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&start);
    if (!PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)))) {
        ReleaseDC(NULL, screen);
        return "error post failed";
    }
    for (;;) {
        size_t shown = 0;
        for (const Probe& probe : probes) {
            POINT at = probe.point;
            if (!ClientToScreen(viewer, &at) || GetPixel(screen, at.x, at.y) != probe.colour) {
                break;
            }
            ++shown;
        }
        QueryPerformanceCounter(&now);
        const double milliseconds = 1000.0 * double(now.QuadPart - start.QuadPart) / double(frequency.QuadPart);
        if (shown == probes.size()) {
            ReleaseDC(NULL, screen);
            char answer[64];
            std::snprintf(answer, sizeof(answer), "ok %.1f", milliseconds);
            return answer;
        }
        if (milliseconds >= double(timeout)) {
            ReleaseDC(NULL, screen);
            return "error not shown";
        }
    }
}

// Real input, as the keyboard and the mouse give it (SendInput): the key state (Ctrl) and the
// mouse capture are then the system's own, which posted messages would not move.
bool sendInputs(std::vector<INPUT>& inputs)
{
    return SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT)) ==
           inputs.size();
}

INPUT keyInput(WORD virtualKey, bool release)
{
    INPUT input = {};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = virtualKey;
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyA(virtualKey, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = release ? KEYEVENTF_KEYUP : 0;
    // The arrow keys are extended keys (not those of the number pad).
    if (virtualKey >= VK_PRIOR && virtualKey <= VK_DOWN) {
        input.ki.dwFlags |= KEYEVENTF_EXTENDEDKEY;
    }
    return input;
}

// press W VK [ctrl]: makes W the foreground window (keys go to it), then presses and releases the
// key, with Ctrl held around it when asked.
std::string pressKey(HWND window, WORD virtualKey, bool control)
{
    SetForegroundWindow(window);
    const DWORD start = GetTickCount();
    while (GetForegroundWindow() != window) {
        if (GetTickCount() - start >= 5000) {
            return "error the window did not come to the foreground";
        }
        Sleep(30);
        SetForegroundWindow(window);
    }
    std::vector<INPUT> inputs;
    if (control) {
        inputs.push_back(keyInput(VK_CONTROL, false));
    }
    inputs.push_back(keyInput(virtualKey, false));
    inputs.push_back(keyInput(virtualKey, true));
    if (control) {
        inputs.push_back(keyInput(VK_CONTROL, true));
    }
    return sendInputs(inputs) ? "ok" : "error input refused";
}

// mouse-down|mouse-move|mouse-up W X Y: the pointer moved to W's client point (X, Y), then the left
// button pressed or released there.
std::string mouseAt(const std::string& action, HWND window, LONG x, LONG y)
{
    POINT at = {x, y};
    if (!ClientToScreen(window, &at)) {
        return "error no window";
    }
    // Absolute positions run from 0 to 65536 across the screen: the smallest one that lands on
    // the pixel.
    const LONG width = GetSystemMetrics(SM_CXSCREEN);
    const LONG height = GetSystemMetrics(SM_CYSCREEN);
    std::vector<INPUT> inputs(1);
    inputs[0].type = INPUT_MOUSE;
    inputs[0].mi.dx = static_cast<LONG>((int64_t(at.x) * 65536 + width - 1) / width);
    inputs[0].mi.dy = static_cast<LONG>((int64_t(at.y) * 65536 + height - 1) / height);
    inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    if (action != "mouse-move") {
        INPUT button = {};
        button.type = INPUT_MOUSE;
        button.mi.dwFlags = action == "mouse-down" ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
        inputs.push_back(button);
    }
    return sendInputs(inputs) ? "ok" : "error input refused";
}

// memory W: the memory of the window's process as Windows counts it, in bytes, as NAME VALUE pairs:
// from a walk of its address space the committed private pages ("private"), everything reserved or
// committed ("virtual") and the largest free range ("largest-free", what the next large block can
// have in a 32-bit process); then the process's own counters and its handle count.
std::string processMemory(HWND window)
{
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (process == NULL) {
        return "error no process";
    }
    unsigned long long committedPrivate = 0, used = 0, largestFree = 0;
    MEMORY_BASIC_INFORMATION region;
    const char* address = nullptr;
    while (VirtualQueryEx(process, address, &region, sizeof(region)) == sizeof(region)) {
        if (region.State == MEM_FREE) {
            largestFree = region.RegionSize > largestFree ? region.RegionSize : largestFree;
        } else {
            used += region.RegionSize;
            if (region.State == MEM_COMMIT && region.Type == MEM_PRIVATE) {
                committedPrivate += region.RegionSize;
            }
        }
        const char* next = static_cast<const char*>(region.BaseAddress) + region.RegionSize;
        if (next <= address) {
            break;
        }
        address = next;
    }
    PROCESS_MEMORY_COUNTERS_EX counters = {};
    counters.cb = sizeof(counters);
    const bool counted = GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                              sizeof(counters));
    DWORD handles = 0;
    GetProcessHandleCount(process, &handles);
    CloseHandle(process);
    if (!counted) {
        return "error no memory counters";
    }
    char answer[400];
    std::snprintf(answer, sizeof(answer),
                  "ok private %llu virtual %llu largest-free %llu private-usage %llu pagefile %llu "
                  "working-set %llu handles %lu",
                  committedPrivate, used, largestFree,
                  static_cast<unsigned long long>(counters.PrivateUsage),
                  static_cast<unsigned long long>(counters.PagefileUsage),
                  static_cast<unsigned long long>(counters.WorkingSetSize),
                  static_cast<unsigned long>(handles));
    return answer;
}

// One command's words: its name, then the arguments the table below says it takes.
class Arguments {
public:
    explicit Arguments(const std::vector<std::string>& words) : words_(words) {}

    const std::vector<std::string>& words() const { return words_; }
    const std::string& name() const { return words_[0]; }
    bool has(size_t index) const { return index < words_.size(); }

    const std::string& text(size_t index) const
    {
        static const std::string none;
        return has(index) ? words_[index] : none;
    }

    // The number at index (decimal, 0x hexadecimal or 0 octal), or `otherwise` when it is missing.
    unsigned long number(size_t index, unsigned long otherwise = 0) const
    {
        return has(index) ? parseNumber(words_[index]) : otherwise;
    }

    LONG signedNumber(size_t index) const
    {
        return static_cast<LONG>(std::strtol(text(index).c_str(), nullptr, 0));
    }

    int id(size_t index) const { return static_cast<int>(number(index)); }
    HWND window(size_t index) const { return parseWindow(text(index)); }

    // A class or title of "*" matches any; find and count take the class so, the title always.
    std::string pattern(size_t index) const { return text(index) == "*" ? std::string() : text(index); }

private:
    const std::vector<std::string>& words_;
};

std::string posted(bool done)
{
    return done ? "ok" : "error post failed";
}

// ---- finding windows

std::string findWindow(const Arguments& args)
{
    HWND window = waitForWindow(args.pattern(1), args.text(2), args.number(3, 0));
    return window ? "ok " + hex(window) : "error not found";
}

std::string waitDialog(const Arguments& args)
{
    HWND window = waitForWindow("#32770", args.text(1), args.number(2, 5000));
    return window ? "ok " + hex(window) : "error no dialog";
}

std::string countWindows(const Arguments& args)
{
    return "ok " + std::to_string(visibleWindows(args.pattern(1), args.text(2)).size());
}

// One window a line after the answer line: W [class] "title" LEFT TOP RIGHT BOTTOM.
std::string listWindows(const Arguments&)
{
    std::vector<HWND> found = visibleWindows("", "*");
    std::string answer = "ok " + std::to_string(found.size());
    for (HWND window : found) {
        RECT rect;
        GetWindowRect(window, &rect);
        answer += "\n" + hex(window) + " [" + className(window) + "] \"" + windowText(window) + "\" " +
                  rectText(rect);
    }
    return answer;
}

// The windows of one process, or all: W PID [class] "title" a line after the answer line.
std::string processWindows(const Arguments& args)
{
    const DWORD process = args.text(1) == "*" ? 0 : static_cast<DWORD>(args.number(1));
    std::vector<HWND> found = visibleWindows("", "*", process);
    std::string answer = "ok " + std::to_string(found.size());
    for (HWND window : found) {
        answer += "\n" + hex(window) + " " + std::to_string(static_cast<unsigned long>(processOf(window))) +
                  " [" + className(window) + "] \"" + windowText(window) + "\"";
    }
    return answer;
}

// ---- reading windows

// The window's or its control's text, its bytes in hexadecimal.
std::string textHex(const Arguments& args)
{
    HWND window = args.has(2) ? GetDlgItem(args.window(1), args.id(2)) : args.window(1);
    if (!IsWindow(window)) {
        return "error no window";
    }
    std::string answer = "ok ";
    char digits[3];
    for (unsigned char byte : windowText(window)) {
        std::snprintf(digits, sizeof(digits), "%02x", byte);
        answer += digits;
    }
    return answer;
}

// In UTF-8.
std::string title(const Arguments& args)
{
    HWND window = args.window(1);
    return IsWindow(window) ? "ok " + wideWindowText(window) : "error no window";
}

std::string clientRect(const Arguments& args)
{
    RECT rect = {};
    if (!GetClientRect(args.window(1), &rect)) {
        return "error no window";
    }
    return "ok " + std::to_string(rect.right - rect.left) + " " + std::to_string(rect.bottom - rect.top);
}

std::string windowRect(const Arguments& args)
{
    RECT rect = {};
    return GetWindowRect(args.window(1), &rect) ? "ok " + rectText(rect) : "error no window";
}

std::string clientOrigin(const Arguments& args)
{
    POINT origin = {0, 0};
    if (!ClientToScreen(args.window(1), &origin)) {
        return "error no window";
    }
    return "ok " + std::to_string(origin.x) + " " + std::to_string(origin.y);
}

std::string getText(const Arguments& args)
{
    HWND control = GetDlgItem(args.window(1), args.id(2));
    return control != NULL ? "ok " + windowText(control) : "error no control";
}

// screen, maximised size, the viewer's frame about a 320 x 256 client, largest window size
std::string metrics(const Arguments&)
{
    RECT frame = {0, 0, 320, 256};
    AdjustWindowRectEx(&frame, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, TRUE, WS_EX_APPWINDOW);
    char buffer[200];
    std::snprintf(buffer, sizeof(buffer), "ok %d %d %d %d %ld %ld %ld %ld %d %d", GetSystemMetrics(SM_CXSCREEN),
                  GetSystemMetrics(SM_CYSCREEN), GetSystemMetrics(SM_CXMAXIMIZED),
                  GetSystemMetrics(SM_CYMAXIMIZED), frame.left, frame.top, frame.right, frame.bottom,
                  GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK));
    return buffer;
}

// 0 unaware, 1 system, 2 per monitor
std::string dpiAwareness(const Arguments& args)
{
    // Looked up at run time: Windows before 10 (1607) has neither function.
    using WindowContext = HANDLE(WINAPI*)(HWND);
    using AwarenessOf = int(WINAPI*)(HANDLE);
    HMODULE user32 = GetModuleHandleA("user32.dll");
    auto windowContext = reinterpret_cast<WindowContext>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
    auto awarenessOf = reinterpret_cast<AwarenessOf>(
        reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
    HWND window = args.window(1);
    if (!windowContext || !awarenessOf) {
        return "error no per-window DPI awareness on this system";
    }
    if (!IsWindow(window)) {
        return "error no window";
    }
    return "ok " + std::to_string(awarenessOf(windowContext(window)));
}

// The viewer's frame about a 320 x 256 client at that DPI, as AdjustWindowRectExForDpi gives it.
std::string frameForDpi(const Arguments& args)
{
    // Looked up at run time, as the viewer does: Windows before 10 (1607) lacks it.
    using AdjustForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    auto adjust = reinterpret_cast<AdjustForDpi>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("user32.dll"), "AdjustWindowRectExForDpi")));
    RECT frame = {0, 0, 320, 256};
    if (adjust == nullptr || !adjust(&frame, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, TRUE,
                                     WS_EX_APPWINDOW, static_cast<UINT>(args.number(1)))) {
        return "error no frame for that DPI";
    }
    return "ok " + rectText(frame);
}

std::string memory(const Arguments& args)
{
    return processMemory(args.window(1));
}

// The current directory of the window's process, in UTF-8, read where Windows keeps it: the DOS
// path of the process parameters that its PEB points to (the offsets of a 32-bit process, which
// both this driver and the viewer are).
std::string currentFolder(const Arguments& args)
{
    static_assert(sizeof(void*) == 4, "the offsets of a 32-bit process");
    struct BasicInformation {
        LONG exitStatus;
        void* environmentBlock;
        ULONG_PTR affinityMask;
        LONG basePriority;
        ULONG_PTR processId;
        ULONG_PTR parentProcessId;
    };
    struct CountedText {
        USHORT length;  // in bytes
        USHORT maximumLength;
        wchar_t* buffer;
    };
    constexpr size_t PARAMETERS_IN_PEB = 0x10;
    constexpr size_t CURRENT_FOLDER_IN_PARAMETERS = 0x24;
    using QueryProcess = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    auto query = reinterpret_cast<QueryProcess>(reinterpret_cast<void (*)()>(
        GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess")));
    DWORD processId = 0;
    GetWindowThreadProcessId(args.window(1), &processId);
    HANDLE process = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, processId);
    if (process == NULL || query == nullptr) {
        return "error no process";
    }
    BasicInformation basic = {};
    char* parameters = nullptr;
    CountedText folder = {};
    std::wstring path;
    bool read = query(process, 0, &basic, sizeof basic, nullptr) >= 0 &&
                ReadProcessMemory(process, static_cast<char*>(basic.environmentBlock) + PARAMETERS_IN_PEB,
                                  &parameters, sizeof parameters, nullptr) &&
                ReadProcessMemory(process, parameters + CURRENT_FOLDER_IN_PARAMETERS, &folder,
                                  sizeof folder, nullptr);
    if (read) {
        path.resize(folder.length / sizeof(wchar_t));
        read = path.empty() ||
               ReadProcessMemory(process, folder.buffer, &path[0], folder.length, nullptr);
    }
    CloseHandle(process);
    if (!read) {
        return "error the process's current folder cannot be read";
    }
    const int size = WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string text(size > 0 ? static_cast<size_t>(size) : 1, '\0');
    WideCharToMultiByte(CP_UTF8, 0, path.c_str(), -1, &text[0], size, nullptr, nullptr);
    return "ok " + std::string(text.c_str());
}

// ---- messages and input

std::string postOrSend(const Arguments& args)
{
    HWND window = args.window(1);
    const UINT message = static_cast<UINT>(args.number(2));
    const WPARAM wParam = static_cast<WPARAM>(args.number(3));
    const LPARAM lParam = static_cast<LPARAM>(args.number(4));
    if (args.name() == "post") {
        return posted(PostMessageA(window, message, wParam, lParam));
    }
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 10000, &result)) {
        return "error send failed";
    }
    return "ok " + std::to_string(static_cast<unsigned long>(result));
}

// A menu choice: the WM_COMMAND a click on the item sends.
std::string menuCommand(const Arguments& args)
{
    return posted(PostMessageA(args.window(1), WM_COMMAND, MAKEWPARAM(args.number(2), 0), 0));
}

// A posted WM_KEYDOWN, which moves no key state (press gives real input).
std::string postKey(const Arguments& args)
{
    return posted(PostMessageA(args.window(1), WM_KEYDOWN, args.number(2), 1));
}

std::string press(const Arguments& args)
{
    return pressKey(args.window(1), static_cast<WORD>(args.number(2)), args.text(3) == "ctrl");
}

std::string mouse(const Arguments& args)
{
    return mouseAt(args.name(), args.window(1), args.signedNumber(2), args.signedNumber(3));
}

// DELTA: the wheel's unsigned 16-bit word
std::string wheel(const Arguments& args)
{
    const WPARAM wParam = static_cast<WPARAM>((args.number(2) & 0xFFFFu) << 16);
    return posted(PostMessageA(args.window(1), WM_MOUSEWHEEL, wParam, 0));
}

// A right click at the client's corner.
std::string rightButton(const Arguments& args)
{
    HWND window = args.window(1);
    const bool down = PostMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 1));
    const bool up = PostMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(1, 1));
    return posted(down && up);
}

// On top of the other windows, not activated.
std::string raiseWindow(const Arguments& args)
{
    return SetWindowPos(args.window(1), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE)
               ? "ok"
               : "error no window";
}

// The whole client area repaints.
std::string invalidate(const Arguments& args)
{
    return InvalidateRect(args.window(1), NULL, FALSE) ? "ok" : "error no window";
}

// ---- dialog controls

std::string setText(const Arguments& args)
{
    return SetDlgItemTextA(args.window(1), args.id(2), args.text(3).c_str()) ? "ok" : "error no control";
}

// The notification a control sends its dialog: a button's click, or CODE.
std::string notifyDialog(HWND dialog, int id, unsigned long code)
{
    return posted(PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id))));
}

std::string click(const Arguments& args)
{
    return notifyDialog(args.window(1), args.id(2), BN_CLICKED);
}

std::string notify(const Arguments& args)
{
    return notifyDialog(args.window(1), args.id(2), args.number(3));
}

std::string sendItem(const Arguments& args)
{
    HWND control = GetDlgItem(args.window(1), args.id(2));
    if (control == NULL) {
        return "error no control";
    }
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutA(control, static_cast<UINT>(args.number(3)), static_cast<WPARAM>(args.number(4)),
                             static_cast<LPARAM>(args.number(5)), SMTO_ABORTIFHUNG, 10000, &result)) {
        return "error send failed";
    }
    return "ok " + std::to_string(static_cast<long>(result));
}

std::string clickUntilShownCommand(const Arguments& args)
{
    return clickUntilShown(args.words());
}

// ---- waiting

std::string waitGone(const Arguments& args)
{
    HWND window = args.window(1);
    const unsigned long timeout = args.number(2, 5000);
    const DWORD start = GetTickCount();
    while (IsWindow(window) && IsWindowVisible(window)) {
        if (GetTickCount() - start >= timeout) {
            return "error still there";
        }
        Sleep(30);
    }
    return "ok";
}

// Answers the exit code of the window's process.
std::string waitExit(const Arguments& args)
{
    HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processOf(args.window(1)));
    if (process == NULL) {
        return "error no process";
    }
    const DWORD waited = WaitForSingleObject(process, args.number(2, 10000));
    DWORD code = 0;
    GetExitCodeProcess(process, &code);
    CloseHandle(process);
    if (waited != WAIT_OBJECT_0) {
        return "error still running";
    }
    return "ok " + std::to_string(static_cast<unsigned long>(code));
}

// Returns once the window's thread has handled every message posted to it before. A thread takes
// WM_PAINT only when no posted message is waiting, so once the whole client area, invalidated
// here, is valid again, the earlier ones have been handled.
std::string fence(const Arguments& args)
{
    HWND window = args.window(1);
    const unsigned long timeout = args.number(2, 30000);
    if (!InvalidateRect(window, NULL, FALSE)) {
        return "error no window";
    }
    const DWORD start = GetTickCount();
    while (GetUpdateRect(window, NULL, FALSE)) {
        if (GetTickCount() - start >= timeout) {
            return "error the window was not painted";
        }
        Sleep(10);
    }
    return IsWindow(window) ? "ok" : "error no window";
}

std::string sleepFor(const Arguments& args)
{
    Sleep(args.number(1));
    return "ok";
}

// ---- processes started here

std::string spawn(const Arguments& args)
{
    return spawnProcess(args.words());
}

// exit-code answers the exit code of a spawned process once it has ended, within ms (default at
// once); kill ends it first.
std::string processEnd(const Arguments& args)
{
    auto spawned = spawnedProcesses.find(static_cast<DWORD>(args.number(1)));
    if (spawned == spawnedProcesses.end()) {
        return "error not spawned here";
    }
    if (args.name() == "kill") {
        TerminateProcess(spawned->second, 255);
    }
    if (WaitForSingleObject(spawned->second, args.number(2, 0)) != WAIT_OBJECT_0) {
        return "error still running";
    }
    DWORD code = 0;
    GetExitCodeProcess(spawned->second, &code);
    CloseHandle(spawned->second);
    spawnedProcesses.erase(spawned);
    return "ok " + std::to_string(static_cast<unsigned long>(code));
}

// ---- a file held open

// One file at a time, open with no sharing, so no other process can open it until "unlock".
HANDLE lockedFile = INVALID_HANDLE_VALUE;

std::string lockFile(const Arguments& args)
{
    if (lockedFile != INVALID_HANDLE_VALUE) {
        return "error a file is locked already";
    }
    lockedFile = CreateFileA(args.text(1).c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    return lockedFile != INVALID_HANDLE_VALUE ? "ok" : "error cannot open";
}

// A file's attributes set (Wine keeps hidden and system in the file's extended attributes).
std::string setAttributes(const Arguments& args)
{
    if (!SetFileAttributesA(args.text(1).c_str(), static_cast<DWORD>(args.number(2)))) {
        return "error attributes not set: " + std::to_string(static_cast<unsigned long>(GetLastError()));
    }
    return "ok";
}

std::string unlockFile(const Arguments&)
{
    if (lockedFile == INVALID_HANDLE_VALUE) {
        return "error no file is locked";
    }
    CloseHandle(lockedFile);
    lockedFile = INVALID_HANDLE_VALUE;
    return "ok";
}

// ---- the clipboard

// The clipboard emptied, so a copy that puts nothing on it shows.
std::string emptyClipboard(const Arguments&)
{
    if (!OpenClipboard(NULL)) {
        return "error the clipboard cannot be opened";
    }
    const bool emptied = EmptyClipboard() != FALSE;
    CloseClipboard();
    return emptied ? "ok" : "error the clipboard was not emptied";
}

// The clipboard's CF_DIB written whole to PATH; answers its size in bytes.
std::string clipboardBitmap(const Arguments& args)
{
    if (!OpenClipboard(NULL)) {
        return "error the clipboard cannot be opened";
    }
    std::string answer = "error no CF_DIB on the clipboard";
    HANDLE block = GetClipboardData(CF_DIB);
    const void* bytes = block != NULL ? GlobalLock(block) : nullptr;
    if (bytes != nullptr) {
        const SIZE_T size = GlobalSize(block);
        FILE* file = std::fopen(args.text(1).c_str(), "wb");
        const bool written = file != nullptr && std::fwrite(bytes, 1, size, file) == size;
        if (file != nullptr && std::fclose(file) != 0) {
            answer = "error the file was not written";
        } else {
            answer = written ? "ok " + std::to_string(static_cast<unsigned long>(size))
                             : "error the file was not written";
        }
        GlobalUnlock(block);
    }
    CloseClipboard();
    return answer;
}

// ---- the commands

struct Command {
    const char* name;
    const char* usage;  // the words after the name; [optional]
    size_t arguments;   // the fewest of them
    std::string (*run)(const Arguments&);
};

const Command commands[] = {
    {"find", "CLASS|* TITLE|* [ms]", 2, findWindow},
    {"wait-dialog", "TITLE [ms]", 1, waitDialog},
    {"count", "CLASS|* TITLE|*", 2, countWindows},
    {"list", "", 0, listWindows},
    {"windows", "PID|*", 1, processWindows},
    {"title", "W", 1, title},
    {"text-hex", "W [ID]", 1, textHex},
    {"client-rect", "W", 1, clientRect},
    {"window-rect", "W", 1, windowRect},
    {"client-origin", "W", 1, clientOrigin},
    {"get-text", "W ID", 2, getText},
    {"metrics", "", 0, metrics},
    {"dpi-awareness", "W", 1, dpiAwareness},
    {"frame-for-dpi", "DPI", 1, frameForDpi},
    {"memory", "W", 1, memory},
    {"current-folder", "W", 1, currentFolder},
    {"post", "W MSG [WPARAM [LPARAM]]", 2, postOrSend},
    {"send", "W MSG [WPARAM [LPARAM]]", 2, postOrSend},
    {"command", "W ID", 2, menuCommand},
    {"key", "W VK", 2, postKey},
    {"press", "W VK [ctrl]", 2, press},
    {"mouse-down", "W X Y", 3, mouse},
    {"mouse-move", "W X Y", 3, mouse},
    {"mouse-up", "W X Y", 3, mouse},
    {"wheel", "W DELTA", 2, wheel},
    {"rbutton", "W", 1, rightButton},
    {"raise", "W", 1, raiseWindow},
    {"invalidate", "W", 1, invalidate},
    {"set-text", "W ID TEXT", 3, setText},
    {"click", "W ID", 2, click},
    {"notify", "W ID CODE", 3, notify},
    {"send-item", "W ID MSG [WPARAM [LPARAM]]", 3, sendItem},
    {"click-until-shown", "DIALOG ID VIEWER ms X Y RRGGBB [X Y RRGGBB ...]", 7, clickUntilShownCommand},
    {"wait-gone", "W [ms]", 1, waitGone},
    {"wait-exit", "W [ms]", 1, waitExit},
    {"fence", "W [ms]", 1, fence},
    {"sleep", "ms", 1, sleepFor},
    {"spawn", "OUT ERR DIR EXE [ARG...]", 4, spawn},
    {"exit-code", "PID [ms]", 1, processEnd},
    {"kill", "PID", 1, processEnd},
    {"lock", "PATH", 1, lockFile},
    {"unlock", "", 0, unlockFile},
    {"attributes", "PATH HEX", 2, setAttributes},
    {"clipboard-empty", "", 0, emptyClipboard},
    {"clipboard-dib", "PATH", 1, clipboardBitmap},
};

// Runs one command; returns its answer line.
std::string runCommand(const std::vector<std::string>& words)
{
    if (words.empty()) {
        return "error empty command";
    }
    const Arguments args(words);
    for (const Command& command : commands) {
        if (args.name() == command.name) {
            if (words.size() < command.arguments + 1) {
                return "error usage: " + args.name() + " " + command.usage;
            }
            return command.run(args);
        }
    }
    return "error unknown command " + args.name();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && std::strcmp(argv[1], "serve") == 0) {
        char line[4096];
        while (std::fgets(line, sizeof(line), stdin) != nullptr) {
            std::string text(line);
            while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
                text.pop_back();
            }
            if (text == "quit") {
                break;
            }
            std::printf("%s\n.\n", runCommand(splitWords(text)).c_str());
            std::fflush(stdout);
        }
        return 0;
    }
    std::vector<std::string> words(argv + 1, argv + argc);
    const std::string answer = runCommand(words);
    std::printf("%s\n", answer.c_str());
    return answer.compare(0, 2, "ok") == 0 ? 0 : 1;
}
