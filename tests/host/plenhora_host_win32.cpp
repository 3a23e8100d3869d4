// SPDX-License-Identifier: GPL-3.0-or-later
// A stand-in for the Plenhora host on Windows (and under Wine): it opens a real window, starts
// the program with the arguments it is given ("{host}" in them stands for its own window handle
// in hexadecimal digits), and lets a test drive and watch the program's windows across the
// process boundary, as the real host and a user meet them.
//
//   plenhora_host_win32 [--destroy-after-dock] PROGRAM [ARGUMENT...]
//
// Every line it writes on stdout is one JSON object. Lines with "event" come by themselves:
//   {"event":"host","hwnd":H,"client":[W,H],"screen":[W,H],"framed":[W,H]}
//                            the host window, shown; the screen's size; the outer size of a
//                            620 x 266 client area inside a dialog frame and caption
//   {"event":"started","pid":P}
//                            the program was started
//   {"event":"docked","hwnd":..,"parent":..,"owner":..,"x":..,"y":..,"width":..,"height":..,
//    "style":..,"exstyle":..,"ms":..}
//                            a visible window of the program became a child of the host, or
//                            a pop-up the host owns: its place in the host's client area, its
//                            outer size, MS milliseconds after the start (with
//                            --destroy-after-dock the host window is then destroyed)
//   {"event":"destroyed"}    the host window was destroyed
//   {"event":"exited","code":C}
//                            the program ended with exit code C
// Lines with "reply" answer the commands read from stdin, one line each, in order:
//   windows              the program's top-level windows and its windows inside the host,
//                        each with its class, text, styles, parent, owner, and outer and
//                        client rectangles on the screen (left, top, right, bottom)
//   controls HWND        the same for every window inside HWND
//   click HWND TEXT      presses (BM_CLICK, posted) the visible button inside HWND whose text
//                        is TEXT
//   box                  the program's message box on screen, with its caption and text
//   answer HWND          presses OK on the box HWND
//   file HWND PATH       types PATH as the file name of the file dialog HWND and presses OK
//   cancel HWND          cancels the dialog HWND
//   snap HWND PATH       writes what the screen shows of HWND to PATH as a 24-bit BMP
//   move X Y             moves the host window to X, Y on the screen
//   resize W H           gives the host window an outer size of W x H
//   hide, show           hides or shows the host window
//   quit                 ends the host, and the program if it still runs
// Window handles are written and read as decimal numbers. Everything that may open a modal
// dialog in the program is posted, never sent, so that the host never waits on it.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The window's stored text is read without a message for windows of other processes; edit
// controls keep theirs themselves, so the message is sent, with a time limit against a hung
// program.
constexpr UINT kSendTimeoutMs = 3000;

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
  return out;
}

std::wstring Wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + '"';
}

std::string Number(unsigned long long value) { return std::to_string(value); }
std::string Handle(HWND window) { return Number(reinterpret_cast<UINT_PTR>(window)); }

// One JSON object, its members given in order as ready-made text.
class Line {
 public:
  Line& Add(const char* key, const std::string& json) {
    text_ += (text_.empty() ? "{" : ",") + Quoted(key) + ":" + json;
    return *this;
  }
  Line& Text(const char* key, const std::string& value) { return Add(key, Quoted(value)); }
  Line& Int(const char* key, long long value) { return Add(key, std::to_string(value)); }
  Line& Bool(const char* key, bool value) { return Add(key, value ? "true" : "false"); }
  std::string Object() const { return text_.empty() ? "{}" : text_ + "}"; }
  void Say() const {
    std::fputs((Object() + "\n").c_str(), stdout);
    std::fflush(stdout);
  }

 private:
  std::string text_;
};

std::wstring WindowText(HWND window) {
  wchar_t buffer[1024] = {};
  GetWindowTextW(window, buffer, 1024);
  return buffer;
}

std::wstring EditText(HWND window) {
  wchar_t buffer[1024] = {};
  DWORD_PTR ignored = 0;
  SendMessageTimeoutW(window, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(buffer), SMTO_NORMAL, kSendTimeoutMs,
                      &ignored);
  return buffer;
}

std::wstring ClassName(HWND window) {
  wchar_t buffer[256] = {};
  GetClassNameW(window, buffer, 256);
  return buffer;
}

DWORD ProcessOf(HWND window) {
  DWORD pid = 0;
  GetWindowThreadProcessId(window, &pid);
  return pid;
}

// What a test needs to know of one window, as JSON.
std::string Describe(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  RECT client{};
  GetClientRect(window, &client);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&client), 2);
  const std::wstring name = ClassName(window);
  return Line()
      .Add("hwnd", Handle(window))
      .Text("class", Utf8(name))
      .Text("text", Utf8(_wcsicmp(name.c_str(), L"Edit") == 0 ? EditText(window) : WindowText(window)))
      .Int("id", GetDlgCtrlID(window))
      .Bool("visible", IsWindowVisible(window) != FALSE)
      .Bool("enabled", IsWindowEnabled(window) != FALSE)
      .Add("parent", Handle(GetAncestor(window, GA_PARENT)))
      .Add("owner", Handle(GetWindow(window, GW_OWNER)))
      .Add("style", Number(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE))))
      .Add("exstyle", Number(static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE))))
      .Add("rect", "[" + std::to_string(rect.left) + "," + std::to_string(rect.top) + "," + std::to_string(rect.right) +
                       "," + std::to_string(rect.bottom) + "]")
      .Add("client", "[" + std::to_string(client.left) + "," + std::to_string(client.top) + "," +
                         std::to_string(client.right) + "," + std::to_string(client.bottom) + "]")
      .Object();
}

struct Search {
  DWORD pid = 0;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND window, LPARAM data) {
  auto* search = reinterpret_cast<Search*>(data);
  if (ProcessOf(window) == search->pid) search->found.push_back(window);
  return TRUE;
}

BOOL CALLBACK CollectAll(HWND window, LPARAM data) {
  reinterpret_cast<std::vector<HWND>*>(data)->push_back(window);
  return TRUE;
}

std::vector<HWND> Descendants(HWND window) {
  std::vector<HWND> found;
  EnumChildWindows(window, CollectAll, reinterpret_cast<LPARAM>(&found));
  return found;
}

// The program's windows: its top-level ones, then those it put inside the host window.
std::vector<HWND> ProgramWindows(DWORD pid, HWND host) {
  Search search{pid, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&search));
  if (IsWindow(host)) {
    for (HWND child = GetWindow(host, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (ProcessOf(child) == pid) search.found.push_back(child);
    }
  }
  return search.found;
}

// A message box: a dialog with the text in the static control that message boxes number
// 0xFFFF.
HWND MessageBoxText(HWND window) {
  if (ClassName(window) != L"#32770" || !IsWindowVisible(window)) return nullptr;
  HWND text = GetDlgItem(window, 0xFFFF);
  return text && ClassName(text) == L"Static" ? text : nullptr;
}

HWND ParseHandle(const std::string& text) {
  return reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::strtoull(text.c_str(), nullptr, 0)));
}

bool WriteBitmap(HWND window, const std::wstring& path, int& width, int& height) {
  RECT rect{};
  if (!GetWindowRect(window, &rect)) return false;
  width = rect.right - rect.left;
  height = rect.bottom - rect.top;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = height;  // bottom-up, as BMP files store their rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bool done = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    done = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY) != FALSE;
    GdiFlush();
    SelectObject(memory, old);
    const DWORD stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
    const DWORD imageSize = stride * static_cast<DWORD>(height);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;  // "BM"
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = file.bfOffBits + imageSize;
    info.bmiHeader.biSizeImage = imageSize;
    if (done) {
      std::FILE* out = _wfopen(path.c_str(), L"wb");
      done = out && std::fwrite(&file, sizeof file, 1, out) == 1 &&
             std::fwrite(&info.bmiHeader, sizeof info.bmiHeader, 1, out) == 1 &&
             std::fwrite(bits, imageSize, 1, out) == 1;
      if (out && std::fclose(out) != 0) done = false;
    }
    DeleteObject(bitmap);
  }
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  return done;
}

// Commands come from a thread that reads stdin, so that the window thread keeps pumping
// messages: the program's docked window talks to the host window while it is created.
class Commands {
 public:
  Commands() : ready_(CreateEventW(nullptr, FALSE, FALSE, nullptr)) {}
  HANDLE Ready() const { return ready_; }

  void ReadForever() {
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, stdin)) {
      std::string line = buffer;
      while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
      Push(line);
    }
    Push("quit");
  }

  bool Pop(std::string& line) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (lines_.empty()) return false;
    line = lines_.front();
    lines_.pop_front();
    return true;
  }

 private:
  void Push(const std::string& line) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(line);
    }
    SetEvent(ready_);
  }

  HANDLE ready_;
  std::mutex mutex_;
  std::deque<std::string> lines_;
};

class Host {
 public:
  Host(HWND window, PROCESS_INFORMATION program, bool destroyAfterDock)
      : window_(window), program_(program), destroyAfterDock_(destroyAfterDock), started_(Clock::now()) {}

  // Pumps messages, watches the program and answers commands until told to quit.
  int Run(Commands& commands) {
    for (;;) {
      HANDLE handles[2] = {commands.Ready(), program_.hProcess};
      const DWORD count = exited_ ? 1 : 2;
      MsgWaitForMultipleObjects(count, handles, FALSE, 10, QS_ALLINPUT);
      MSG message;
      while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
      }
      if (!docked_) WatchDocking();
      if (!exited_ && WaitForSingleObject(program_.hProcess, 0) == WAIT_OBJECT_0) {
        DWORD code = 0;
        GetExitCodeProcess(program_.hProcess, &code);
        exited_ = true;
        Line().Text("event", "exited").Int("code", code).Say();
      }
      std::string command;
      while (commands.Pop(command)) {
        if (!Answer(command)) return Quit();
      }
    }
  }

 private:
  void WatchDocking() {
    if (!IsWindow(window_)) return;
    // The program's windows inside the host's, and its top-level ones the host owns.
    std::vector<HWND> candidates;
    for (HWND child = GetWindow(window_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
      candidates.push_back(child);
    for (HWND window : ProgramWindows(program_.dwProcessId, nullptr)) {
      if (GetWindow(window, GW_OWNER) == window_) candidates.push_back(window);
    }
    for (HWND child : candidates) {
      if (ProcessOf(child) != program_.dwProcessId || !IsWindowVisible(child)) continue;
      RECT rect{};
      GetWindowRect(child, &rect);
      MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
      const auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - started_);
      Line()
          .Text("event", "docked")
          .Add("hwnd", Handle(child))
          .Add("parent", Handle(GetAncestor(child, GA_PARENT)))
          .Add("owner", Handle(GetWindow(child, GW_OWNER)))
          .Int("x", rect.left)
          .Int("y", rect.top)
          .Int("width", rect.right - rect.left)
          .Int("height", rect.bottom - rect.top)
          .Add("style", Number(static_cast<DWORD>(GetWindowLongPtrW(child, GWL_STYLE))))
          .Add("exstyle", Number(static_cast<DWORD>(GetWindowLongPtrW(child, GWL_EXSTYLE))))
          .Int("ms", static_cast<long long>(elapsed.count()))
          .Say();
      docked_ = true;
      if (destroyAfterDock_) DestroyHost();
      return;
    }
  }

  void DestroyHost() {
    if (!IsWindow(window_)) return;
    DestroyWindow(window_);
    Line().Text("event", "destroyed").Say();
  }

  int Quit() {
    // The host started the program, and a test that ends early must not leave it behind.
    if (!exited_) {
      TerminateProcess(program_.hProcess, 99);
      WaitForSingleObject(program_.hProcess, 5000);
    }
    return 0;
  }

  // Carries out one command line; false for "quit".
  bool Answer(const std::string& command) {
    std::istringstream words(command);
    std::string verb;
    words >> verb;
    Line reply;
    reply.Text("reply", verb);
    if (verb == "quit") return false;
    if (verb == "windows") {
      std::string list;
      for (HWND window : ProgramWindows(program_.dwProcessId, window_))
        list += (list.empty() ? "" : ",") + Describe(window);
      reply.Add("windows", "[" + list + "]");
    } else if (verb == "controls") {
      std::string handle;
      words >> handle;
      std::string list;
      for (HWND control : Descendants(ParseHandle(handle))) list += (list.empty() ? "" : ",") + Describe(control);
      reply.Add("controls", "[" + list + "]");
    } else if (verb == "click") {
      std::string handle, text;
      words >> handle;
      std::getline(words >> std::ws, text);
      HWND button = FindButton(ParseHandle(handle), Wide(text));
      if (button) {
        PostMessageW(button, BM_CLICK, 0, 0);
        reply.Add("hwnd", Handle(button));
      } else {
        reply.Text("error", "no visible button '" + text + "'");
      }
    } else if (verb == "box") {
      for (HWND window : ProgramWindows(program_.dwProcessId, window_)) {
        if (HWND text = MessageBoxText(window)) {
          reply.Add("hwnd", Handle(window))
              .Text("caption", Utf8(WindowText(window)))
              .Text("text", Utf8(WindowText(text)));
          break;
        }
      }
    } else if (verb == "answer") {
      std::string handle;
      words >> handle;
      HWND box = ParseHandle(handle);
      HWND ok = GetDlgItem(box, IDOK);
      if (ok)
        PostMessageW(ok, BM_CLICK, 0, 0);
      else
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    } else if (verb == "file") {
      std::string handle, path;
      words >> handle;
      std::getline(words >> std::ws, path);
      HWND dialog = ParseHandle(handle);
      // The file name box: a combo box (cmb13) in the newer layout, an edit (edt1) in the older.
      HWND name = GetDlgItem(dialog, 0x47C);
      if (!name) name = GetDlgItem(dialog, 0x480);
      if (!name) {
        reply.Text("error", "no file name box");
      } else {
        DWORD_PTR ignored = 0;
        const std::wstring wide = Wide(path);
        SendMessageTimeoutW(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(wide.c_str()), SMTO_NORMAL, kSendTimeoutMs,
                            &ignored);
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
        reply.Add("hwnd", Handle(name));
      }
    } else if (verb == "cancel") {
      std::string handle;
      words >> handle;
      HWND dialog = ParseHandle(handle);
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                   reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
    } else if (verb == "snap") {
      std::string handle, path;
      words >> handle;
      std::getline(words >> std::ws, path);
      int width = 0, height = 0;
      if (WriteBitmap(ParseHandle(handle), Wide(path), width, height))
        reply.Int("width", width).Int("height", height);
      else
        reply.Text("error", "could not capture the window");
    } else if (verb == "move") {
      int x = 0, y = 0;
      words >> x >> y;
      SetWindowPos(window_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (verb == "resize") {
      int width = 0, height = 0;
      words >> width >> height;
      SetWindowPos(window_, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    } else if (verb == "hide" || verb == "show") {
      ShowWindow(window_, verb == "hide" ? SW_HIDE : SW_SHOWNOACTIVATE);
    } else {
      reply.Text("error", "unknown command");
    }
    reply.Say();
    return true;
  }

  HWND FindButton(HWND top, const std::wstring& text) {
    for (HWND control : Descendants(top)) {
      if (_wcsicmp(ClassName(control).c_str(), L"Button") == 0 && IsWindowVisible(control) &&
          WindowText(control) == text)
        return control;
    }
    return nullptr;
  }

  HWND window_;
  PROCESS_INFORMATION program_;
  bool destroyAfterDock_;
  Clock::time_point started_;
  bool docked_ = false;
  bool exited_ = false;
};

LRESULT CALLBACK HostProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Closing or destroying the host window does not end the host: it stays to report how the
  // program ends.
  return DefWindowProcW(window, message, wParam, lParam);
}

std::wstring QuotedArgument(const std::wstring& argument) {
  if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) return argument;
  std::wstring out = L"\"";
  for (wchar_t c : argument) {
    if (c == L'"') out += L'\\';
    out += c;
  }
  return out + L"\"";
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int first = 1;
  bool destroyAfterDock = false;
  if (first < argc && std::wstring(argv[first]) == L"--destroy-after-dock") {
    destroyAfterDock = true;
    ++first;
  }
  if (first >= argc) {
    std::fprintf(stderr, "uso: plenhora_host_win32 [--destroy-after-dock] PROGRAMA [ARGUMENTO...]\n");
    return 2;
  }

  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = HostProc;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hbrBackground = CreateSolidBrush(RGB(0x80, 0x80, 0x80));
  windowClass.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  windowClass.lpszClassName = L"PlenhoraHost";
  RegisterClassW(&windowClass);
  // Large enough for the program's window placed by the centring rule on a 1280 x 1024 screen;
  // children are clipped so that the host's background never paints over the docked window.
  HWND window = CreateWindowExW(0, L"PlenhoraHost", L"Plenhora", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 1200, 960,
                                nullptr, nullptr, windowClass.hInstance, nullptr);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  RECT client{};
  GetClientRect(window, &client);
  // The outer size of a 620 x 266 client area inside a dialog frame and caption on this system:
  // what a docked window keeps of its framed self.
  RECT framed{0, 0, 620, 266};
  AdjustWindowRectEx(&framed, WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, FALSE, WS_EX_DLGMODALFRAME);
  Line()
      .Text("event", "host")
      .Add("hwnd", Handle(window))
      .Add("client", "[" + std::to_string(client.right) + "," + std::to_string(client.bottom) + "]")
      .Add("screen", "[" + std::to_string(GetSystemMetrics(SM_CXSCREEN)) + "," +
                         std::to_string(GetSystemMetrics(SM_CYSCREEN)) + "]")
      .Add("framed",
           "[" + std::to_string(framed.right - framed.left) + "," + std::to_string(framed.bottom - framed.top) + "]")
      .Say();

  wchar_t hostText[32];
  std::swprintf(hostText, 32, L"%llX", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(window)));
  std::wstring commandLine = QuotedArgument(argv[first]);
  for (int i = first + 1; i < argc; ++i) {
    std::wstring argument = argv[i];
    for (size_t at; (at = argument.find(L"{host}")) != std::wstring::npos;) argument.replace(at, 6, hostText);
    commandLine += L" " + QuotedArgument(argument);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION program{};
  if (!CreateProcessW(argv[first], commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                      &program)) {
    Line().Text("event", "failed").Int("error", GetLastError()).Say();
    return 3;
  }
  Line().Text("event", "started").Int("pid", program.dwProcessId).Say();

  Commands commands;
  std::thread reader([&commands] { commands.ReadForever(); });
  reader.detach();
  Host host(window, program, destroyAfterDock);
  const int code = host.Run(commands);
  std::fflush(stdout);
  // The reader may still be blocked on stdin: end without waiting for it.
  ExitProcess(static_cast<UINT>(code));
}
