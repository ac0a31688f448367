// The windowing layer's policy, the same on every platform: parenting, bounds and alignment,
// closing, focus, posted messages, timers and the exception display. The native windows, the
// loop and the timer source come from the backend's hooks (Backend.h).
#include "Forms.h"

#include <algorithm>
#include <deque>
#include <stdexcept>

#include "Backend.h"

namespace platform {

namespace {

struct TPostedMessage {
  std::weak_ptr<TWinControl*> Target;
  TMessage Message;
  bool Release = false;  // frees the target instead of dispatching to it
};

// The thread's posted messages, handled one per loop turn in the order they were posted, so that
// none is handled inside the handler that posted it. They belong to the control, not to its
// native window: a control whose window is made again keeps them, a destroyed one drops them.
struct TMessageQueue {
  std::deque<TPostedMessage> Messages;
  bool DeliveryRequested = false;
  bool QuitPending = false;
  bool Running = false;
  int ExitCode = 0;
};

TMessageQueue& Queue() {
  static TMessageQueue queue;
  return queue;
}

void ScheduleDelivery() {
  auto& queue = Queue();
  if (queue.DeliveryRequested) return;
  if (queue.Messages.empty() && !(queue.QuitPending && queue.Running)) return;
  queue.DeliveryRequested = native::RequestDelivery();
}

void Post(TPostedMessage posted) {
  Queue().Messages.push_back(std::move(posted));
  ScheduleDelivery();
}

void RemoveFrom(std::vector<TWinControl*>& list, TWinControl* control) {
  list.erase(std::remove(list.begin(), list.end(), control), list.end());
}

TMessageBoxHandler& MessageBoxHandler() {
  static TMessageBoxHandler handler;
  return handler;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Exceptions at the boundary

void ShowException(const std::exception& error) {
  try {
    MessageBox(nullptr, FromUtf8(error.what()), TApplication::Instance().Title(), MB_OK | MB_ICONERROR);
  } catch (...) {
    // Nothing sensible is left to do; the loop goes on.
  }
}

void ShowCurrentException() noexcept {
  try {
    throw;
  } catch (const std::exception& error) {
    ShowException(error);
  } catch (...) {
    ShowException(std::runtime_error("Unknown error"));
  }
}

// ---------------------------------------------------------------------------------------------
// TWinControl

TWinControl::TWinControl(TComponent* owner)
    : TComponent(owner), FLife(std::make_shared<TWinControl*>(this)) {}

TWinControl::~TWinControl() {
  // Owned components go first, while this window and its children still exist.
  DestroyComponents();
  FLife.reset();
  for (TWinControl* child : std::vector<TWinControl*>(FControls)) child->SetParent(nullptr);
  if (TForm* form = ParentForm(); form && form->FActiveControl == this) form->FActiveControl = nullptr;
  if (FParent) RemoveFrom(FParent->FControls, this);
  if (FHandle) DestroyWnd();
}

void TWinControl::SetParent(TWinControl* parent) {
  if (parent == FParent) return;
  if (FHandle) DestroyWnd();
  if (FParent) RemoveFrom(FParent->FControls, this);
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
    // OnResize may run a loop in which this control is freed.
    const auto alive = WeakSelf();
    Resize();
    if (!alive.expired()) AlignControls();
  }
}

TRect TWinControl::ClientRect() const { return TRect{0, 0, Width(), Height()}; }

void TWinControl::SetVisible(bool visible) {
  if (visible == FVisible) return;
  FVisible = visible;
  if (FHandle) native::SetWindowVisible(FHandle, visible);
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
  NativeWindow container = FParent->ClientContainer();
  if (!container) return;
  // Asking for the container may have made the parent's window, and with it this control's.
  if (FHandle) return;
  const TRect bounds{Left(), Top(), Left() + std::max(Width(), 0), Top() + std::max(Height(), 0)};
  NativeWindow window = native::CreateControlWindow(this, container, bounds, FVisible);
  if (!window) return;
  FHandle = window;
  CreateChildHandles();
}

void TWinControl::DestroyWnd() {
  if (!FHandle) return;
  NativeWindow window = FHandle;
  FHandle = nullptr;
  native::DestroyWindow(window);  // takes the children's windows with it
}

void TWinControl::CreateChildHandles() {
  for (TWinControl* child : FControls) {
    if (!child->FHandle) child->CreateWnd();
  }
}

NativeWindow TWinControl::ClientContainer() { return Handle(); }

void TWinControl::PlaceNative() {
  if (!FHandle) return;
  native::PlaceWindow(FHandle, TRect{Left(), Top(), Left() + std::max(Width(), 0), Top() + std::max(Height(), 0)});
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

void TWinControl::SetFocus() {
  const auto alive = WeakSelf();
  if (NativeWindow window = Handle()) native::SetFocus(window);  // may raise OnEnter and OnExit
  if (alive.expired()) return;
  // The system reports the move, and the control becomes the form's active one. Where it cannot
  // take the focus now (its form is hidden or not active), the form remembers it all the same and
  // hands the focus on to it when its window gets the focus.
  if (TForm* form = ParentForm(); form && form != this) form->FocusMovedTo(this);
}

TForm* TWinControl::ParentForm() {
  TWinControl* control = this;
  while (control->FParent) control = control->FParent;
  return dynamic_cast<TForm*>(control);
}

void TWinControl::Dispatch(TMessage&) {}

void TWinControl::PostMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  TPostedMessage posted;
  posted.Target = FLife;
  posted.Message.Msg = msg;
  posted.Message.WParam = wParam;
  posted.Message.LParam = lParam;
  Post(std::move(posted));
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
  if (HandleAllocated()) native::SetCaption(FHandle, FCaption);
}

TRect TForm::ClientRect() const {
  int width = 0;
  int height = 0;
  if (FHandle && native::ClientSize(FHandle, FClient, width, height)) return TRect{0, 0, width, height};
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
  const TFormWindow window = native::CreateFormWindow(this, params, FCaption, FPosition, FBounds);
  if (!window.Window) return;
  FHandle = window.Window;
  FClient = window.Client;
  CreateChildHandles();
  AlignControls();
  if (FVisible) native::SetWindowVisible(FHandle, true);
}

void TForm::DestroyWnd() {
  FClient = nullptr;
  TWinControl::DestroyWnd();
}

NativeWindow TForm::ClientContainer() {
  Handle();
  return FClient;
}

void TForm::Show() {
  NativeWindow window = Handle();
  FVisible = true;
  if (window) native::ShowForm(this, window);
  VisibleChanged();
}

void TForm::FrameChanged() {
  if (HandleAllocated()) native::FrameChanged(FHandle);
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
      native::Minimize(FHandle);
      break;
    case TCloseAction::caFree: {
      // Freed once the close has completed, as Release does: the close handler may still be on
      // the caller's stack. Messages posted before it are handled first.
      SetVisible(false);
      TPostedMessage release;
      release.Target = FLife;
      release.Release = true;
      Post(std::move(release));
      break;
    }
  }
}

TWinControl* TForm::FocusTarget() const {
  if (FActiveControl) return FActiveControl;
  for (TWinControl* control : FControls) {
    if (control->FVisible && control->FHandle) return control;
  }
  return nullptr;
}

void TForm::SetFocus() {
  // A form hands the focus on to its active control, or else to its first visible one.
  if (TWinControl* target = FocusTarget()) {
    target->SetFocus();
  } else {
    TWinControl::SetFocus();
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
  if (FSource) native::StopTimer(FSource);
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
  if (FSource) native::StopTimer(FSource);
  FSource = 0;
  if (FEnabled && FInterval > 0) FSource = native::StartTimer(this, FInterval);
}

// ---------------------------------------------------------------------------------------------
// What the backends report

void TWinControlImpl::WindowCreated(TWinControl* control, NativeWindow window) {
  Guarded([&] { control->FHandle = window; });
}

void TWinControlImpl::WindowDestroyed(TWinControl* control, NativeWindow window) {
  Guarded([&] {
    if (control->FHandle != window) return;
    control->FHandle = nullptr;
    if (auto* form = dynamic_cast<TForm*>(control)) form->FClient = nullptr;
  });
}

void TWinControlImpl::ClientResized(TForm* form) {
  Guarded([&] { form->AlignControls(); });
}

void TWinControlImpl::FormMoved(TForm* form, const TRect& frame) {
  // A form's bounds are those of its frame; they follow whatever the user or the system does. Its
  // controls follow the client area, which ClientResized reports.
  Guarded([&] {
    const bool resized = frame.Width() != form->FBounds.Width() || frame.Height() != form->FBounds.Height();
    form->FBounds = frame;
    if (resized) form->Resize();
  });
}

void TWinControlImpl::CloseRequested(TForm* form) {
  Guarded([&] { form->DoClose(); });
}

void TWinControlImpl::FocusMovedTo(TForm* form, TWinControl* control) {
  Guarded([&] { form->FocusMovedTo(control); });
}

void TWinControlImpl::FormFocused(TForm* form) {
  // The target's own focus report makes it the active control.
  Guarded([&] {
    if (TWinControl* target = form->FocusTarget()) native::SetFocus(target->FHandle);
  });
}

void TWinControlImpl::WindowStateChanged(TForm* form, unsigned command) {
  Guarded([&] { form->WindowStateChanged(command); });
}

bool TWinControlImpl::KeyMessage(TWinControl* control, const TWMKey& key) {
  bool handled = false;
  Guarded([&] {
    TForm* form = control->ParentForm();
    handled = form && form->IsShortCut(key);
  });
  return handled;
}

std::intptr_t TWinControlImpl::Dispatch(TWinControl* control, TMessage& message) {
  Guarded([&] { control->Dispatch(message); });
  return message.Result;
}

void TWinControlImpl::DeliverPosted() {
  auto& queue = Queue();
  queue.DeliveryRequested = false;
  if (!queue.Messages.empty()) {
    TPostedMessage posted = std::move(queue.Messages.front());
    queue.Messages.pop_front();
    ScheduleDelivery();
    // No reference is held while the handler runs: a modal loop inside it delivers on, and must
    // drop what is posted to a control that the handler destroys.
    TWinControl* target = nullptr;
    if (auto life = posted.Target.lock()) target = *life;
    if (!target) return;
    Guarded([&] {
      if (posted.Release) {
        FreeComponent(target);
      } else {
        target->Dispatch(posted.Message);
      }
    });
    return;
  }
  // The quit message comes after every message posted before it.
  if (queue.QuitPending && queue.Running) {
    queue.QuitPending = false;
    native::QuitLoop(queue.ExitCode);
  }
}

void TWinControlImpl::TimerTick(TTimer* timer) {
  Guarded([&] {
    if (timer->OnTimer) timer->OnTimer(timer);
  });
}

// ---------------------------------------------------------------------------------------------
// Application, loop, message box

TApplication& TApplication::Instance() {
  static TApplication application;
  return application;
}

NativeWindow TApplication::Handle() {
  if (!FHandle) FHandle = native::CreateApplicationWindow(FTitle);  // never shown: it only owns forms
  return FHandle;
}

int RunMessageLoop() {
  auto& queue = Queue();
  queue.Running = true;
  ScheduleDelivery();
  native::RunLoop();
  queue.Running = false;
  return queue.ExitCode;
}

void PostQuitMessage(int exitCode) {
  auto& queue = Queue();
  queue.QuitPending = true;
  queue.ExitCode = exitCode;
  ScheduleDelivery();
}

void SetMessageBoxHandler(TMessageBoxHandler handler) { MessageBoxHandler() = std::move(handler); }

int MessageBox(TWinControl* owner, const String& text, const String& caption, unsigned flags) {
  if (MessageBoxHandler()) return MessageBoxHandler()(owner, text, caption, flags);
  NativeWindow parent = nullptr;
  if (owner) {
    if (TForm* form = owner->ParentForm(); form && form->HandleAllocated()) parent = form->Handle();
  }
  return native::ShowMessageBox(parent, text, caption, flags);
}

}  // namespace platform
