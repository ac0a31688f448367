// The windowing layer's native hooks on Win32: a child window per windowed control, an
// overlapped window per form, posted messages and timers through a message-only window, and
// MessageBoxW.
#include "../Forms.h"

#include <windows.h>

#include <algorithm>
#include <map>

#include "../Backend.h"
#include "Module.h"

namespace platform {

namespace {

// Turns Win32 messages into calls on TWinControlImpl, and the layer's requests into Win32 calls.
// InitWindowing has to register the window classes before the first window is created. A form's or
// control's window carries its TWinControl pointer from WM_NCCREATE to WM_NCDESTROY; in between,
// WindowProc looks the pointer up and offers each message to Report, and what Report declines goes
// to DefWindowProcW. Timer ticks and queued deliveries come through one hidden utility window, so
// they run only while RunLoop, ProcessMessages or another message loop is pumping on its thread.
const wchar_t kFormClass[] = L"BrisvaneForm";
const wchar_t kControlClass[] = L"BrisvaneWinControl";
const wchar_t kApplicationClass[] = L"BrisvaneApplication";
const wchar_t kUtilityClass[] = L"BrisvaneUtility";

// Asks the utility window to deliver the next message of the layer's queue.
constexpr UINT CM_DELIVER = WM_USER + 0x0B01;

HWND AsHwnd(NativeWindow window) { return static_cast<HWND>(window); }

// Null until WM_NCCREATE has stored the pointer and again once WM_NCDESTROY has cleared it, so
// callers must expect null for a live window too.
TWinControl* ControlOf(HWND window) {
  return window ? reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
}

// Timers and the queue's deliveries live on a message-only window; both arrive through the loop.
std::map<UINT_PTR, TTimer*>& Timers() {
  // Keyed by the ids StartTimer hands out, because a tick brings only its id. The pointers are not
  // owned: a timer has to be stopped before it is destroyed.
  static std::map<UINT_PTR, TTimer*> timers;
  return timers;
}

HWND UtilityWindow() {
  // Created on the first call and kept for good, even if that call got null, so the class must be
  // registered by then. The window belongs to the thread of that first call, and only that
  // thread's loop receives its messages.
  static HWND window = CreateWindowExW(0, kUtilityClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       OwnModule(), nullptr);
  return window;
}

LRESULT CALLBACK UtilityProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == CM_DELIVER) {
    TWinControlImpl::DeliverPosted();
    return 0;
  }
  return DefWindowProcW(window, msg, wParam, lParam);
}

// DispatchMessageW calls this directly for a tick. KillTimer does not take back a WM_TIMER already
// in the queue, so a late tick of a stopped timer can still arrive; its id is no longer in the map
// and it is dropped.
void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD) {
  const auto it = Timers().find(id);
  if (it != Timers().end()) TWinControlImpl::TimerTick(it->second);
}

LRESULT CALLBACK ApplicationProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, msg, wParam, lParam);
}

// Reports a message to the layer; false leaves it to the system's default handling.
bool Report(TWinControl* control, HWND window, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  auto* form = dynamic_cast<TForm*>(control);
  switch (msg) {
    case WM_WINDOWPOSCHANGED: {
      // The default handling goes on to send WM_SIZE and WM_MOVE.
      RECT rect;
      if (form && GetWindowRect(window, &rect)) {
        // The rectangle is the whole window with its frame, in screen coordinates.
        TWinControlImpl::FormMoved(form, TRect{rect.left, rect.top, rect.right, rect.bottom});
      }
      return false;
    }
    case WM_SIZE:
      // Also where only the frame changed (FrameChanged): the client area has a new size then too.
      if (form) TWinControlImpl::ClientResized(form);
      return false;
    case WM_CLOSE:
      if (!form) return false;
      TWinControlImpl::CloseRequested(form);
      // Claiming the message keeps DefWindowProcW from destroying the window; whether the form
      // closes is left to the layer.
      return true;
    case WM_SYSCOMMAND: {
      // The system uses the low four bits of the command itself, so they are masked off before
      // comparing: 0xF032 becomes 0xF030, which is SC_MAXIMIZE.
      const unsigned command = static_cast<unsigned>(wParam & 0xFFF0);
      if (form && (command == SC_MINIMIZE || command == SC_MAXIMIZE || command == SC_RESTORE)) {
        // The default handling runs first, so the window already has its new state when the layer
        // hears of it. Returning true then keeps it from running a second time.
        result = DefWindowProcW(window, msg, wParam, lParam);
        TWinControlImpl::WindowStateChanged(form, command);
        return true;
      }
      return false;
    }
    case WM_SETFOCUS:
      if (form) {
        TWinControlImpl::FormFocused(form);
      } else if (TForm* owner = control->ParentForm()) {
        TWinControlImpl::FocusMovedTo(owner, control);
      }
      return false;
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP: {
      TWMKey key;
      key.Msg = msg;
      key.CharCode = static_cast<std::uint16_t>(wParam);
      key.KeyData = static_cast<std::int32_t>(lParam);
      // True means the key was taken: WindowProc returns 0 and the default handling, such as
      // Alt+F4 closing the window, does not happen.
      return TWinControlImpl::KeyMessage(control, key);
    }
    case WM_ERASEBKGND:
      // The web view paints the control's area; a form paints its own background.
      if (form) return false;
      result = 1;
      return true;
    default:
      break;
  }
  // Private messages end here, handled or not: the control's answer becomes the result and
  // DefWindowProcW never sees them.
  if (msg >= WM_USER) {
    TMessage message;
    message.Msg = msg;
    message.WParam = wParam;
    message.LParam = lParam;
    result = TWinControlImpl::Dispatch(control, message);
    return true;
  }
  return false;
}

LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    auto* control = static_cast<TWinControl*>(create->lpCreateParams);
    // Stored before WindowCreated is called, so messages that call sets off already find their
    // control. Messages sent earlier than WM_NCCREATE find null and get the default handling.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
    TWinControlImpl::WindowCreated(control, window);
    return DefWindowProcW(window, msg, wParam, lParam);
  }
  TWinControl* control = ControlOf(window);
  if (!control) return DefWindowProcW(window, msg, wParam, lParam);
  if (msg == WM_NCDESTROY) {
    // Also reached when a parent's destruction takes this window with it.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    // The link is cut before the control is told, so any message still to come bypasses a control
    // that may be going away.
    TWinControlImpl::WindowDestroyed(control, window);
    return DefWindowProcW(window, msg, wParam, lParam);
  }
  LRESULT result = 0;
  return Report(control, window, msg, wParam, lParam, result) ? result : DefWindowProcW(window, msg, wParam, lParam);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Native hooks

NativeWindow native::CreateControlWindow(TWinControl* control, NativeWindow container, const TRect& bounds,
                                         bool visible) {
  const DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP | (visible ? WS_VISIBLE : 0);
  return CreateWindowExW(0, kControlClass, L"", style, bounds.Left, bounds.Top, bounds.Width(), bounds.Height(),
                         AsHwnd(container), nullptr, OwnModule(), control);
}

TFormWindow native::CreateFormWindow(TForm* form, const TCreateParams& params, const String& caption,
                                     TPosition position, TRect& bounds) {
  if (position == TPosition::poScreenCenter) {
    // Centres on the primary screen and writes the result back to the caller. A 400 by 300 form on
    // a 1920 by 1080 screen gets left 760 and top 390, so its bounds become 760, 390, 1160, 690. A
    // negative size counts as 0.
    const int width = std::max(bounds.Width(), 0);
    const int height = std::max(bounds.Height(), 0);
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    bounds = TRect{left, top, left + width, top + height};
  }
  // Copied before creation, since the form already receives messages while CreateWindowExW runs.
  const TRect wanted = bounds;
  // WS_VISIBLE is stripped from the requested style, so the form stays hidden until it is shown
  // explicitly.
  HWND window = CreateWindowExW(params.ExStyle, kFormClass, caption.c_str(), params.Style & ~static_cast<DWORD>(WS_VISIBLE),
                                wanted.Left, wanted.Top, wanted.Width(), wanted.Height(), AsHwnd(params.WndParent),
                                nullptr, OwnModule(), form);
  if (!window) return {};
  // Creation may have reported other bounds on the way; the form keeps those it asked for.
  MoveWindow(window, wanted.Left, wanted.Top, wanted.Width(), wanted.Height(), FALSE);
  // One window serves for both handles here.
  return TFormWindow{window, window};
}

void native::DestroyWindow(NativeWindow window) { ::DestroyWindow(AsHwnd(window)); }

void native::PlaceWindow(NativeWindow window, const TRect& bounds) {
  MoveWindow(AsHwnd(window), bounds.Left, bounds.Top, bounds.Width(), bounds.Height(), TRUE);
}

void native::SetWindowVisible(NativeWindow window, bool visible) {
  ShowWindow(AsHwnd(window), visible ? SW_SHOW : SW_HIDE);
}

void native::ShowForm(TForm*, NativeWindow window) {
  ShowWindow(AsHwnd(window), SW_SHOW);
  BringWindowToTop(AsHwnd(window));
  SetForegroundWindow(AsHwnd(window));
}

void native::SetCaption(NativeWindow window, const String& caption) { SetWindowTextW(AsHwnd(window), caption.c_str()); }

bool native::ClientSize(NativeWindow window, NativeWindow, int& width, int& height) {
  RECT rect;
  if (!GetClientRect(AsHwnd(window), &rect)) return false;
  // A client rectangle starts at 0, 0, so its right and bottom are the width and height. On
  // failure the outputs are left untouched.
  width = rect.right;
  height = rect.bottom;
  return true;
}

void native::FrameChanged(NativeWindow window) {
  // The flags make the zeros for position and size ignored; SWP_FRAMECHANGED makes the system
  // compute the frame again, which a changed window style needs to take effect.
  SetWindowPos(AsHwnd(window), nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
}

void native::Minimize(NativeWindow window) { ShowWindow(AsHwnd(window), SW_MINIMIZE); }

void native::SetFocus(NativeWindow window) { ::SetFocus(AsHwnd(window)); }

NativeWindow native::CreateApplicationWindow(const String& title) {
  return CreateWindowExW(0, kApplicationClass, title.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                         OwnModule(), nullptr);
}

// Posted rather than sent, so the delivery runs later from the loop and not inside the caller.
// False means the message could not be queued.
bool native::RequestDelivery() { return PostMessageW(UtilityWindow(), CM_DELIVER, 0, 0) != FALSE; }

void native::RunLoop() {
  MSG msg;
  // GetMessageW gives 0 for WM_QUIT and -1 for an error; both end the loop.
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

void native::QuitLoop(int exitCode) { ::PostQuitMessage(exitCode); }

unsigned native::StartTimer(TTimer* timer, unsigned milliseconds) {
  static unsigned lastId = 0;
  // Ids count up from 1, which leaves 0 free to report failure and keeps a late tick of a stopped
  // timer from reaching a newer one.
  const unsigned id = ++lastId;
  if (!SetTimer(UtilityWindow(), id, milliseconds, TimerProc)) return 0;
  Timers()[id] = timer;
  return id;
}

void native::StopTimer(unsigned id) {
  KillTimer(UtilityWindow(), id);
  Timers().erase(id);
}

int native::ShowMessageBox(NativeWindow owner, const String& text, const String& caption, unsigned flags) {
  return MessageBoxW(AsHwnd(owner), text.c_str(), caption.c_str(), flags);
}

// ---------------------------------------------------------------------------------------------
// Starting and pumping

bool InitWindowing(int*, char***) {
  WNDCLASSEXW form{};
  form.cbSize = sizeof(form);
  form.style = CS_DBLCLKS;
  form.lpfnWndProc = WindowProc;
  form.hInstance = OwnModule();
  form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // The program's own icon (resource 1) on the caption and the taskbar; the system's without one.
  form.hIcon = static_cast<HICON>(LoadImageW(OwnModule(), MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  form.hIconSm = static_cast<HICON>(LoadImageW(OwnModule(), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  if (!form.hIcon) form.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  // Windows expects a system colour used as a brush to be given as its index plus one.
  form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form.lpszClassName = kFormClass;
  WNDCLASSEXW control = form;
  control.hIcon = nullptr;
  control.hIconSm = nullptr;
  // No background brush, in line with WM_ERASEBKGND being claimed for controls.
  control.hbrBackground = nullptr;
  control.lpszClassName = kControlClass;
  WNDCLASSEXW application = form;
  application.lpfnWndProc = ApplicationProc;
  application.lpszClassName = kApplicationClass;
  WNDCLASSEXW utility{};
  utility.cbSize = sizeof(utility);
  utility.lpfnWndProc = UtilityProc;
  utility.hInstance = OwnModule();
  utility.lpszClassName = kUtilityClass;
  for (const WNDCLASSEXW* wc : {&form, &control, &application, &utility}) {
    // A class that is already registered counts as success, so calling this again does no harm.
    if (!RegisterClassExW(wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  }
  return true;
}

void ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Left for the loop that is to end on it.
      ::PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace platform
