// The windowing layer's native hooks on GTK 3: a GtkFixed per windowed control, a GtkWindow per
// form, idle and timeout sources of the GLib main loop, and GtkMessageDialog.
#include "../Forms.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <memory>

#include "../Backend.h"

namespace platform {

namespace {

constexpr const char* kControlKey = "brisvane-control";
constexpr const char* kCentredKey = "brisvane-centred";
constexpr const char* kFrameFittedKey = "brisvane-frame-fitted";

GtkWidget* AsWidget(NativeWindow window) { return static_cast<GtkWidget*>(window); }

// The control whose native window holds `widget`, if any.
TWinControl* ControlOf(GtkWidget* widget) {
  for (GtkWidget* w = widget; w; w = gtk_widget_get_parent(w)) {
    if (auto* control = static_cast<TWinControl*>(g_object_get_data(G_OBJECT(w), kControlKey))) {
      return control;
    }
  }
  return nullptr;
}

// A form's client area: a GtkFixed whose children's sizes do not become the window's minimum,
// so the user can make the window smaller than the controls it holds; the form re-aligns them.
// (A GtkLayout would do that too, but WebKit draws its view offset inside one.)
struct ClientArea {
  GtkFixed parent;
  TForm* Form;  // whose controls are laid out for the client's new size; none once it is gone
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
  if (self->Form) TWinControlImpl::ClientResized(self->Form);
  GTK_WIDGET_CLASS(client_area_parent_class)->size_allocate(widget, allocation);
}

void client_area_class_init(ClientAreaClass* klass) {
  GtkWidgetClass* widget = GTK_WIDGET_CLASS(klass);
  widget->get_preferred_width = ClientAreaPreferredSize;
  widget->get_preferred_height = ClientAreaPreferredSize;
  widget->size_allocate = ClientAreaAllocate;
}

void client_area_init(ClientArea* self) { self->Form = nullptr; }

// ---------------------------------------------------------------------------------------------
// Signal handlers: each reports to the layer's policy.

void OnDestroy(GtkWidget* widget, gpointer control) {
  TWinControlImpl::WindowDestroyed(static_cast<TWinControl*>(control), widget);
}

gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer form) {
  TWinControlImpl::CloseRequested(static_cast<TForm*>(form));
  return TRUE;  // the form decides what closing means
}

void OnSetFocus(GtkWindow*, GtkWidget* widget, gpointer form) {
  TWinControlImpl::FocusMovedTo(static_cast<TForm*>(form), widget ? ControlOf(widget) : nullptr);
}

gboolean OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer form) {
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
  if (command) TWinControlImpl::WindowStateChanged(static_cast<TForm*>(form), command);
  return FALSE;
}

// The form's size and position are those of its frame, as on Windows; GTK sizes the client
// area. Once the window manager has framed the window, shrink the client by the frame and
// place the frame itself.
gboolean OnMap(GtkWidget* widget, GdkEvent*, gpointer data) {
  if (g_object_get_data(G_OBJECT(widget), kFrameFittedKey)) return FALSE;
  g_object_set_data(G_OBJECT(widget), kFrameFittedKey, GINT_TO_POINTER(1));
  Guarded([&] {
    const auto* form = static_cast<TForm*>(data);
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
    if (g_object_get_data(G_OBJECT(widget), kCentredKey)) {
      GdkRectangle area{0, 0, 0, 0};
      GdkMonitor* monitor = gdk_display_get_monitor_at_window(gdk_window_get_display(window), window);
      if (monitor) gdk_monitor_get_geometry(monitor, &area);
      gtk_window_move(GTK_WINDOW(widget), area.x + (area.width - form->Width()) / 2,
                      area.y + (area.height - form->Height()) / 2);
    }
  });
  return FALSE;
}

// The user or the window manager moved or sized the window. Reported from the first fit of the
// frame on (OnMap): before, the form's bounds are those it asked for, which that fit needs.
gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure*, gpointer form) {
  if (!g_object_get_data(G_OBJECT(widget), kFrameFittedKey)) return FALSE;
  GdkRectangle frame;
  gdk_window_get_frame_extents(gtk_widget_get_window(widget), &frame);
  TWinControlImpl::FormMoved(static_cast<TForm*>(form),
                             TRect{frame.x, frame.y, frame.x + frame.width, frame.y + frame.height});
  return FALSE;
}

// The deferred first show of a form; nothing when the form is gone or hidden meanwhile.
gboolean ShowFromLoop(gpointer life) {
  Guarded([&] {
    const auto target = static_cast<std::weak_ptr<TWinControl*>*>(life)->lock();
    TWinControl* form = target ? *target : nullptr;
    if (form && form->Visible() && form->HandleAllocated()) {
      gtk_widget_show(AsWidget(form->Handle()));
      gtk_window_present(GTK_WINDOW(form->Handle()));
    }
  });
  return G_SOURCE_REMOVE;
}

gboolean OnDeliver(gpointer) {
  TWinControlImpl::DeliverPosted();
  return G_SOURCE_REMOVE;
}

gboolean OnTimer(gpointer timer) {
  TWinControlImpl::TimerTick(static_cast<TTimer*>(timer));
  // The handler may have stopped, restarted or freed the timer; then this source is gone already.
  return g_source_is_destroyed(g_main_current_source()) ? G_SOURCE_REMOVE : G_SOURCE_CONTINUE;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Native hooks

NativeWindow native::CreateControlWindow(TWinControl* control, NativeWindow container, const TRect& bounds,
                                         bool visible) {
  GtkWidget* fixed = gtk_fixed_new();
  gtk_widget_set_can_focus(fixed, TRUE);
  g_object_set_data(G_OBJECT(fixed), kControlKey, control);
  g_signal_connect(fixed, "destroy", G_CALLBACK(OnDestroy), control);
  gtk_widget_set_size_request(fixed, bounds.Width(), bounds.Height());
  gtk_fixed_put(GTK_FIXED(container), fixed, bounds.Left, bounds.Top);
  gtk_widget_set_visible(fixed, visible);
  return fixed;
}

TFormWindow native::CreateFormWindow(TForm* form, const TCreateParams& params, const String& caption,
                                     TPosition position, TRect& bounds) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  g_object_set_data(G_OBJECT(window), kControlKey, form);
  gtk_window_set_title(GTK_WINDOW(window), ToUtf8(caption).c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), std::max(bounds.Width(), 1), std::max(bounds.Height(), 1));
  if (position == TPosition::poScreenCenter) {
    gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
    g_object_set_data(G_OBJECT(window), kCentredKey, GINT_TO_POINTER(1));
  }

  // An owned window or a tool window gets no taskbar entry of its own, as on Windows.
  const bool toolWindow = (params.ExStyle & WS_EX_TOOLWINDOW) != 0;
  const bool appWindow = (params.ExStyle & WS_EX_APPWINDOW) != 0;
  if (params.WndParent) gtk_window_set_transient_for(GTK_WINDOW(window), GTK_WINDOW(params.WndParent));
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), toolWindow || (params.WndParent && !appWindow));
  gtk_window_set_type_hint(GTK_WINDOW(window),
                           toolWindow ? GDK_WINDOW_TYPE_HINT_UTILITY : GDK_WINDOW_TYPE_HINT_NORMAL);

  GtkWidget* client = GTK_WIDGET(g_object_new(client_area_get_type(), nullptr));
  gtk_container_add(GTK_CONTAINER(window), client);
  gtk_widget_show(client);

  g_signal_connect(window, "destroy", G_CALLBACK(OnDestroy), form);
  g_signal_connect(window, "delete-event", G_CALLBACK(OnDelete), form);
  g_signal_connect_after(window, "set-focus", G_CALLBACK(OnSetFocus), form);
  g_signal_connect(window, "window-state-event", G_CALLBACK(OnWindowState), form);
  g_signal_connect(window, "map-event", G_CALLBACK(OnMap), form);
  g_signal_connect(window, "configure-event", G_CALLBACK(OnConfigure), form);
  reinterpret_cast<ClientArea*>(client)->Form = form;
  return TFormWindow{window, client};
}

void native::DestroyWindow(NativeWindow window) {
  GtkWidget* widget = AsWidget(window);
  gpointer control = g_object_get_data(G_OBJECT(widget), kControlKey);
  if (GTK_IS_WINDOW(widget)) {
    if (GtkWidget* client = gtk_bin_get_child(GTK_BIN(widget))) reinterpret_cast<ClientArea*>(client)->Form = nullptr;
  }
  if (control) g_signal_handlers_disconnect_by_data(widget, control);
  g_object_set_data(G_OBJECT(widget), kControlKey, nullptr);
  gtk_widget_destroy(widget);  // takes the children's windows with it, as on Windows
}

void native::PlaceWindow(NativeWindow window, const TRect& bounds) {
  // A form's frame is the window manager's to place once it is shown.
  GtkWidget* widget = AsWidget(window);
  if (GTK_IS_WINDOW(widget)) return;
  gtk_widget_set_size_request(widget, bounds.Width(), bounds.Height());
  if (GtkWidget* container = gtk_widget_get_parent(widget)) {
    gtk_fixed_move(GTK_FIXED(container), widget, bounds.Left, bounds.Top);
  }
}

void native::SetWindowVisible(NativeWindow window, bool visible) { gtk_widget_set_visible(AsWidget(window), visible); }

void native::ShowForm(TForm* form, NativeWindow window) {
  GtkWidget* widget = AsWidget(window);
  if (gtk_widget_get_realized(widget)) {
    gtk_widget_show(widget);
    gtk_window_present(GTK_WINDOW(widget));
    return;
  }
  // Realizing and mapping a new window waits on the X server many times over. Doing it from the
  // loop, right after the work already queued at default priority (such as the web engine's
  // creation chain), keeps it from holding that work and the first page load back.
  g_idle_add_full(G_PRIORITY_DEFAULT + 1, ShowFromLoop, new std::weak_ptr<TWinControl*>(form->WeakSelf()),
                  [](gpointer life) { delete static_cast<std::weak_ptr<TWinControl*>*>(life); });
}

void native::SetCaption(NativeWindow window, const String& caption) {
  gtk_window_set_title(GTK_WINDOW(window), ToUtf8(caption).c_str());
}

bool native::ClientSize(NativeWindow, NativeWindow client, int& width, int& height) {
  if (!client || !gtk_widget_get_realized(AsWidget(client))) return false;
  GtkAllocation allocation;
  gtk_widget_get_allocation(AsWidget(client), &allocation);
  width = allocation.width;
  height = allocation.height;
  return true;
}

void native::FrameChanged(NativeWindow window) { gtk_widget_queue_resize(AsWidget(window)); }

void native::Minimize(NativeWindow window) { gtk_window_iconify(GTK_WINDOW(window)); }

void native::SetFocus(NativeWindow window) { gtk_widget_grab_focus(AsWidget(window)); }

NativeWindow native::CreateApplicationWindow(const String& title) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), ToUtf8(title).c_str());
  return window;
}

bool native::RequestDelivery() {
  g_idle_add_full(G_PRIORITY_DEFAULT, OnDeliver, nullptr, nullptr);
  return true;
}

void native::RunLoop() { gtk_main(); }

void native::QuitLoop(int) {
  if (gtk_main_level() > 0) gtk_main_quit();
}

unsigned native::StartTimer(TTimer* timer, unsigned milliseconds) { return g_timeout_add(milliseconds, OnTimer, timer); }

void native::StopTimer(unsigned id) { g_source_remove(id); }

int native::ShowMessageBox(NativeWindow owner, const String& text, const String& caption, unsigned flags) {
  GtkWindow* parent = owner ? GTK_WINDOW(owner) : nullptr;
  const GtkMessageType type = (flags & MB_ICONERROR) ? GTK_MESSAGE_ERROR : GTK_MESSAGE_INFO;
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, type, GTK_BUTTONS_OK, "%s",
                                             ToUtf8(text).c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), ToUtf8(caption).c_str());
  if (!parent) gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  gtk_dialog_run(GTK_DIALOG(dialog));
  gtk_widget_destroy(dialog);
  return 1;  // IDOK
}

// ---------------------------------------------------------------------------------------------
// Starting and pumping

bool InitWindowing(int* argc, char*** argv) { return gtk_init_check(argc, argv) != FALSE; }

void ProcessMessages() {
  while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

}  // namespace platform
