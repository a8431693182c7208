// Reads and drives another program's windows for the end-to-end suite, one
// command a line on standard input, one JSON answer a line on standard output.
// Started once and kept until its input ends: each start of a program under
// Wine costs a third of a second. Fields are separated by tabs, so that
// captions may hold spaces; window handles go both ways as decimal numbers.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// Converts in two passes: the first call, given no buffer, returns how many UTF-16 units are
// needed, and the second fills a string of exactly that size. For example, "é" is two bytes in and
// one unit out. An empty input is returned at once rather than passed to the conversion.
std::wstring Wide(const std::string& utf8)
{
    if (utf8.empty())
        return {};
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

// Same two-pass conversion the other way: the first call sizes the output in bytes, the second
// fills it. A single wide "é" becomes two bytes.
std::string Utf8(const std::wstring& wide)
{
    if (wide.empty())
        return {};
    const int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr, nullptr);
    return utf8;
}

std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (const unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

// One JSON object, built field by field.
class Json {
public:
    // The value goes in as given, so it must already be JSON: a number, a literal, quoted text, or
    // an object or list built by this file. Commas go only between fields.
    Json& Add(const std::string& key, const std::string& rawValue)
    {
        if (!body_.empty())
            body_ += ',';
        body_.append(Quoted(key)).append(":").append(rawValue);
        return *this;
    }
    Json& Text(const std::string& key, const std::string& value) { return Add(key, Quoted(value)); }
    Json& Number(const std::string& key, long long value) { return Add(key, std::to_string(value)); }
    Json& Flag(const std::string& key, bool value) { return Add(key, value ? "true" : "false"); }
    // With no fields added this gives {}, which is how an empty answer would look.
    std::string Str() const { return "{" + body_ + "}"; }

private:
    std::string body_;
};

// Joins items that are already JSON; no items gives [].
std::string List(const std::vector<std::string>& items)
{
    std::string out = "[";
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i)
            out += ',';
        out += items[i];
    }
    return out + "]";
}

// Handles travel as plain integers; WindowOf turns the same number back into the handle.
long long Handle(HWND window)
{
    return static_cast<long long>(reinterpret_cast<std::uintptr_t>(window));
}

// A field that is not a number makes stoull throw, and main turns that into an error answer.
HWND WindowOf(const std::string& number)
{
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(std::stoull(number)));
}

// The zeroed buffer means a failed lookup yields an empty name, and a name longer than 255
// characters is cut short.
std::string ClassOf(HWND window)
{
    wchar_t name[256] = {};
    GetClassNameW(window, name, 256);
    return Utf8(name);
}

// A window busy in a long step is given up on rather than waited for.
constexpr UINT AnswerTimeoutMs = 2000;

// Both messages are sent with a timeout and abort if the window is hung, so a stuck program costs
// at most two timeouts. False means no answer came, and Describe reports that as null text.
bool TextOf(HWND window, std::string& text)
{
    DWORD_PTR length = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, AnswerTimeoutMs, &length))
        return false;
    // One more than the length, for the terminator the window writes.
    std::wstring wide(length + 1, L'\0');
    DWORD_PTR copied = 0;
    if (!SendMessageTimeoutW(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(wide.data()), SMTO_ABORTIFHUNG, AnswerTimeoutMs, &copied))
        return false;
    // The copied count leaves out the terminator, so resizing drops it and any unused space.
    wide.resize(copied);
    text = Utf8(wide);
    return true;
}

// Screen coordinates in the order left, top, right, bottom.
std::string RectList(const RECT& rect)
{
    return List({std::to_string(rect.left), std::to_string(rect.top), std::to_string(rect.right), std::to_string(rect.bottom)});
}

// Builds the JSON description used by most answers. The text is null when the window did not
// answer in time, and readonly appears only for Edit controls.
std::string Describe(HWND window)
{
    Json json;
    json.Number("hwnd", Handle(window)).Text("class", ClassOf(window));
    std::string text;
    if (TextOf(window, text))
        json.Text("text", text);
    else
        json.Add("text", "null");
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    const LONG_PTR exStyle = GetWindowLongPtrW(window, GWL_EXSTYLE);
    RECT rect{}, client{};
    GetWindowRect(window, &rect);
    GetClientRect(window, &client);
    // The client area's top left on the screen, for a click or a centre.
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    // Styles keep only their low 32 bits, so a style holding WS_POPUP (0x80000000) prints as
    // 2147483648, not as a negative number. The client list mixes two sources: the client area's
    // screen origin, then its width and height, since a client rectangle starts at 0,0. An origin
    // of (100,50) with a 300 by 200 area gives [100,50,300,200].
    json.Number("id", GetDlgCtrlID(window))
        .Number("style", static_cast<long long>(style & 0xFFFFFFFF))
        .Number("exstyle", static_cast<long long>(exStyle & 0xFFFFFFFF))
        .Flag("enabled", IsWindowEnabled(window))
        .Flag("visible", IsWindowVisible(window))
        .Add("rect", RectList(rect))
        .Add("client", List({std::to_string(origin.x), std::to_string(origin.y), std::to_string(client.right), std::to_string(client.bottom)}))
        .Number("owner", Handle(GetWindow(window, GW_OWNER)))
        .Number("pid", processId);
    if (ClassOf(window) == "Edit")
        json.Flag("readonly", (style & ES_READONLY) != 0);
    return json.Str();
}

// Only visible windows count. The lambda has no captures, so it converts to the callback type, and
// the LPARAM carries the list.
std::vector<HWND> TopLevelWindows()
{
    std::vector<HWND> found;
    EnumWindows([](HWND window, LPARAM list) {
        if (IsWindowVisible(window))
            reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Takes every descendant, hidden ones included, unlike TopLevelWindows.
std::vector<HWND> ChildWindows(HWND parent)
{
    std::vector<HWND> found;
    EnumChildWindows(parent, [](HWND window, LPARAM list) {
        reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&found));
    return found;
}

// An empty class or caption matches any.
HWND FindTopLevel(const std::string& className, const std::string& caption)
{
    // Returns the first match in the enumeration. The caption is read only when one was asked for,
    // so a hung window costs nothing when only the class is matched.
    for (HWND window : TopLevelWindows()) {
        std::string text;
        if ((className.empty() || ClassOf(window) == className) && (caption.empty() || (TextOf(window, text) && text == caption)))
            return window;
    }
    return nullptr;
}

std::string Error(const std::string& why)
{
    return Json().Text("error", why).Str();
}

std::string Done()
{
    return Json().Flag("ok", true).Str();
}

// Checks the condition before the first wait and again after each 20 ms pause until the deadline
// passes. A timeout of 0 therefore means exactly one look, which is how find works. The call may
// run past the deadline by one pause plus one check.
bool Poll(DWORD timeoutMs, const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() > end)
            return false;
        Sleep(20);
    }
}

// A window of the driver's own showing one of the system's cursors under the
// pointer, or one of its icons drawn on black and on white, so that the suite
// learns how the X side draws them.
class SampleWindow {
public:
    // Closing here ends the window's thread before the thread object is destroyed.
    ~SampleWindow() { Close(); }

    // Only arrow and wait are known. The chosen cursor becomes the class cursor of a 120 by 120
    // window with no icon.
    std::string OpenCursor(const std::string& name)
    {
        static const std::map<std::string, LPCWSTR> cursors = {{"arrow", IDC_ARROW}, {"wait", IDC_WAIT}};
        const auto cursor = cursors.find(name);
        if (cursor == cursors.end())
            return Error("unknown cursor " + name);
        return Open(LoadCursorW(nullptr, cursor->second), nullptr, 120, 120);
    }

    // The window is twice as wide as it is high, with a black square on the left and a white one
    // on the right. A size of 32 gives a 64 by 32 window.
    std::string OpenIcon(const std::string& name, int size)
    {
        static const std::map<std::string, LPCWSTR> icons = {
            {"information", IDI_INFORMATION}, {"error", IDI_ERROR}, {"warning", IDI_WARNING}, {"question", IDI_QUESTION}};
        const auto icon = icons.find(name);
        if (icon == icons.end())
            return Error("unknown icon " + name);
        size_ = size;
        return Open(LoadCursorW(nullptr, IDC_ARROW), LoadIconW(nullptr, icon->second), 2 * size, size);
    }

    // Whether the window has set its cursor since it opened: the pointer
    // shows it from then on.
    std::string WaitCursorShown(DWORD timeoutMs)
    {
        // Manual-reset event, so once the cursor has been set, every later wait succeeds until the
        // next Open.
        if (!thread_.joinable())
            return Error("no sample window");
        return WaitForSingleObject(cursorShown_, timeoutMs) == WAIT_OBJECT_0 ? Done() : Error("the cursor was never asked for");
    }

    bool WaitPainted(DWORD timeoutMs)
    {
        return thread_.joinable() && WaitForSingleObject(painted_, timeoutMs) == WAIT_OBJECT_0;
    }

    // WM_QUIT ends Run's message loop, which then destroys the window and unregisters its class;
    // the join waits for that.
    void Close()
    {
        if (!thread_.joinable())
            return;
        PostThreadMessageW(threadId_, WM_QUIT, 0, 0);
        thread_.join();
        window_ = nullptr;
    }

private:
    // Only one sample lives at a time. Both events are reset before the new thread starts, so
    // signals from an earlier sample do not count. The ready event makes this wait until Run has
    // stored window_ (or null on failure) before window_ is read.
    std::string Open(HCURSOR cursor, HICON icon, int width, int height)
    {
        Close();
        ResetEvent(cursorShown_);
        ResetEvent(painted_);
        icon_ = icon;
        HANDLE ready = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        thread_ = std::thread([this, ready, cursor, width, height] { Run(cursor, width, height, ready); });
        WaitForSingleObject(ready, INFINITE);
        CloseHandle(ready);
        if (!window_)
            return Error("the sample window could not be made");
        return Describe(window_);
    }

    // The procedure is static, so it reaches the icon, size and events through static members
    // shared by every instance. Paint is handled only for icon samples. GdiFlush pushes the
    // drawing out before painted_ is signalled. For other messages the default handling runs
    // first, so WM_SETCURSOR has already set the class cursor when cursorShown_ is signalled.
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_PAINT && icon_) {
            PAINTSTRUCT paint;
            HDC dc = BeginPaint(window, &paint);
            const RECT black{0, 0, size_, size_}, white{size_, 0, 2 * size_, size_};
            FillRect(dc, &black, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            FillRect(dc, &white, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
            DrawIconEx(dc, 0, 0, icon_, size_, size_, 0, nullptr, DI_NORMAL);
            DrawIconEx(dc, size_, 0, icon_, size_, size_, 0, nullptr, DI_NORMAL);
            EndPaint(window, &paint);
            GdiFlush();
            SetEvent(painted_);
            return 0;
        }
        const LRESULT result = DefWindowProcW(window, message, wParam, lParam);
        if (message == WM_SETCURSOR)
            SetEvent(cursorShown_);
        return result;
    }

    void Run(HCURSOR cursor, int width, int height, HANDLE ready)
    {
        // Set before ready is signalled, so Close never posts to a stale id.
        threadId_ = GetCurrentThreadId();
        // The thread's queue exists before the window, for the quit to reach it.
        MSG message;
        PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
        // Each open registers a fresh name from the next serial, so the first is Sample1 and the
        // next Sample2, each with its own cursor.
        const std::wstring className = L"PairvaneDriverSample" + std::to_wstring(++serial_);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = Procedure;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hCursor = cursor;
        // The usual system-colour brush value: the colour index plus one.
        windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        windowClass.lpszClassName = className.c_str();
        RegisterClassW(&windowClass);
        // A captionless popup at the screen's top left, above other windows. The tool-window style
        // keeps it off the taskbar.
        window_ = CreateWindowExW(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, className.c_str(), L"sample", WS_POPUP | WS_VISIBLE,
            0, 0, width, height, nullptr, nullptr, windowClass.hInstance, nullptr);
        SetEvent(ready);
        // GetMessageW returns 0 for WM_QUIT and -1 on failure; either ends the loop.
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (window_)
            DestroyWindow(window_);
        UnregisterClassW(className.c_str(), windowClass.hInstance);
    }

    // Created once for the process, manual-reset, and shared by every instance.
    static inline HANDLE cursorShown_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    static inline HANDLE painted_ = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Null for cursor samples, which skips the custom painting.
    static inline HICON icon_ = nullptr;
    static inline int size_ = 0;
    std::thread thread_;
    DWORD threadId_ = 0;
    HWND window_ = nullptr;
    int serial_ = 0;
};

// A named pipe whose reader reads nothing until let go, then everything to
// the writer's end on a thread of its own: a run into it lasts as long as a
// scenario holds it.
class HeldPipe {
public:
    // The name carries the process id and the pipe's number: process 1234's first pipe ends in
    // -1234-0, so pipes of several drivers do not clash. The pipe is inbound, blocking, byte mode,
    // with one instance and 4096-byte buffers. With nobody reading, a writer can fill only that
    // buffer before its writes wait.
    explicit HeldPipe(int number)
        : name_("\\\\.\\pipe\\pairvane-e2e-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(number))
        , server_(CreateNamedPipeW(Wide(name_).c_str(), PIPE_ACCESS_INBOUND, PIPE_TYPE_BYTE | PIPE_WAIT, 1, 4096, 4096, 0, nullptr))
        , ended_(CreateEventW(nullptr, TRUE, FALSE, nullptr))
    {
        if (server_ == INVALID_HANDLE_VALUE || ended_ == nullptr)
            throw std::runtime_error("cannot make the pipe " + name_);
    }
    // Joins the reader, which ends only once the writer's end closes or the connection fails.
    ~HeldPipe()
    {
        if (reader_.joinable())
            reader_.join();
        CloseHandle(ended_);
        CloseHandle(server_);
    }
    HeldPipe(const HeldPipe&) = delete;
    HeldPipe& operator=(const HeldPipe&) = delete;

    const std::string& Name() const { return name_; }
    void LetGo()
    {
        // ERROR_PIPE_CONNECTED means the writer connected before the call, which counts as
        // connected. Reads 64 KiB at a time until a read fails or returns nothing, as when the
        // writer closes. ended_ is set only on that path, so a failed connect leaves Received
        // timing out.
        reader_ = std::thread([this] {
            if (!ConnectNamedPipe(server_, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED)
                return;
            std::vector<char> chunk(1 << 16);
            DWORD got = 0;
            while (ReadFile(server_, chunk.data(), static_cast<DWORD>(chunk.size()), &got, nullptr) && got > 0)
                count_ += got;
            SetEvent(ended_);
        });
    }
    // Once the writer has closed its end, within the time.
    bool Received(DWORD timeoutMs, long long& count)
    {
        // count_ is read only after the join, so every addition by the reader is seen.
        if (!reader_.joinable() || WaitForSingleObject(ended_, timeoutMs) != WAIT_OBJECT_0)
            return false;
        reader_.join();
        count = count_;
        return true;
    }

private:
    std::string name_;
    HANDLE server_;
    HANDLE ended_;
    std::thread reader_;
    long long count_ = 0;
};

// Splits on every tab and keeps empty fields, so find, empty, Notepad (tab-separated) gives three
// fields with an empty middle one. An empty line gives one empty field. With no tab left, substr
// takes the rest of the line.
std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = line.find('\t', start);
        fields.push_back(line.substr(start, tab - start));
        if (tab == std::string::npos)
            return fields;
        start = tab + 1;
    }
}

// Dispatches on the first field; Fields always supplies one. need demands an exact count of
// arguments and throws otherwise, so info with no handle answers "info takes 1 fields".
std::string Answer(const std::vector<std::string>& f, SampleWindow& sample, std::vector<std::unique_ptr<HeldPipe>>& pipes)
{
    const std::string& command = f[0];
    const auto need = [&](std::size_t count) {
        if (f.size() != count + 1)
            throw std::invalid_argument(command + " takes " + std::to_string(count) + " fields");
    };
    if (command == "windows") {
        need(0);
        std::vector<std::string> items;
        for (HWND window : TopLevelWindows())
            items.push_back(Describe(window));
        return Json().Add("windows", List(items)).Str();
    }
    // find looks once and answers a null window; wait-window polls for up to f[3] ms and answers
    // an error instead.
    if (command == "find" || command == "wait-window") {
        need(command == "find" ? 2 : 3);
        HWND found = nullptr;
        const DWORD timeout = command == "find" ? 0 : static_cast<DWORD>(std::stoul(f[3]));
        if (!Poll(timeout, [&] { return (found = FindTopLevel(f[1], f[2])) != nullptr; }))
            return command == "find" ? Json().Add("window", "null").Str() : Error("no window " + f[1] + " \"" + f[2] + "\"");
        return Json().Add("window", Describe(found)).Str();
    }
    if (command == "wait-gone") {
        need(2);
        HWND window = WindowOf(f[1]);
        // Done as soon as the window is destroyed or hidden.
        if (!Poll(static_cast<DWORD>(std::stoul(f[2])), [&] { return !IsWindow(window) || !IsWindowVisible(window); }))
            return Error("the window is still there");
        return Done();
    }
    if (command == "info") {
        need(1);
        HWND window = WindowOf(f[1]);
        return IsWindow(window) ? Json().Add("window", Describe(window)).Str() : Error("no such window");
    }
    if (command == "children") {
        need(1);
        std::vector<std::string> items;
        for (HWND child : ChildWindows(WindowOf(f[1])))
            items.push_back(Describe(child));
        return Json().Add("children", List(items)).Str();
    }
    if (command == "child") {
        need(2);
        // Base 0 takes decimal, 0x hex and leading-zero octal, so "0x1" and "1" are both 1, but
        // "010" is 8.
        HWND child = GetDlgItem(WindowOf(f[1]), std::stoi(f[2], nullptr, 0));
        return child ? Json().Add("window", Describe(child)).Str() : Error("no control " + f[2]);
    }
    if (command == "focus") {
        need(1);
        GUITHREADINFO info{};
        info.cbSize = sizeof info;
        // Reads the GUI state of the window's own thread; focus_id is 0 when that thread has no
        // focus.
        if (!GetGUIThreadInfo(GetWindowThreadProcessId(WindowOf(f[1]), nullptr), &info))
            return Error("no thread information");
        return Json()
            .Number("focus", Handle(info.hwndFocus))
            .Number("focus_id", info.hwndFocus ? GetDlgCtrlID(info.hwndFocus) : 0)
            .Number("active", Handle(info.hwndActive))
            .Number("foreground", Handle(GetForegroundWindow()))
            .Str();
    }
    if (command == "screen") {
        need(0);
        return Json().Number("width", GetSystemMetrics(SM_CXSCREEN)).Number("height", GetSystemMetrics(SM_CYSCREEN)).Str();
    }
    if (command == "click") {
        need(1);
        // Posted: a click that opens a modal loop would hold a sent one until the loop ends.
        return PostMessageW(WindowOf(f[1]), BM_CLICK, 0, 0) ? Done() : Error("not posted");
    }
    if (command == "command") {
        need(2);
        // The control id goes in the low word, with notification code 0, the one BN_CLICKED uses.
        return PostMessageW(WindowOf(f[1]), WM_COMMAND, MAKEWPARAM(std::stoi(f[2], nullptr, 0), 0), 0) ? Done() : Error("not posted");
    }
    if (command == "settext") {
        need(2);
        const std::wstring text = Wide(f[2]);
        DWORD_PTR result = 0;
        // Sent, not posted, because the text must live until the window has taken it.
        if (!SendMessageTimeoutW(WindowOf(f[1]), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()), SMTO_ABORTIFHUNG, AnswerTimeoutMs, &result))
            return Error("not answered");
        return Done();
    }
    if (command == "close-box") {
        need(1);
        // Where the system draws the close box of a caption it draws itself:
        // the last button of the title bar, as wide as the bar is high.
        // (The exact rectangle, WM_GETTITLEBARINFOEX, does not cross processes under Wine.)
        TITLEBARINFO info{};
        info.cbSize = sizeof info;
        // For a bar ending at x 500, spanning y 10 to 30, the height is 20, so the answer is x
        // 489, y 20. Index 5 of rgstate is the close button.
        if (!GetTitleBarInfo(WindowOf(f[1]), &info))
            return Error("no title bar");
        const RECT& bar = info.rcTitleBar;
        constexpr int closeButton = 5;
        return Json()
            .Number("x", bar.right - (bar.bottom - bar.top) / 2 - 1)
            .Number("y", (bar.top + bar.bottom) / 2)
            .Flag("shown", !(info.rgstate[closeButton] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)))
            .Str();
    }
    if (command == "button-state") {
        need(1);
        DWORD_PTR state = 0;
        if (!SendMessageTimeoutW(WindowOf(f[1]), BM_GETSTATE, 0, 0, SMTO_ABORTIFHUNG, AnswerTimeoutMs, &state))
            return Error("not answered");
        return Json().Flag("pushed", (state & BST_PUSHED) != 0).Str();
    }
    if (command == "text-height") {
        need(3);
        // A font's line height as a form scaled to a setting measures it: a
        // height in pixels at 96 dots an inch, grown to the setting given.
        LOGFONTW description{};
        // MulDiv rounds, so 13 pixels at 144 dpi gives 19.5, which rounds to 20. A positive
        // lfHeight asks for the cell height.
        description.lfHeight = MulDiv(std::stoi(f[2]), std::stoi(f[3]), USER_DEFAULT_SCREEN_DPI);
        description.lfWeight = FW_NORMAL;
        description.lfCharSet = DEFAULT_CHARSET;
        lstrcpynW(description.lfFaceName, Wide(f[1]).c_str(), LF_FACESIZE);
        HFONT font = CreateFontIndirectW(&description);
        HDC dc = GetDC(nullptr);
        // The old object goes back before the DC is released, and only then is the font deleted.
        HGDIOBJ before = SelectObject(dc, font);
        TEXTMETRICW metrics{};
        GetTextMetricsW(dc, &metrics);
        SelectObject(dc, before);
        ReleaseDC(nullptr, dc);
        DeleteObject(font);
        return Json().Number("height", metrics.tmHeight).Str();
    }
    if (command == "set-dpi") {
        need(1);
        // Read by each program as it starts, as Wine's own settings take it.
        const DWORD dpi = static_cast<DWORD>(std::stoul(f[1]));
        // Programs already running keep their old setting; 144 would ask later programs for 150%.
        if (RegSetKeyValueW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels", REG_DWORD, &dpi, sizeof dpi) != ERROR_SUCCESS)
            return Error("not written");
        return Done();
    }
    if (command == "cursor-sample") {
        need(1);
        return Json().Add("window", sample.OpenCursor(f[1])).Str();
    }
    if (command == "cursor-sample-shown") {
        need(1);
        return sample.WaitCursorShown(static_cast<DWORD>(std::stoul(f[1])));
    }
    if (command == "icon-sample") {
        need(3);
        // The description of the new window is returned only once it has painted within f[3] ms.
        const std::string window = sample.OpenIcon(f[1], std::stoi(f[2]));
        if (!sample.WaitPainted(static_cast<DWORD>(std::stoul(f[3]))))
            return Error("the sample was never painted");
        return Json().Add("window", window).Str();
    }
    if (command == "sample-off") {
        need(0);
        sample.Close();
        return Done();
    }
    if (command == "hold-pipe") {
        need(0);
        // A pipe's number is its place in the list, from 0, and pipes are never removed. The
        // pointers keep each HeldPipe, whose reader captures this, in place as the list grows.
        pipes.push_back(std::make_unique<HeldPipe>(static_cast<int>(pipes.size())));
        return Json().Number("pipe", static_cast<long long>(pipes.size() - 1)).Text("name", pipes.back()->Name()).Str();
    }
    if (command == "let-go" || command == "pipe-received") {
        need(command == "let-go" ? 1 : 2);
        // at throws for an unknown number, which becomes an error answer.
        HeldPipe& pipe = *pipes.at(std::stoul(f[1]));
        if (command == "let-go") {
            pipe.LetGo();
            return Done();
        }
        long long count = 0;
        if (!pipe.Received(static_cast<DWORD>(std::stoul(f[2])), count))
            return Error("the writer never closed the pipe");
        return Json().Number("count", count).Str();
    }
    return Error("unknown command " + command);
}

}

int main()
{
    // Sizes in the screen's pixels, whatever the scale.
    SetProcessDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    SampleWindow sample;
    std::vector<std::unique_ptr<HeldPipe>> pipes;
    std::string line;
    // Runs until standard input ends; every line gets exactly one answer line, and any exception
    // thrown while answering becomes an error answer.
    while (std::getline(std::cin, line)) {
        // Drops the carriage return of CRLF input so it does not end the last field.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::string answer;
        try {
            answer = Answer(Fields(line), sample, pipes);
        } catch (const std::exception& error) {
            answer = Error(error.what());
        }
        // endl flushes, so the caller sees each answer as soon as it is made.
        std::cout << answer << std::endl;
    }
    return 0;
}
