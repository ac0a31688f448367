#pragma once
// The windowing layer under the shell and the browser control: components with owners, windowed
// controls with native windows, top-level forms, a timer, posted messages and the message loop.
// The shape follows Win32 so that a Win32 backend maps onto it one to one: every windowed control
// has a native child window, messages posted to a window are handled after the current handler
// returns, and the loop ends on the quit message. The policy is written once (Forms.cpp); each
// backend (gtk/, win32/) supplies only the native hooks of Backend.h.

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include "Text.h"
#include "Win32Names.h"

namespace platform {

// Opaque native window: an HWND on Windows, a GtkWidget* elsewhere (a GtkFixed for a windowed
// control, a GtkWindow for a form).
using NativeWindow = void*;

struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  int Width() const { return Right - Left; }
  int Height() const { return Bottom - Top; }
};

// A message for a window, as Win32 carries it.
struct TMessage {
  unsigned Msg = 0;
  std::uintptr_t WParam = 0;
  std::intptr_t LParam = 0;
  std::intptr_t Result = 0;
};

constexpr unsigned WM_KEYDOWN = 0x0100;
constexpr unsigned WM_KEYUP = 0x0101;
constexpr unsigned WM_SYSKEYDOWN = 0x0104;
constexpr unsigned WM_SYSKEYUP = 0x0105;
constexpr unsigned WM_APP = 0x8000;

constexpr unsigned SC_MINIMIZE = 0xF020;
constexpr unsigned SC_MAXIMIZE = 0xF030;
constexpr unsigned SC_RESTORE = 0xF120;

constexpr std::uint32_t WS_POPUP = 0x80000000;
constexpr std::uint32_t WS_OVERLAPPEDWINDOW = 0x00CF0000;
constexpr std::uint32_t WS_CLIPCHILDREN = 0x02000000;
constexpr std::uint32_t WS_EX_TOOLWINDOW = 0x00000080;
constexpr std::uint32_t WS_EX_APPWINDOW = 0x00040000;

enum class TAlign { alNone, alClient };
enum class TCloseAction { caNone, caHide, caFree, caMinimize };
enum class TPosition { poDesigned, poScreenCenter };

// Window-creation parameters a form may adjust before its native window is made.
struct TCreateParams {
  std::uint32_t Style = 0;
  std::uint32_t ExStyle = 0;
  NativeWindow WndParent = nullptr;  // the owner window of a top-level form
};

// Keyboard message offered to a form's shortcut handling.
struct TWMKey {
  unsigned Msg = 0;            // WM_KEYDOWN, WM_KEYUP, WM_SYSKEYDOWN or WM_SYSKEYUP
  std::uint16_t CharCode = 0;  // virtual-key code
  std::int32_t KeyData = 0;    // the key's lParam
};

// Owns the components created with it as owner and frees them with itself, newest first.
class TComponent {
 public:
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  bool Destroying() const { return FDestroying; }

 protected:
  // Runs before destruction starts, while the object is still whole.
  virtual void BeforeDestruction() { FDestroying = true; }
  // Frees the owned components, newest first.
  void DestroyComponents();
  friend void FreeComponent(TComponent* component);

 private:
  void Insert(TComponent* child);
  void Remove(TComponent* child);

  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
  bool FDestroying = false;
};

// Destroys a component through its owner-aware path (BeforeDestruction, then delete).
void FreeComponent(TComponent* component);

class TForm;
struct TWinControlImpl;

// A control with its own native window, a parent, alignment, visibility and focus.
class TWinControl : public TComponent {
 public:
  explicit TWinControl(TComponent* owner);
  ~TWinControl() override;

  void SetParent(TWinControl* parent);
  void SetAlign(TAlign align);

  int Left() const { return FBounds.Left; }
  int Top() const { return FBounds.Top; }
  int Width() const { return FBounds.Width(); }
  int Height() const { return FBounds.Height(); }
  void SetBounds(int left, int top, int width, int height);
  // The client rectangle, in the control's own coordinates.
  virtual TRect ClientRect() const;

  bool Visible() const { return FVisible; }
  void SetVisible(bool visible);

  bool HandleAllocated() const;
  // The native window, created on first use (the parent's first).
  NativeWindow Handle();
  // Destroys the native window and makes a new one, as a style change does on Windows.
  void RecreateWnd();

  virtual void SetFocus();
  // The top-level form this control lives in, or none.
  TForm* ParentForm();

  // Called with a message posted to this window, after the handler that posted it returned.
  virtual void Dispatch(TMessage& message);
  // Refers to this control without keeping it alive: empty once it is destroyed.
  std::weak_ptr<TWinControl*> WeakSelf() const { return FLife; }
  // Posts a message to this control, for Dispatch once the current handler has returned, after
  // those posted before it; dropped if the control is destroyed by then. Makes no native window.
  void PostMessage(unsigned msg, std::uintptr_t wParam = 0, std::intptr_t lParam = 0);

  std::function<void(TWinControl* sender)> OnResize;
  std::function<void(TWinControl* sender)> OnEnter;
  std::function<void(TWinControl* sender)> OnExit;

 protected:
  // Makes the native window. Overrides call the base first.
  virtual void CreateWnd();
  virtual void DestroyWnd();
  // Size change notification: raises OnResize.
  virtual void Resize();
  // Focus entered or left this control.
  virtual void DoEnter();
  virtual void DoExit();
  // The control's Visible has changed.
  virtual void VisibleChanged();
  // A top-level system command (minimize, maximize, restore) passed down from the form.
  virtual void SysCommand(unsigned command);
  // The native container that children's windows go into.
  virtual NativeWindow ClientContainer();

  const std::vector<TWinControl*>& Controls() const { return FControls; }
  void AlignControls();

 private:
  friend class TForm;
  friend struct TWinControlImpl;
  void PlaceNative();
  void BroadcastSysCommand(unsigned command);
  void CreateChildHandles();

  TWinControl* FParent = nullptr;
  std::vector<TWinControl*> FControls;
  TAlign FAlign = TAlign::alNone;
  TRect FBounds{0, 0, 0, 0};
  bool FVisible = true;
  NativeWindow FHandle = nullptr;
  std::shared_ptr<TWinControl*> FLife;  // posted messages hold a weak reference to it
};

// A top-level window.
class TForm : public TWinControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  const String& Caption() const { return FCaption; }
  void SetCaption(const String& caption);
  void SetPosition(TPosition position) { FPosition = position; }
  TRect ClientRect() const override;

  // Makes the window visible and brings it to the front.
  void Show();
  // Recomputes the frame from the current styles (SetWindowPos with SWP_FRAMECHANGED).
  void FrameChanged();
  // Asks the window to close, as the caption bar's close button does.
  void Close();

  // The control that has the keyboard focus inside this form.
  TWinControl* ActiveControl() const { return FActiveControl; }
  // Offers a keyboard message to the form's shortcut handling; true when handled.
  virtual bool IsShortCut(const TWMKey& message);
  // Hands the focus on to the active control, or else to the first visible one.
  void SetFocus() override;

  std::function<void(TForm* sender, TCloseAction& action)> OnClose;
  std::function<void(const TWMKey& message, bool& handled)> OnShortCut;

 protected:
  // Fills the creation parameters; the framework's default makes the application's hidden
  // window the owner, which costs the form its own taskbar entry.
  virtual void PrepareWindowParams(TCreateParams& params);
  void CreateWnd() override;
  void DestroyWnd() override;
  NativeWindow ClientContainer() override;

 private:
  friend class TWinControl;
  friend struct TWinControlImpl;
  void DoClose();
  void FocusMovedTo(TWinControl* control);
  TWinControl* FocusTarget() const;
  void WindowStateChanged(unsigned command);

  String FCaption;
  TPosition FPosition = TPosition::poDesigned;
  TWinControl* FActiveControl = nullptr;
  NativeWindow FClient = nullptr;
};

// Periodic while enabled; disabling and enabling restarts the full interval.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool enabled);
  unsigned Interval() const { return FInterval; }
  void SetInterval(unsigned milliseconds);

  std::function<void(TTimer* sender)> OnTimer;

 private:
  void Restart();

  bool FEnabled = true;
  unsigned FInterval = 1000;
  unsigned FSource = 0;
};

// The framework's application object. It owns the forms created with it as owner; FreeForms
// releases whatever of them is left when the loop has ended.
class TApplication : public TComponent {
 public:
  static TApplication& Instance();
  void FreeForms() { DestroyComponents(); }
  // Hidden window that owns top-level forms by default.
  NativeWindow Handle();
  const String& Title() const { return FTitle; }
  void SetTitle(const String& title) { FTitle = title; }

 private:
  TApplication() : TComponent(nullptr) {}
  NativeWindow FHandle = nullptr;
  String FTitle;
};

// Starts the windowing system; argc/argv may be adjusted. False when no display can be opened.
bool InitWindowing(int* argc, char*** argv);
// Runs the message loop until the quit message; returns the code given to PostQuitMessage.
int RunMessageLoop();
// Handles whatever is waiting (posted messages, timers, window events) without blocking.
void ProcessMessages();
// Ends the loop once the messages posted before it have been handled.
void PostQuitMessage(int exitCode);

// A modal message box. Flags follow MessageBoxW (MB_OK, MB_ICONERROR); the owner may be null.
constexpr unsigned MB_OK = 0x0;
constexpr unsigned MB_ICONERROR = 0x10;
int MessageBox(TWinControl* owner, const String& text, const String& caption, unsigned flags);
// Stands in for the modal box, for tests that must not block on one; empty restores the box.
using TMessageBoxHandler =
    std::function<int(TWinControl* owner, const String& text, const String& caption, unsigned flags)>;
void SetMessageBoxHandler(TMessageBoxHandler handler);

// Reports an exception that reached the loop, as the framework does, and carries on.
void ShowException(const std::exception& error);
// Reports the exception being handled, of any type, as ShowException does.
void ShowCurrentException() noexcept;

// Runs our code from a callback of the windowing system: no exception may cross into its C code.
// One that reaches here is shown and the callback returns normally. False when `f` threw.
template <class F>
bool Guarded(F&& f) noexcept {
  try {
    f();
    return true;
  } catch (...) {
    ShowCurrentException();
    return false;
  }
}

}  // namespace platform
