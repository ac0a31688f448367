#pragma once
// Inside the windowing layer: the native hooks that a backend (gtk/, win32/) supplies to the
// policy of Forms.cpp, and the entries through which a backend reports what its windowing system
// did. Each hook is one native call or a few; every decision (parenting, bounds, alignment,
// closing, focus, posted messages, timers) is made in Forms.cpp. Only Forms.cpp and the backends
// include this file.

#include "Forms.h"

namespace platform {

// The native windows of a form: its top-level window and the container its controls go in
// (the same window on Windows).
struct TFormWindow {
  NativeWindow Window = nullptr;
  NativeWindow Client = nullptr;
};

namespace native {

// A control's window inside `container`, at `bounds` (the parent's coordinates).
NativeWindow CreateControlWindow(TWinControl* control, NativeWindow container, const TRect& bounds, bool visible);
// A form's window, not yet visible. The backend may place it: `bounds` says where it went.
TFormWindow CreateFormWindow(TForm* form, const TCreateParams& params, const String& caption, TPosition position,
                             TRect& bounds);
// Destroys a window made by either call above, and its children's windows with it. The control
// has already let go of `window`: a WindowDestroyed report for it changes nothing.
void DestroyWindow(NativeWindow window);
// Moves and sizes a control's window inside its parent's.
void PlaceWindow(NativeWindow window, const TRect& bounds);
void SetWindowVisible(NativeWindow window, bool visible);
// Makes a form's window visible and brings it to the front.
void ShowForm(TForm* form, NativeWindow window);
void SetCaption(NativeWindow window, const String& caption);
// The client area's size once the system has laid the window out; false before.
bool ClientSize(NativeWindow window, NativeWindow client, int& width, int& height);
void FrameChanged(NativeWindow window);
void Minimize(NativeWindow window);
void SetFocus(NativeWindow window);
// The hidden window that owns top-level forms by default.
NativeWindow CreateApplicationWindow(const String& title);

// Has TWinControlImpl::DeliverPosted called once from the loop, after the current handler;
// false when the system would not take the request.
bool RequestDelivery();
// Runs the loop until QuitLoop.
void RunLoop();
void QuitLoop(int exitCode);
// A periodic timer that calls TWinControlImpl::TimerTick; 0 when none could be made.
unsigned StartTimer(TTimer* timer, unsigned milliseconds);
void StopTimer(unsigned id);

int ShowMessageBox(NativeWindow owner, const String& text, const String& caption, unsigned flags);

}  // namespace native

// What a backend reports. Each entry runs its work guarded: no exception leaves it.
//
// Every backend reports every entry, except those marked "may be left out", each of which says
// where its windowing system gives it nothing to report.
struct TWinControlImpl {
  // The system made the window of `control`, before the creation hook has returned it. May be left
  // out where the system sends nothing to a window while making it (GTK): the hook's result is
  // the same news.
  static void WindowCreated(TWinControl* control, NativeWindow window);
  // The system destroyed the window of `control` (also when a parent's destruction takes it along).
  static void WindowDestroyed(TWinControl* control, NativeWindow window);
  // A form's client area has its new size: lay its controls out.
  static void ClientResized(TForm* form);
  // The user or the system moved or sized a form's frame, which is then at `frame` (screen
  // coordinates); its client area may not have its new size yet.
  static void FormMoved(TForm* form, const TRect& frame);
  static void CloseRequested(TForm* form);
  // The keyboard focus moved to `control` (none: to the form itself or away).
  static void FocusMovedTo(TForm* form, TWinControl* control);
  // The form's own window got the focus: it hands it on. May be left out where the system keeps a
  // window's focused widget and gives the focus back to it when the window is activated (GTK).
  static void FormFocused(TForm* form);
  static void WindowStateChanged(TForm* form, unsigned command);
  // A keyboard message in `control`'s window; true when the form's shortcut handling took it.
  // May be left out where a control's window gets no key messages of its own (GTK: keys go to the
  // focused widget, and the only one in a control is the web view, whose engine offers them to the
  // control as accelerator keys).
  static bool KeyMessage(TWinControl* control, const TWMKey& key);
  // A message that reached the control's window from outside the posted-message queue. May be
  // left out where nothing outside the layer can send a window a message (GTK).
  static std::intptr_t Dispatch(TWinControl* control, TMessage& message);
  static void DeliverPosted();
  static void TimerTick(TTimer* timer);
};

}  // namespace platform
