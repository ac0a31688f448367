#include "../Forms.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <deque>
#include <exception>
#include <string>

namespace platform {

namespace {

constexpr const char* kControlKey = "brisvane-control";

GtkWidget* AsWidget(NativeWindow window) { return static_cast<GtkWidget*>(window); }

struct PostedMessage {
  std::weak_ptr<TWinControl*> Target;
  TMessage Message;
};

// The thread's posted-message queue, drained one message per main-loop turn so that a message
// is never handled inside the handler that posted it.
struct MessageQueue {
  std::deque<PostedMessage> Messages;
  guint Source = 0;
  bool QuitPending = false;
  int ExitCode = 0;
  bool Running = false;
};

MessageQueue& Queue() {
  static MessageQueue queue;
  return queue;
}

gboolean DeliverPosted(gpointer);

void ScheduleDelivery() {
  auto& queue = Queue();
  if (queue.Source == 0 && (!queue.Messages.empty() || queue.QuitPending)) {
    queue.Source = g_idle_add_full(G_PRIORITY_DEFAULT, DeliverPosted, nullptr, nullptr);
  }
}

gboolean DeliverPosted(gpointer) {
  auto& queue = Queue();
  queue.Source = 0;
  if (!queue.Messages.empty()) {
    PostedMessage posted = std::move(queue.Messages.front());
    queue.Messages.pop_front();
    ScheduleDelivery();
    if (auto target = posted.Target.lock()) {
      try {
        (*target)->Dispatch(posted.Message);
      } catch (const std::exception& error) {
        ShowException(error);
      }
    }
    return G_SOURCE_REMOVE;
  }
  // The quit message comes after every message posted before it.
  if (queue.QuitPending && queue.Running && gtk_main_level() > 0) {
    queue.QuitPending = false;
    gtk_main_quit();
  }
  return G_SOURCE_REMOVE;
}

// The control whose native window holds `widget`, if any.
TWinControl* ControlOf(GtkWidget* widget) {
  for (GtkWidget* w = widget; w; w = gtk_widget_get_parent(w)) {
    if (auto* control = static_cast<TWinControl*>(g_object_get_data(G_OBJECT(w), kControlKey))) {
      return control;
    }
  }
  return nullptr;
}

void PutChild(GtkWidget* container, GtkWidget* child, int x, int y) {
  gtk_fixed_put(GTK_FIXED(container), child, x, y);
}

void MoveChild(GtkWidget* container, GtkWidget* child, int x, int y) {
  gtk_fixed_move(GTK_FIXED(container), child, x, y);
}

// A form's client area: a GtkFixed whose children's sizes do not become the window's minimum,
// so the user can make the window smaller than the controls it holds; the form re-aligns them.
// (A GtkLayout would do that too, but WebKit draws its view offset inside one.)
struct ClientArea {
  GtkFixed parent;
  void (*Aligned)(gpointer form);  // lays the form's controls out for the client's new size
  gpointer Form;
};
struct ClientAreaClass {
  GtkFixedClass parent_class;
};
G_DEFINE_TYPE(ClientArea, client_area, GTK_TYPE_FIXED)

void ClientAreaPreferredSize(GtkWidget*, gint* minimum, gint* natural) {
  *minimum = 1;
  *natural = 1;
}

// The controls get their new sizes before GtkFixed hands out the children's allocations. Aligning
// afterwards (from "size-allocate") left every child one size change behind: its new size request
// only counted at the next allocation, so the page kept the previous size until the next resize.
void ClientAreaAllocate(GtkWidget* widget, GtkAllocation* allocation) {
  auto* self = reinterpret_cast<ClientArea*>(widget);
  gtk_widget_set_allocation(widget, allocation);
  if (self->Aligned) self->Aligned(self->Form);
  GTK_WIDGET_CLASS(client_area_parent_class)->size_allocate(widget, allocation);
}

void client_area_class_init(ClientAreaClass* klass) {
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  widget->get_preferred_width = ClientAreaPreferredSize;
  widget->get_preferred_height = ClientAreaPreferredSize;
  widget->size_allocate = ClientAreaAllocate;
}

void client_area_init(ClientArea* self) {
  self->Aligned = nullptr;
  self->Form = nullptr;
}

// Runs a handler from a GTK callback: no exception may cross into C.
template <class F>
void Guarded(F&& f) {
  try {
    f();
  } catch (const std::exception& error) {
    ShowException(error);
  }
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// TWinControl

struct TWinControlImpl {
  static void OnDestroy(GtkWidget*, gpointer self) {
    static_cast<TWinControl*>(self)->FHandle = nullptr;
  }

  static void OnClientAllocate(gpointer self) {
    Guarded([&] { static_cast<TForm*>(self)->AlignControls(); });
  }

  static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    Guarded([&] { static_cast<TForm*>(self)->DoClose(); });
    return TRUE;  // the form decides what closing means
  }

  static void OnSetFocus(GtkWindow*, GtkWidget* widget, gpointer self) {
    Guarded([&] { static_cast<TForm*>(self)->FocusMovedTo(widget ? ControlOf(widget) : nullptr); });
  }

  static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    const auto changed = event->changed_mask;
    const auto state = event->new_window_state;
    unsigned command = 0;
    if ((changed & GDK_WINDOW_STATE_ICONIFIED) && (state & GDK_WINDOW_STATE_ICONIFIED)) {
      command = SC_MINIMIZE;
    } else if ((changed & GDK_WINDOW_STATE_MAXIMIZED) && (state & GDK_WINDOW_STATE_MAXIMIZED)) {
      command = SC_MAXIMIZE;
    } else if (changed & (GDK_WINDOW_STATE_ICONIFIED | GDK_WINDOW_STATE_MAXIMIZED)) {
      command = SC_RESTORE;
    }
    if (command) Guarded([&] { static_cast<TForm*>(self)->WindowStateChanged(command); });
    return FALSE;
  }

  // The form's size and position are those of its frame, as on Windows; GTK sizes the client
  // area. Once the window manager has framed the window, shrink the client by the frame and
  // place the frame itself.
  static gboolean OnMap(GtkWidget* widget, GdkEvent*, gpointer self) {
    auto* form = static_cast<TForm*>(self);
    if (form->FFrameFitted) return FALSE;
    form->FFrameFitted = true;
    GdkWindow* window = gtk_widget_get_window(widget);
    GdkRectangle frame;
    gdk_window_get_frame_extents(window, &frame);
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(widget), &w, &h);
    const int dw = frame.width - w;
    const int dh = frame.height - h;
    if (dw > 0 || dh > 0) {
      gtk_window_resize(GTK_WINDOW(widget), std::max(form->Width() - dw, 1), std::max(form->Height() - dh, 1));
    }
    if (form->FPosition == TPosition::poScreenCenter) {
      GdkRectangle area{0, 0, 0, 0};
      GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(window), window);
      if (monitor) gdk_monitor_get_geometry(monitor, &area);
      gtk_window_move(GTK_WINDOW(widget), area.x + (area.width - form->Width()) / 2,
                      area.y + (area.height - form->Height()) / 2);
    }
    return FALSE;
  }

  // The deferred first show of TForm::Show; nothing when the form is gone or hidden meanwhile.
  static gboolean ShowFromLoop(gpointer life) {
    if (auto target = static_cast<std::weak_ptr<TWinControl*>*>(life)->lock()) {
      auto* form = static_cast<TForm*>(*target);
      if (form->FVisible && form->FHandle) {
        gtk_widget_show(AsWidget(form->FHandle));
        gtk_window_present(GTK_WINDOW(form->FHandle));
      }
    }
    return G_SOURCE_REMOVE;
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
  if (FHandle) gtk_widget_set_visible(AsWidget(FHandle), visible);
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
  GtkWidget* container = AsWidget(FParent->ClientContainer());
  if (!container) return;
  // Asking for the container may have made the parent's window, and with it this control's: a
  // second widget would be left behind with a destroy handler that outlives this control.
  if (FHandle) return;
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_can_focus(fixed, TRUE);
  g_object_set_data(G_OBJECT(fixed), kControlKey, this);
  g_signal_connect(fixed, "destroy", G_CALLBACK(TWinControlImpl::OnDestroy), this);
  FHandle = fixed;
  gtk_widget_set_size_request(fixed, std::max(Width(), 0), std::max(Height(), 0));
  PutChild(container, fixed, Left(), Top());
  gtk_widget_set_visible(fixed, FVisible);
  CreateChildHandles();
}

void TWinControl::DestroyWnd() {
  if (!FHandle) return;
  GtkWidget* widget = AsWidget(FHandle);
  if (auto* form = dynamic_cast<TForm*>(this); form && form->FClient) {
    reinterpret_cast<ClientArea*>(form->FClient)->Aligned = nullptr;
    form->FClient = nullptr;
  }
  g_signal_handlers_disconnect_by_data(widget, this);
  g_object_set_data(G_OBJECT(widget), kControlKey, nullptr);
  FHandle = nullptr;
  gtk_widget_destroy(widget);  // takes the children's windows with it, as on Windows
}

void TWinControl::CreateChildHandles() {
  for (TWinControl* child : FControls) {
    if (!child->FHandle) child->CreateWnd();
  }
}

NativeWindow TWinControl::ClientContainer() { return Handle(); }

void TWinControl::PlaceNative() {
  if (!FHandle || !FParent || dynamic_cast<TForm*>(this)) return;
  GtkWidget* widget = AsWidget(FHandle);
  gtk_widget_set_size_request(widget, std::max(Width(), 0), std::max(Height(), 0));
  if (GtkWidget* container = gtk_widget_get_parent(widget)) MoveChild(container, widget, Left(), Top());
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
  return FHandle && gtk_widget_has_focus(AsWidget(FHandle));
}

void TWinControl::SetFocus() {
  GtkWidget* widget = AsWidget(Handle());
  if (widget) gtk_widget_grab_focus(widget);
}

TForm* TWinControl::ParentForm() {
  TWinControl* control = this;
  while (control->FParent) control = control->FParent;
  return dynamic_cast<TForm*>(control);
}

void TWinControl::Dispatch(TMessage&) {}

void TWinControl::PostMessage(unsigned msg, std::uintptr_t wParam, std::intptr_t lParam) {
  TMessage message;
  message.Msg = msg;
  message.WParam = wParam;
  message.LParam = lParam;
  Queue().Messages.push_back(PostedMessage{FLife, message});
  ScheduleDelivery();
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
  if (HandleAllocated()) gtk_window_set_title(GTK_WINDOW(FHandle), ToUtf8(caption).c_str());
}

TRect TForm::ClientRect() const {
  if (FClient && gtk_widget_get_realized(AsWidget(FClient))) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(AsWidget(FClient), &allocation);
    return TRect{0, 0, allocation.width, allocation.height};
  }
  return TRect{0, 0, Width(), Height()};
}

void TForm::PrepareWindowParams(TCreateParams& params) {
  params.Style = 0;
  params.ExStyle = 0;
  params.WndParent = TApplication::Instance().Handle();
}

void TForm::CreateWnd() {
  TCreateParams params;
  PrepareWindowParams(params);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  FHandle = window;
  g_object_set_data(G_OBJECT(window), kControlKey, this);
  gtk_window_set_title(GTK_WINDOW(window), ToUtf8(FCaption).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), std::max(Width(), 1), std::max(Height(), 1));
  if (FPosition == TPosition::poScreenCenter) gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);

  // An owned window or a tool window gets no taskbar entry of its own, as on Windows.
  const bool toolWindow = (params.ExStyle & WS_EX_TOOLWINDOW) != 0;
  const bool appWindow = (params.ExStyle & WS_EX_APPWINDOW) != 0;
  if (params.WndParent) gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(params.WndParent));
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), toolWindow || (params.WndParent && !appWindow));
  gtk_window_set_type_hint(GTK_WINDOW(window),
                           toolWindow ? GDK_WINDOW_TYPE_HINT_UTILITY : GDK_WINDOW_TYPE_HINT_NORMAL);

  GtkWidget* client = GTK_WIDGET(g_object_new(client_area_get_type(), nullptr));
  FClient = client;
  gtk_container_add(GTK_CONTAINER(window), client);
  gtk_widget_show(client);

  g_signal_connect(window, "destroy", G_CALLBACK(TWinControlImpl::OnDestroy), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(TWinControlImpl::OnDelete), this);
  g_signal_connect_after(window, "set-focus", G_CALLBACK(TWinControlImpl::OnSetFocus), this);
  g_signal_connect(window, "window-state-event", G_CALLBACK(TWinControlImpl::OnWindowState), this);
  g_signal_connect(window, "map-event", G_CALLBACK(TWinControlImpl::OnMap), this);
  reinterpret_cast<ClientArea*>(client)->Aligned = TWinControlImpl::OnClientAllocate;
  reinterpret_cast<ClientArea*>(client)->Form = this;

  CreateChildHandles();
  AlignControls();
  if (FVisible) gtk_widget_show(window);
}

NativeWindow TForm::ClientContainer() {
  Handle();
  return FClient;
}

void TForm::Show() {
  GtkWidget* window = AsWidget(Handle());
  FVisible = true;
  if (gtk_widget_get_realized(window)) {
    gtk_widget_show(window);
    gtk_window_present(GTK_WINDOW(window));
  } else {
    // Realizing and mapping a new window waits on the X server many times over. Doing it from the
    // loop, right after the work already queued at default priority (such as the web engine's
    // creation chain), keeps it from holding that work and the first page load back.
    g_idle_add_full(G_PRIORITY_DEFAULT + 1, TWinControlImpl::ShowFromLoop, new std::weak_ptr<TWinControl*>(FLife),
                    [](gpointer life) { delete static_cast<std::weak_ptr<TWinControl*>*>(life); });
  }
  VisibleChanged();
}

void TForm::FrameChanged() {
  if (HandleAllocated()) gtk_widget_queue_resize(AsWidget(FHandle));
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
      gtk_window_iconify(GTK_WINDOW(FHandle));
      break;
    case TCloseAction::caFree: {
      // Freed once the close has completed, as Release does: the close handler may still be
      // on the stack of the caller.
      SetVisible(false);
      auto life = std::weak_ptr<TWinControl*>(FLife);
      auto* holder = new std::weak_ptr<TWinControl*>(life);
      g_idle_add_full(
          G_PRIORITY_DEFAULT,
          [](gpointer data) -> gboolean {
            auto* weak = static_cast<std::weak_ptr<TWinControl*>*>(data);
            if (auto target = weak->lock()) FreeComponent(*target);
            return G_SOURCE_REMOVE;
          },
          holder, [](gpointer data) { delete static_cast<std::weak_ptr<TWinControl*>*>(data); });
      break;
    }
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
  if (FSource) g_source_remove(FSource);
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
  if (FSource) g_source_remove(FSource);
  FSource = 0;
  if (FEnabled && FInterval > 0) FSource = g_timeout_add(FInterval, reinterpret_cast<GSourceFunc>(Tick), this);
}

int TTimer::Tick(void* self) {
  auto* timer = static_cast<TTimer*>(self);
  const unsigned source = timer->FSource;
  Guarded([&] {
    if (timer->OnTimer) timer->OnTimer(timer);
  });
  // The handler may have stopped or restarted the timer; then this source is already gone.
  return timer->FSource == source ? G_SOURCE_CONTINUE : G_SOURCE_REMOVE;
}

// ---------------------------------------------------------------------------------------------
// Application, loop, message box

TApplication& TApplication::Instance() {
  static TApplication application;
  return application;
}

NativeWindow TApplication::Handle() {
  if (!FHandle) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), ToUtf8(FTitle).c_str());
    FHandle = window;  // never shown: it only owns forms
  }
  return FHandle;
}

bool InitWindowing(int* argc, char*** argv) { return gtk_init_check(argc, argv) != FALSE; }

int RunMessageLoop() {
  auto& queue = Queue();
  queue.Running = true;
  ScheduleDelivery();
  gtk_main();
  queue.Running = false;
  return queue.ExitCode;
}

void ProcessMessages() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

void PostQuitMessage(int exitCode) {
  auto& queue = Queue();
  queue.QuitPending = true;
  queue.ExitCode = exitCode;
  ScheduleDelivery();
}

namespace {
TMessageBoxHandler& MessageBoxHandler() {
  static TMessageBoxHandler handler;
  return handler;
}
}  // namespace

void SetMessageBoxHandler(TMessageBoxHandler handler) { MessageBoxHandler() = std::move(handler); }

int MessageBox(TWinControl* owner, const String& text, const String& caption, unsigned flags) {
  if (MessageBoxHandler()) return MessageBoxHandler()(owner, text, caption, flags);
  GtkWindow* parent = nullptr;
  if (owner) {
    if (TForm* form = owner->ParentForm(); form && form->HandleAllocated()) {
      parent = GTK_WINDOW(form->Handle());
    }
  }
  const GtkMessageType type = (flags & MB_ICONERROR) ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO;
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s",
                                             ToUtf8(text).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), ToUtf8(caption).c_str());
  if (!parent) gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return 1;  // IDOK
}

void ShowException(const std::exception& error) {
  try {
    MessageBox(nullptr, FromUtf8(error.what()), TApplication::Instance().Title(), MB_OK | MB_ICONERROR);
  } catch (...) {
    // Nothing sensible is left to do; the loop goes on.
  }
}

}  // namespace platform
