// A small Win32 console program that drives another Wine process's windows as a user would:
// finds windows and dialogs, posts commands, keys, wheel turns and clicks, gives real key presses
// and mouse drags, sets and reads control texts, reads titles and rectangles, and waits for
// windows to go, processes to end and posted messages to be handled. Commands come from the
// command line, or one per line on standard input after "serve", each answered by one line:
// "ok [result]" or "error <reason>" (in serve mode followed by a line "."). W is a window handle as
// printed (0x...), ms a timeout in milliseconds.
// Commands: find CLASS|* TITLE|* [ms], wait-dialog TITLE [ms], count CLASS|* TITLE|*, list,
// title W, client-rect W, window-rect W, client-origin W, post|send W MSG [WPARAM [LPARAM]],
// command W ID, key W VK, wheel W DELTA, rbutton W, set-text W ID TEXT, get-text W ID,
// click W ID, send-item W ID MSG [WPARAM [LPARAM]], notify W ID CODE, wait-gone W [ms],
// wait-exit W [ms], fence W [ms], invalidate W, lock PATH, unlock, metrics, sleep MS,
// click-until-shown W ID W MS X Y RRGGBB [X Y RRGGBB ...], dpi-awareness W,
// spawn OUT ERR DIR EXE [ARG...], windows PID|*, exit-code PID [ms], kill PID, text-hex W [ID],
// raise W, press W VK [ctrl], mouse-down|mouse-move|mouse-up W X Y,
// memory W.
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

// spawn OUT ERR DIR EXE [ARG...]: starts EXE with the arguments (each quoted), standard output
// and error into the files OUT and ERR ("-": none), in the folder DIR; answers its process id.
// The viewer's windows are then told from every other process's by that id.
std::string spawnProcess(const std::vector<std::string>& words)
{
    std::string commandLine;
    for (size_t i = 4; i < words.size(); ++i) {
        commandLine += (i > 4 ? " \"" : "\"") + words[i] + "\"";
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

// Runs one command; returns its answer line.
std::string runCommand(const std::vector<std::string>& words)
{
    if (words.empty()) {
        return "error empty command";
    }
    const std::string& name = words[0];
    auto arg = [&](size_t index) -> const std::string& {
        static const std::string none;
        return index < words.size() ? words[index] : none;
    };
    auto needs = [&](size_t count) { return words.size() >= count + 1; };

    if (name == "find" && needs(2)) {  // find CLASS|* TITLE|* [timeout-ms]
        const std::string wantedClass = arg(1) == "*" ? std::string() : arg(1);
        HWND window = waitForWindow(wantedClass, arg(2), needs(3) ? parseNumber(arg(3)) : 0);
        return window ? "ok " + hex(window) : "error not found";
    }
    if (name == "wait-dialog" && needs(1)) {  // wait-dialog TITLE [timeout-ms]
        HWND window = waitForWindow("#32770", arg(1), needs(2) ? parseNumber(arg(2)) : 5000);
        return window ? "ok " + hex(window) : "error no dialog";
    }
    if (name == "count" && needs(2)) {  // count CLASS|* TITLE|*
        const std::string wantedClass = arg(1) == "*" ? std::string() : arg(1);
        return "ok " + std::to_string(visibleWindows(wantedClass, arg(2)).size());
    }
    if (name == "list") {  // list: one window per line after the answer line
        std::vector<HWND> found = visibleWindows("", "*");
        std::string answer = "ok " + std::to_string(found.size());
        for (HWND window : found) {
            RECT rect;
            GetWindowRect(window, &rect);
            answer += "\n" + hex(window) + " [" + className(window) + "] \"" + windowText(window) +
                      "\" " + rectText(rect);
        }
        return answer;
    }
    if (name == "windows" && needs(1)) {  // windows PID|*: "W PID [class] "title"" a line
        const DWORD process = arg(1) == "*" ? 0 : static_cast<DWORD>(parseNumber(arg(1)));
        std::vector<HWND> found = visibleWindows("", "*", process);
        std::string answer = "ok " + std::to_string(found.size());
        for (HWND window : found) {
            answer += "\n" + hex(window) + " " + std::to_string(static_cast<unsigned long>(processOf(window))) +
                      " [" + className(window) + "] \"" + windowText(window) + "\"";
        }
        return answer;
    }
    if (name == "text-hex" && needs(1)) {  // text-hex W [ID]: the text's bytes in hexadecimal
        HWND window = needs(2) ? GetDlgItem(parseWindow(arg(1)), static_cast<int>(parseNumber(arg(2))))
                               : parseWindow(arg(1));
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
    if (name == "raise" && needs(1)) {  // raise W: on top of the other windows, not activated
        return SetWindowPos(parseWindow(arg(1)), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE)
                   ? "ok"
                   : "error no window";
    }
    if (name == "spawn" && needs(4)) {
        return spawnProcess(words);
    }
    if ((name == "exit-code" || name == "kill") && needs(1)) {  // exit-code PID [ms], kill PID
        auto spawned = spawnedProcesses.find(static_cast<DWORD>(parseNumber(arg(1))));
        if (spawned == spawnedProcesses.end()) {
            return "error not spawned here";
        }
        if (name == "kill") {
            TerminateProcess(spawned->second, 255);
        }
        if (WaitForSingleObject(spawned->second, needs(2) ? parseNumber(arg(2)) : 0) != WAIT_OBJECT_0) {
            return "error still running";
        }
        DWORD code = 0;
        GetExitCodeProcess(spawned->second, &code);
        CloseHandle(spawned->second);
        spawnedProcesses.erase(spawned);
        return "ok " + std::to_string(static_cast<unsigned long>(code));
    }
    if (name == "title" && needs(1)) {
        HWND window = parseWindow(arg(1));
        return IsWindow(window) ? "ok " + windowText(window) : "error no window";
    }
    if ((name == "client-rect" || name == "window-rect" || name == "client-origin") && needs(1)) {
        HWND window = parseWindow(arg(1));
        RECT rect = {};
        if (name == "client-rect" && GetClientRect(window, &rect)) {
            return "ok " + std::to_string(rect.right - rect.left) + " " +
                   std::to_string(rect.bottom - rect.top);
        }
        if (name == "window-rect" && GetWindowRect(window, &rect)) {
            return "ok " + rectText(rect);
        }
        POINT origin = {0, 0};
        if (name == "client-origin" && ClientToScreen(window, &origin)) {
            return "ok " + std::to_string(origin.x) + " " + std::to_string(origin.y);
        }
        return "error no window";
    }
    if ((name == "post" || name == "send") && needs(2)) {  // post HWND MSG [WPARAM [LPARAM]]
        HWND window = parseWindow(arg(1));
        const UINT message = static_cast<UINT>(parseNumber(arg(2)));
        const WPARAM wParam = needs(3) ? static_cast<WPARAM>(parseNumber(arg(3))) : 0;
        const LPARAM lParam = needs(4) ? static_cast<LPARAM>(parseNumber(arg(4))) : 0;
        if (name == "post") {
            return PostMessageA(window, message, wParam, lParam) ? "ok" : "error post failed";
        }
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_ABORTIFHUNG, 10000,
                                 &result)) {
            return "error send failed";
        }
        return "ok " + std::to_string(static_cast<unsigned long>(result));
    }
    if (name == "command" && needs(2)) {  // command HWND ID: as a menu choice
        return PostMessageA(parseWindow(arg(1)), WM_COMMAND,
                            MAKEWPARAM(parseNumber(arg(2)), 0), 0)
                   ? "ok"
                   : "error post failed";
    }
    if (name == "key" && needs(2)) {  // key HWND VK
        return PostMessageA(parseWindow(arg(1)), WM_KEYDOWN, parseNumber(arg(2)), 1)
                   ? "ok"
                   : "error post failed";
    }
    if (name == "press" && needs(2)) {  // press HWND VK [ctrl]
        return pressKey(parseWindow(arg(1)), static_cast<WORD>(parseNumber(arg(2))),
                        arg(3) == "ctrl");
    }
    if ((name == "mouse-down" || name == "mouse-move" || name == "mouse-up") && needs(3)) {
        return mouseAt(name, parseWindow(arg(1)),
                       static_cast<LONG>(std::strtol(arg(2).c_str(), nullptr, 0)),
                       static_cast<LONG>(std::strtol(arg(3).c_str(), nullptr, 0)));
    }
    if (name == "wheel" && needs(2)) {  // wheel HWND DELTA (unsigned 16-bit)
        const WPARAM wParam = static_cast<WPARAM>((parseNumber(arg(2)) & 0xFFFFu) << 16);
        return PostMessageA(parseWindow(arg(1)), WM_MOUSEWHEEL, wParam, 0) ? "ok"
                                                                           : "error post failed";
    }
    if (name == "rbutton" && needs(1)) {  // rbutton HWND: a right click at the client's corner
        HWND window = parseWindow(arg(1));
        const bool down = PostMessageA(window, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(1, 1));
        const bool up = PostMessageA(window, WM_RBUTTONUP, 0, MAKELPARAM(1, 1));
        return down && up ? "ok" : "error post failed";
    }
    if (name == "set-text" && needs(3)) {  // set-text HWND ID TEXT
        return SetDlgItemTextA(parseWindow(arg(1)), static_cast<int>(parseNumber(arg(2))),
                               arg(3).c_str())
                   ? "ok"
                   : "error no control";
    }
    if (name == "get-text" && needs(2)) {  // get-text HWND ID
        HWND control = GetDlgItem(parseWindow(arg(1)), static_cast<int>(parseNumber(arg(2))));
        if (control == NULL) {
            return "error no control";
        }
        return "ok " + windowText(control);
    }
    if (name == "click" && needs(2)) {  // click HWND ID: the button's click notification
        HWND dialog = parseWindow(arg(1));
        const int id = static_cast<int>(parseNumber(arg(2)));
        HWND control = GetDlgItem(dialog, id);
        return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                            reinterpret_cast<LPARAM>(control))
                   ? "ok"
                   : "error post failed";
    }
    if (name == "click-until-shown" && needs(7)) {
        return clickUntilShown(words);
    }
    if (name == "wait-gone" && needs(1)) {  // wait-gone HWND [timeout-ms]
        HWND window = parseWindow(arg(1));
        const unsigned long timeout = needs(2) ? parseNumber(arg(2)) : 5000;
        const DWORD start = GetTickCount();
        while (IsWindow(window) && IsWindowVisible(window)) {
            if (GetTickCount() - start >= timeout) {
                return "error still there";
            }
            Sleep(30);
        }
        return "ok";
    }
    if (name == "wait-exit" && needs(1)) {  // wait-exit HWND [timeout-ms]: prints the exit code
        DWORD processId = 0;
        GetWindowThreadProcessId(parseWindow(arg(1)), &processId);
        HANDLE process = OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, processId);
        if (process == NULL) {
            return "error no process";
        }
        const DWORD waited = WaitForSingleObject(process, needs(2) ? parseNumber(arg(2)) : 10000);
        DWORD code = 0;
        GetExitCodeProcess(process, &code);
        CloseHandle(process);
        if (waited != WAIT_OBJECT_0) {
            return "error still running";
        }
        return "ok " + std::to_string(static_cast<unsigned long>(code));
    }
    if (name == "send-item" && needs(3)) {  // send-item HWND ID MSG [WPARAM [LPARAM]]
        HWND control = GetDlgItem(parseWindow(arg(1)), static_cast<int>(parseNumber(arg(2))));
        if (control == NULL) {
            return "error no control";
        }
        DWORD_PTR result = 0;
        if (!SendMessageTimeoutA(control, static_cast<UINT>(parseNumber(arg(3))),
                                 needs(4) ? static_cast<WPARAM>(parseNumber(arg(4))) : 0,
                                 needs(5) ? static_cast<LPARAM>(parseNumber(arg(5))) : 0,
                                 SMTO_ABORTIFHUNG, 10000, &result)) {
            return "error send failed";
        }
        return "ok " + std::to_string(static_cast<long>(result));
    }
    if (name == "notify" && needs(3)) {  // notify HWND ID CODE: a control's WM_COMMAND
        HWND dialog = parseWindow(arg(1));
        const int id = static_cast<int>(parseNumber(arg(2)));
        return PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, parseNumber(arg(3))),
                            reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)))
                   ? "ok"
                   : "error post failed";
    }
    // fence HWND [timeout-ms]: returns once the window's thread has handled every message posted
    // to it before. A thread takes WM_PAINT only when no posted message is waiting, so once the
    // whole client area, invalidated here, is valid again, the earlier ones have been handled.
    if (name == "fence" && needs(1)) {
        HWND window = parseWindow(arg(1));
        const unsigned long timeout = needs(2) ? parseNumber(arg(2)) : 30000;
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
    if (name == "metrics") {  // screen, maximised size, the viewer's frame, largest window size
        RECT frame = {0, 0, 320, 256};
        AdjustWindowRectEx(&frame, WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX, TRUE,
                           WS_EX_APPWINDOW);
        char buffer[200];
        std::snprintf(buffer, sizeof(buffer), "ok %d %d %d %d %ld %ld %ld %ld %d %d",
                      GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                      GetSystemMetrics(SM_CXMAXIMIZED), GetSystemMetrics(SM_CYMAXIMIZED),
                      frame.left, frame.top, frame.right, frame.bottom,
                      GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK));
        return buffer;
    }
    if (name == "dpi-awareness" && needs(1)) {  // dpi-awareness W: 0 unaware, 1 system, 2 per monitor
        // Looked up at run time: Windows before 10 (1607) has neither function.
        using WindowContext = HANDLE(WINAPI*)(HWND);
        using AwarenessOf = int(WINAPI*)(HANDLE);
        HMODULE user32 = GetModuleHandleA("user32.dll");
        auto windowContext = reinterpret_cast<WindowContext>(
            reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetWindowDpiAwarenessContext")));
        auto awarenessOf = reinterpret_cast<AwarenessOf>(
            reinterpret_cast<void (*)()>(GetProcAddress(user32, "GetAwarenessFromDpiAwarenessContext")));
        HWND window = parseWindow(arg(1));
        if (!windowContext || !awarenessOf) {
            return "error no per-window DPI awareness on this system";
        }
        if (!IsWindow(window)) {
            return "error no window";
        }
        return "ok " + std::to_string(awarenessOf(windowContext(window)));
    }
    if (name == "memory" && needs(1)) {
        return processMemory(parseWindow(arg(1)));
    }
    if (name == "sleep" && needs(1)) {
        Sleep(parseNumber(arg(1)));
        return "ok";
    }
    if (name == "invalidate" && needs(1)) {  // invalidate HWND: the whole client area repaints
        return InvalidateRect(parseWindow(arg(1)), NULL, FALSE) ? "ok" : "error no window";
    }
    // lock PATH: holds the file open with no sharing, so no other process can open it, until
    // "unlock" (one file at a time).
    static HANDLE lockedFile = INVALID_HANDLE_VALUE;
    if (name == "lock" && needs(1) && lockedFile == INVALID_HANDLE_VALUE) {
        lockedFile = CreateFileA(arg(1).c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, NULL);
        return lockedFile != INVALID_HANDLE_VALUE ? "ok" : "error cannot open";
    }
    if (name == "unlock" && lockedFile != INVALID_HANDLE_VALUE) {
        CloseHandle(lockedFile);
        lockedFile = INVALID_HANDLE_VALUE;
        return "ok";
    }
    return "error unknown command " + name;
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
