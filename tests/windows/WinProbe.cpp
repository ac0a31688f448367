// Looks at the Windows program from beside it, in the same Wine session: what its windows and
// message boxes show, and the user's close and OK. Prints one JSON value per command.
//   winprobe forms         the program's top-level windows
//   winprobe boxes         the message boxes on the desktop
//   winprobe close         asks each of the program's windows to close, as the close button does
//   winprobe ok            presses OK on each message box
//   winprobe warm          starts COM and shows a window of its own for a moment: a fresh Wine
//                          prefix starts its COM service and its first window slowly, better once
//                          before the cases than inside the first one
#include <windows.h>
#include <ole2.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const wchar_t kFormClass[] = L"BrisvaneForm";
const wchar_t kBoxClass[] = L"#32770";

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr, nullptr);
  return out;
}

std::string Json(const std::wstring& text) {
  std::string out = "\"";
  for (const char c : Utf8(text)) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Read without sending the window a message, so that a program busy starting up cannot hold the
// probe up.
std::wstring Text(HWND window) {
  std::wstring text(4096, L'\0');
  text.resize(static_cast<size_t>(InternalGetWindowText(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  GetClassNameW(window, name, 256);
  return name;
}

std::vector<HWND> TopLevel(const wchar_t* className) {
  struct Search {
    const wchar_t* ClassName;
    std::vector<HWND> Found;
  } search{className, {}};
  EnumWindows(
      [](HWND window, LPARAM data) -> BOOL {
        auto* s = reinterpret_cast<Search*>(data);
        if (ClassOf(window) == s->ClassName && IsWindowVisible(window)) s->Found.push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

std::string Handle(HWND window) { return std::to_string(reinterpret_cast<std::uintptr_t>(window)); }

void PrintForms() {
  std::string out = "[";
  for (HWND window : TopLevel(kFormClass)) {
    RECT r;
    GetWindowRect(window, &r);
    if (out.size() > 1) out += ",";
    out += "{\"handle\":" + Handle(window) + ",\"caption\":" + Json(Text(window)) +
           ",\"left\":" + std::to_string(r.left) + ",\"top\":" + std::to_string(r.top) +
           ",\"width\":" + std::to_string(r.right - r.left) + ",\"height\":" + std::to_string(r.bottom - r.top) +
           ",\"exStyle\":" + std::to_string(GetWindowLongPtrW(window, GWL_EXSTYLE)) +
           ",\"owner\":" + Handle(GetWindow(window, GW_OWNER)) + "}";
  }
  out += "]";
  std::printf("{\"screen\":{\"width\":%d,\"height\":%d},\"forms\":%s}\n", GetSystemMetrics(SM_CXSCREEN),
              GetSystemMetrics(SM_CYSCREEN), out.c_str());
}

void PrintBoxes() {
  std::string out = "[";
  for (HWND box : TopLevel(kBoxClass)) {
    std::wstring text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (ClassOf(child) == L"Static") text += Text(child);
    }
    if (out.size() > 1) out += ",";
    out += "{\"handle\":" + Handle(box) + ",\"title\":" + Json(Text(box)) + ",\"text\":" + Json(text) +
           ",\"owner\":" + Handle(GetWindow(box, GW_OWNER)) + "}";
  }
  std::printf("%s]\n", out.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "forms") {
    PrintForms();
  } else if (command == "boxes") {
    PrintBoxes();
  } else if (command == "close") {
    for (HWND window : TopLevel(kFormClass)) PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    std::printf("null\n");
  } else if (command == "ok") {
    for (HWND box : TopLevel(kBoxClass)) {
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    }
    std::printf("null\n");
  } else if (command == "warm") {
    OleInitialize(nullptr);
    HWND window = CreateWindowExW(0, L"Static", L"warm", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                                  nullptr, GetModuleHandleW(nullptr), nullptr);
    const DWORD end = GetTickCount() + 500;
    MSG msg;
    while (GetTickCount() < end) {
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      Sleep(20);
    }
    DestroyWindow(window);
    OleUninitialize();
    std::printf("null\n");
  } else {
    std::fprintf(stderr, "usage: winprobe forms|boxes|close|ok|warm\n");
    return 2;
  }
  std::fflush(stdout);
  return 0;
}
