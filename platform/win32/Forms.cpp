#include "../Forms.h"

#include <windows.h>

#include <algorithm>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>

namespace platform {

namespace {

const wchar_t kFormClass[] = L"BrisvaneForm";
const wchar_t kControlClass[] = L"BrisvaneWinControl";
const wchar_t kApplicationClass[] = L"BrisvaneApplication";
const wchar_t kUtilityClass[] = L"BrisvaneUtility";

// Frees a form once the close that asked for it has completed, as the framework's Release does.
constexpr UINT CM_RELEASE = WM_USER + 0x0B00;

HWND AsHwnd(NativeWindow window) { return static_cast<HWND>(window); }

// The module these classes are registered with: ours, also when linked into a library.
HINSTANCE ModuleInstance() {
  static HINSTANCE instance = [] {
    HMODULE module = nullptr;
    GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                       reinterpret_cast<LPCWSTR>(&ModuleInstance), &module);
    return module;
  }();
  return instance;
}

// Runs a handler from a window procedure: no exception may cross into the system.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& error) {
    ShowException(error);
  } catch (...) {
    ShowException(std::runtime_error("Unknown error"));
  }
}

TWinControl* ControlOf(HWND window) {
  return window ? reinterpret_cast<TWinControl*>(GetWindowLongPtrW(window, GWLP_USERDATA)) : nullptr;
}

// Timers live on a message-only window; their ticks arrive through the loop as WM_TIMER.
std::map<UINT_PTR, TTimer*>& Timers() {
  static std::map<UINT_PTR, TTimer*> timers;
  return timers;
}

HWND UtilityWindow() {
  static HWND window = CreateWindowExW(0, kUtilityClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                       ModuleInstance(), nullptr);
  return window;
}

LRESULT CALLBACK UtilityProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, msg, wParam, lParam);
}

LRESULT CALLBACK ApplicationProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, msg, wParam, lParam);
}

bool IsKeyMessage(UINT msg) {
  return msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TWinControl

struct TWinControlImpl {
  static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NCCREATE) {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      auto* control = static_cast<TWinControl*>(create->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(control));
      control->FHandle = window;
      return DefWindowProcW(window, msg, wParam, lParam);
    }
    TWinControl* control = ControlOf(window);
    if (!control) return DefWindowProcW(window, msg, wParam, lParam);
    if (msg == WM_NCDESTROY) {
      // Also reached when a parent's destruction takes this window with it.
      SetWindowLongPtrW(window, GWLP_USERDATA, 0);
      if (control->FHandle == window) control->FHandle = nullptr;
      return DefWindowProcW(window, msg, wParam, lParam);
    }
    LRESULT result = 0;
    bool handled = false;
    Guarded([&] { handled = Handle(control, window, msg, wParam, lParam, result); });
    return handled ? result : DefWindowProcW(window, msg, wParam, lParam);
  }

  static bool Handle(TWinControl* control, HWND window, UINT msg, WPARAM wParam, LPARAM lParam,
                     LRESULT& result) {
    auto* form = dynamic_cast<TForm*>(control);
    switch (msg) {
      case WM_WINDOWPOSCHANGED:
        if (form) FormMoved(form, window);
        return false;
      case WM_CLOSE:
        if (!form) return false;
        form->DoClose();
        return true;
      case WM_SYSCOMMAND: {
        const unsigned command = static_cast<unsigned>(wParam & 0xFFF0);
        if (form && (command == SC_MINIMIZE || command == SC_MAXIMIZE || command == SC_RESTORE)) {
          result = DefWindowProcW(window, msg, wParam, lParam);
          form->WindowStateChanged(command);
          return true;
        }
        return false;
      }
      case WM_SETFOCUS:
        if (form) {
          // A form that gets the focus hands it on to its active control, or else to its first
          // visible one, as the framework does; that control's own WM_SETFOCUS makes it active.
          TWinControl* target = form->FActiveControl;
          for (auto it = form->FControls.begin(); !target && it != form->FControls.end(); ++it) {
            if ((*it)->FVisible && (*it)->FHandle) target = *it;
          }
          if (target && target->FHandle) ::SetFocus(AsHwnd(target->FHandle));
        } else if (TForm* owner = control->ParentForm()) {
          owner->FocusMovedTo(control);
        }
        return false;
      case WM_KEYDOWN:
      case WM_KEYUP:
      case WM_SYSKEYDOWN:
      case WM_SYSKEYUP:
        if (TForm* owner = control->ParentForm(); owner && IsKeyMessage(msg)) {
          TWMKey key;
          key.Msg = msg;
          key.CharCode = static_cast<std::uint16_t>(wParam);
          key.KeyData = static_cast<std::int32_t>(lParam);
          if (owner->IsShortCut(key)) return true;
        }
        return false;
      case WM_ERASEBKGND:
        // The web view paints the control's area; a form paints its own background.
        if (!form) {
          result = 1;
          return true;
        }
        return false;
      case CM_RELEASE:
        FreeComponent(control);
        return true;
      default:
        break;
    }
    if (msg >= WM_USER) {
      TMessage message;
      message.Msg = msg;
      message.WParam = wParam;
      message.LParam = lParam;
      control->Dispatch(message);
      result = message.Result;
      return true;
    }
    return false;
  }

  // A form's bounds are those of its frame; they follow whatever the user or the system does.
  static void FormMoved(TForm* form, HWND window) {
    RECT rect;
    if (!GetWindowRect(window, &rect)) return;
    const TRect bounds{rect.left, rect.top, rect.right, rect.bottom};
    const bool resized = bounds.Width() != form->FBounds.Width() || bounds.Height() != form->FBounds.Height();
    form->FBounds = bounds;
    if (resized) form->Resize();
    form->AlignControls();
  }
};

TWinControl::TWinControl(TComponent* owner)
    : TComponent(owner), FLife(std::make_shared<TWinControl*>(this)) {}

TWinControl::~TWinControl() {
  // Owned components go first, while this window and its children still exist.
  DestroyComponents();
  FLife.reset();
  for (TWinControl* child : std::vector<TWinControl*>(FControls)) child->SetParent(nullptr);
  if (TForm* form = ParentForm(); form && form->FActiveControl == this) form->FActiveControl = nullptr;
  if (FParent) {
    auto& siblings = FParent->FControls;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  if (FHandle) DestroyWnd();
}

void TWinControl::BeforeDestruction() { TComponent::BeforeDestruction(); }

void TWinControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  if (FHandle) DestroyWnd();
  if (FParent) {
    auto& siblings = FParent->FControls;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
  }
  FParent = parent;
  if (FParent) {
    FParent->FControls.push_back(this);
    if (FParent->HandleAllocated()) Handle();
    FParent->AlignControls();
  }
}

void TWinControl::SetAlign(TAlign align) {
  FAlign = align;
  if (FParent) FParent->AlignControls();
}

void TWinControl::SetBounds(int left, int top, int width, int height) {
  const TRect bounds{left, top, left + width, top + height};
  const bool resized = bounds.Width() != FBounds.Width() || bounds.Height() != FBounds.Height();
  if (bounds.Left == FBounds.Left && bounds.Top == FBounds.Top && !resized) return;
  FBounds = bounds;
  PlaceNative();
  if (resized) {
    Resize();
    AlignControls();
  }
}

TRect TWinControl::ClientRect() const { return TRect{0, 0, Width(), Height()}; }

void TWinControl::SetVisible(bool visible) {
  if (visible == FVisible) return;
  FVisible = visible;
  if (FHandle) ShowWindow(AsHwnd(FHandle), visible ? SW_SHOW : SW_HIDE);
  VisibleChanged();
}

bool TWinControl::HandleAllocated() const { return FHandle != nullptr; }

NativeWindow TWinControl::Handle() {
  if (!FHandle) CreateWnd();
  return FHandle;
}

void TWinControl::RecreateWnd() {
  if (!FHandle) return;
  DestroyWnd();
  CreateWnd();
}

void TWinControl::CreateWnd() {
  if (!FParent) return;
  HWND container = AsHwnd(FParent->ClientContainer());
  if (!container) return;
  const DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | WS_TABSTOP | (FVisible ? WS_VISIBLE : 0);
  // WM_NCCREATE stores the handle in FHandle.
  CreateWindowExW(0, kControlClass, L"", style, Left(), Top(), std::max(Width(), 0), std::max(Height(), 0),
                  container, nullptr, ModuleInstance(), this);
  if (FHandle) CreateChildHandles();
}

void TWinControl::DestroyWnd() {
  if (!FHandle) return;
  HWND window = AsHwnd(FHandle);
  FHandle = nullptr;
  DestroyWindow(window);  // takes the children's windows with it
}

void TWinControl::CreateChildHandles() {
  for (TWinControl* child : FControls) {
    if (!child->FHandle) child->CreateWnd();
  }
}

NativeWindow TWinControl::ClientContainer() { return Handle(); }

void TWinControl::PlaceNative() {
  if (!FHandle) return;
  MoveWindow(AsHwnd(FHandle), Left(), Top(), std::max(Width(), 0), std::max(Height(), 0), TRUE);
}

void TWinControl::AlignControls() {
  const TRect client = ClientRect();
  for (TWinControl* child : std::vector<TWinControl*>(FControls)) {
    if (child->FAlign == TAlign::alClient) {
      child->SetBounds(client.Left, client.Top, client.Width(), client.Height());
    }
  }
}

void TWinControl::Resize() {
  if (OnResize) OnResize(this);
}

void TWinControl::DoEnter() {
  if (OnEnter) OnEnter(this);
}

void TWinControl::DoExit() {
  if (OnExit) OnExit(this);
}

void TWinControl::VisibleChanged() {}

void TWinControl::SysCommand(unsigned) {}

void TWinControl::BroadcastSysCommand(unsigned command) {
  for (TWinControl* child : std::vector<TWinControl*>(FControls)) {
    child->SysCommand(command);
    child->BroadcastSysCommand(command);
  }
}

bool TWinControl::Focused() const {
  if (!FHandle) return false;
  HWND focus = GetFocus();
  return focus == AsHwnd(FHandle) || IsChild(AsHwnd(FHandle), focus);
}

void TWinControl::SetFocus() {
  if (HWND window = AsHwnd(Handle())) ::SetFocus(window);
}

TForm* TWinControl::ParentForm() {
  TWinControl* control = this;
  while (control->FParent) control = control->FParent;
  return dynamic_cast<TForm*>(control);
}

void TWinControl::Dispatch(TMessage&) {}

void TWinControl::PostMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  // A message for a window that is gone by the time it is retrieved goes with the window.
  if (HWND window = AsHwnd(Handle())) PostMessageW(window, msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------------
// TForm

TForm::TForm(TComponent* owner) : TWinControl(owner) {
  FVisible = false;
  FBounds = TRect{0, 0, 320, 240};
}

TForm::~TForm() {
  DestroyComponents();
  if (HandleAllocated()) DestroyWnd();
}

void TForm::SetCaption(const String& caption) {
  FCaption = caption;
  if (HandleAllocated()) SetWindowTextW(AsHwnd(FHandle), FCaption.c_str());
}

TRect TForm::ClientRect() const {
  RECT rect;
  if (FHandle && GetClientRect(AsHwnd(FHandle), &rect)) return TRect{0, 0, rect.right, rect.bottom};
  return TRect{0, 0, Width(), Height()};
}

void TForm::PrepareWindowParams(TCreateParams& params) {
  params.Style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  params.ExStyle = 0;
  params.WndParent = TApplication::Instance().Handle();
}

void TForm::CreateWnd() {
  TCreateParams params;
  PrepareWindowParams(params);
  if (FPosition == TPosition::poScreenCenter) {
    const int width = std::max(Width(), 0);
    const int height = std::max(Height(), 0);
    const int left = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
    FBounds = TRect{left, top, left + width, top + height};
  }
  const TRect bounds = FBounds;
  CreateWindowExW(params.ExStyle, kFormClass, FCaption.c_str(), params.Style & ~static_cast<DWORD>(WS_VISIBLE),
                  bounds.Left, bounds.Top, bounds.Width(), bounds.Height(), AsHwnd(params.WndParent), nullptr,
                  ModuleInstance(), this);
  if (!FHandle) return;
  // Creation may have reported other bounds on the way; the form keeps those it asked for.
  MoveWindow(AsHwnd(FHandle), bounds.Left, bounds.Top, bounds.Width(), bounds.Height(), FALSE);
  CreateChildHandles();
  AlignControls();
  if (FVisible) ShowWindow(AsHwnd(FHandle), SW_SHOW);
}

NativeWindow TForm::ClientContainer() { return Handle(); }

void TForm::Show() {
  HWND window = AsHwnd(Handle());
  FVisible = true;
  if (window) {
    ShowWindow(window, SW_SHOW);
    BringWindowToTop(window);
    SetForegroundWindow(window);
  }
  VisibleChanged();
}

void TForm::FrameChanged() {
  if (HandleAllocated()) {
    SetWindowPos(AsHwnd(FHandle), nullptr, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_FRAMECHANGED);
  }
}

void TForm::Close() {
  if (HandleAllocated()) DoClose();
}

void TForm::DoClose() {
  TCloseAction action = TCloseAction::caHide;
  if (OnClose) OnClose(this, action);
  switch (action) {
    case TCloseAction::caNone:
      break;
    case TCloseAction::caHide:
      SetVisible(false);
      break;
    case TCloseAction::caMinimize:
      ShowWindow(AsHwnd(FHandle), SW_MINIMIZE);
      break;
    case TCloseAction::caFree:
      // The close handler may still be on the caller's stack: free once it has returned.
      PostMessageW(AsHwnd(FHandle), CM_RELEASE, 0, 0);
      break;
  }
}

void TForm::FocusMovedTo(TWinControl* control) {
  if (control == this) control = nullptr;
  if (control == FActiveControl) return;
  TWinControl* previous = FActiveControl;
  FActiveControl = control;
  if (previous) previous->DoExit();
  if (control) control->DoEnter();
}

void TForm::WindowStateChanged(unsigned command) { BroadcastSysCommand(command); }

bool TForm::IsShortCut(const TWMKey& message) {
  bool handled = false;
  if (OnShortCut) OnShortCut(message, handled);
  return handled;
}

// ---------------------------------------------------------------------------------------------
// TTimer

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
  if (FSource) {
    KillTimer(UtilityWindow(), FSource);
    Timers().erase(FSource);
  }
}

void TTimer::SetEnabled(bool enabled) {
  FEnabled = enabled;
  Restart();
}

void TTimer::SetInterval(unsigned milliseconds) {
  FInterval = milliseconds;
  Restart();
}

void TTimer::Restart() {
  if (FSource) {
    KillTimer(UtilityWindow(), FSource);
    Timers().erase(FSource);
  }
  FSource = 0;
  if (!FEnabled || FInterval == 0) return;
  static unsigned lastId = 0;
  const unsigned id = ++lastId;
  auto proc = [](HWND, UINT, UINT_PTR timerId, DWORD) {
    const auto it = Timers().find(timerId);
    if (it != Timers().end()) Tick(it->second);
  };
  if (SetTimer(UtilityWindow(), id, FInterval, proc)) {
    FSource = id;
    Timers()[id] = this;
  }
}

int TTimer::Tick(void* self) {
  auto* timer = static_cast<TTimer*>(self);
  Guarded([&] {
    if (timer->OnTimer) timer->OnTimer(timer);
  });
  return 0;
}

// ---------------------------------------------------------------------------------------------
// Application, loop, message box

TApplication& TApplication::Instance() {
  static TApplication application;
  return application;
}

NativeWindow TApplication::Handle() {
  if (!FHandle) {
    // Never shown: it only owns forms.
    FHandle = CreateWindowExW(0, kApplicationClass, FTitle.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr, nullptr,
                              ModuleInstance(), nullptr);
  }
  return FHandle;
}

bool InitWindowing(int*, char***) {
  WNDCLASSEXW form{};
  form.cbSize = sizeof(form);
  form.style = CS_DBLCLKS;
  form.lpfnWndProc = TWinControlImpl::WindowProc;
  form.hInstance = ModuleInstance();
  form.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  // The program's own icon (resource 1) on the caption and the taskbar; the system's without one.
  form.hIcon = static_cast<HICON>(LoadImageW(ModuleInstance(), MAKEINTRESOURCEW(1), IMAGE_ICON, 0, 0, LR_DEFAULTSIZE));
  form.hIconSm = static_cast<HICON>(LoadImageW(ModuleInstance(), MAKEINTRESOURCEW(1), IMAGE_ICON,
                                               GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
  if (!form.hIcon) form.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  form.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  form.lpszClassName = kFormClass;
  WNDCLASSEXW control = form;
  control.hIcon = nullptr;
  control.hIconSm = nullptr;
  control.hbrBackground = nullptr;
  control.lpszClassName = kControlClass;
  WNDCLASSEXW application = form;
  application.lpfnWndProc = ApplicationProc;
  application.lpszClassName = kApplicationClass;
  WNDCLASSEXW utility{};
  utility.cbSize = sizeof(utility);
  utility.lpfnWndProc = UtilityProc;
  utility.hInstance = ModuleInstance();
  utility.lpszClassName = kUtilityClass;
  for (const WNDCLASSEXW* wc : {&form, &control, &application, &utility}) {
    if (!RegisterClassExW(wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
  }
  return true;
}

int RunMessageLoop() {
  MSG msg;
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) return static_cast<int>(msg.wParam);
    if (got == -1) return 0;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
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

void PostQuitMessage(int exitCode) { ::PostQuitMessage(exitCode); }

namespace {
TMessageBoxHandler& MessageBoxHandler() {
  static TMessageBoxHandler handler;
  return handler;
}
}  // namespace

void SetMessageBoxHandler(TMessageBoxHandler handler) { MessageBoxHandler() = std::move(handler); }

int MessageBox(TWinControl* owner, const String& text, const String& caption, unsigned flags) {
  if (MessageBoxHandler()) return MessageBoxHandler()(owner, text, caption, flags);
  HWND parent = nullptr;
  if (owner) {
    if (TForm* form = owner->ParentForm(); form && form->HandleAllocated()) parent = AsHwnd(form->Handle());
  }
  return MessageBoxW(parent, text.c_str(), caption.c_str(), flags);
}

void ShowException(const std::exception& error) {
  try {
    MessageBox(nullptr, FromUtf8(error.what()), TApplication::Instance().Title(), MB_OK | MB_ICONERROR);
  } catch (...) {
    // Nothing sensible is left to do; the loop goes on.
  }
}

}  // namespace platform
