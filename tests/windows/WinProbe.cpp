// Looks at the Windows program from beside it, in the same Wine session: what its windows and
// message boxes show, and the user's close and OK. Prints one JSON value per command.
//   winprobe forms         the program's top-level windows
//   winprobe boxes         the message boxes on the desktop
//   winprobe close         asks each of the program's windows to close, as the close button does
//   winprobe ok            presses OK on each message box, and lists them as `boxes` does
//   winprobe fileicon PATH the icons the shell shows for a file: what its large and small
//                          icons look like, and what the system's default one does
//   winprobe warm          starts COM and shows a window of its own for a moment: a fresh Wine
//                          prefix starts its COM service and its first window slowly, better once
//                          before the cases than inside the first one
#include <windows.h>
#include <ole2.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "text/Escapes.h"
#include "text/Unicode.h"

namespace {

const wchar_t kFormClass[] = L"BrisvaneForm";
const wchar_t kBoxClass[] = L"#32770";

std::string Json(const std::wstring& value) { return text::JsonQuoted(text::Utf16ToUtf8(value)); }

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

// What an icon looks like at a size: a digest of its pixels drawn on black, or null without one.
// Equal digests are equal pictures, whichever file the icon came from.
std::string IconLook(HICON icon, int size) {
  if (!icon) return "null";
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = size;
  info.bmiHeader.biHeight = -size;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) {
    DeleteDC(dc);
    return "null";
  }
  HGDIOBJ old = SelectObject(dc, bitmap);
  PatBlt(dc, 0, 0, size, size, BLACKNESS);
  DrawIconEx(dc, 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
  GdiFlush();
  std::uint64_t hash = 1469598103934665603ull;
  const auto* bytes = static_cast<const unsigned char*>(bits);
  for (int i = 0; i < size * size * 4; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  char text[24];
  std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
  return text;
}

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

// The message boxes (and dialogs) as JSON: handle, title, the text of their static parts, owner.
std::string BoxesJson(const std::vector<HWND>& found) {
  std::string out = "[";
  for (HWND box : found) {
    std::wstring text;
    for (HWND child = GetWindow(box, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      if (ClassOf(child) == L"Static") text += Text(child);
    }
    if (out.size() > 1) out += ",";
    out += "{\"handle\":" + Handle(box) + ",\"title\":" + Json(Text(box)) + ",\"text\":" + Json(text) +
           ",\"owner\":" + Handle(GetWindow(box, GW_OWNER)) + "}";
  }
  return out + "]";
}

void PrintBoxes() { std::printf("%s\n", BoxesJson(TopLevel(kBoxClass)).c_str()); }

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
    // Tells which boxes it pressed, as `boxes` does: one that appears meanwhile is not missed.
    const std::vector<HWND> found = TopLevel(kBoxClass);
    const std::string pressed = BoxesJson(found);
    for (HWND box : found) {
      PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, IDOK)));
    }
    std::printf("%s\n", pressed.c_str());
  } else if (command == "fileicon" && argc > 2) {
    std::wstring path(MAX_PATH * 2, L'\0');
    path.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, argv[2], -1, path.data(), MAX_PATH * 2)));
    HICON large = nullptr;
    HICON small = nullptr;
    ExtractIconExW(path.c_str(), 0, &large, &small, 1);
    std::printf("{\"large\":%s,\"small\":%s,\"default\":%s}\n", IconLook(large, 32).c_str(),
                IconLook(small, 16).c_str(), IconLook(LoadIconW(nullptr, IDI_APPLICATION), 32).c_str());
    if (large) DestroyIcon(large);
    if (small) DestroyIcon(small);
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
    std::fprintf(stderr, "usage: winprobe forms|boxes|close|ok|fileicon PATH|warm\n");
    return 2;
  }
  std::fflush(stdout);
  return 0;
}
