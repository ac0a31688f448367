// The view's own events (ViewEvents.h).
#define G_LOG_DOMAIN "brisvane-engine"
#include "Features.h"

#include "EventArgs.h"
#include "WebView.h"

namespace engine {

// Passing this as the data of each signal is what later lets TWebView::DisconnectSignals find
// these handlers by data. The back-forward list is a GObject of its own, so "changed" is connected
// on it and has to be disconnected from it separately.
void TViewEvents::Connect(GtkWidget* view) {
  engine::Connect<&TViewEvents::OnTitleChanged>(view, "notify::title", this);
  engine::Connect<&TViewEvents::OnZoomChanged>(view, "notify::zoom-level", this);
  engine::Connect<&TViewEvents::OnHistoryChanged>(webkit_web_view_get_back_forward_list(WEBKIT_WEB_VIEW(view)),
                                                  "changed", this);
  engine::Connect<&TViewEvents::OnClose>(view, "close", this);
  engine::Connect<&TViewEvents::OnEnterFullscreen>(view, "enter-fullscreen", this);
  engine::Connect<&TViewEvents::OnLeaveFullscreen>(view, "leave-fullscreen", this);
  engine::Connect<&TViewEvents::OnFocusIn>(view, "focus-in-event", this);
  engine::Connect<&TViewEvents::OnFocusOut>(view, "focus-out-event", this);
  engine::Connect<&TViewEvents::OnContextMenu>(view, "context-menu", this);
  engine::Connect<&TViewEvents::OnHierarchyChanged>(view, "hierarchy-changed", this);
}

void TViewEvents::OnTitleChanged(GParamSpec*) {
  if (View().Closed()) return;
  View().FDocumentTitleChanged.Fire(View().Sender(), static_cast<IUnknown*>(nullptr));
}

// Zoom and focus events have the controller as their sender. Without a controller there is nobody
// to send for, and the change goes unreported.
void TViewEvents::OnZoomChanged(GParamSpec*) {
  if (View().Closed()) return;
  auto controller = View().ControllerRef();
  if (controller) View().FZoomFactorChanged.Fire(controller.get(), static_cast<IUnknown*>(nullptr));
}

void TViewEvents::OnHistoryChanged(WebKitBackForwardListItem*, gpointer) {
  if (View().Closed()) return;
  View().FHistoryChanged.Fire(View().Sender(), static_cast<IUnknown*>(nullptr));
}

void TViewEvents::OnClose() {
  if (View().Closed()) return;
  View().FWindowCloseRequested.Fire(View().Sender(), static_cast<IUnknown*>(nullptr));
}

// A repeated signal for the state already held is dropped: a second enter while the flag is true
// fires nothing. The flag changes before Fire, so a handler asking get_ContainsFullScreenElement
// reads the new state. FALSE lets WebKit go on with its own fullscreen handling.
gboolean TViewEvents::OnFullscreen(bool entering) {
  if (View().Closed() || FContainsFullScreenElement == entering) return FALSE;
  FContainsFullScreenElement = entering;
  View().FContainsFullScreenElementChanged.Fire(View().Sender(), static_cast<IUnknown*>(nullptr));
  return FALSE;
}

gboolean TViewEvents::OnFocusChange(bool gained) {
  if (View().Closed()) return FALSE;
  auto controller = View().ControllerRef();
  if (!controller) return FALSE;
  (gained ? View().FGotFocus : View().FLostFocus).Fire(controller.get(), static_cast<IUnknown*>(nullptr));
  return FALSE;
}

// TRUE tells WebKit not to show its menu, so an open view with default menus switched off gives
// TRUE.
gboolean TViewEvents::OnContextMenu(WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*) {
  return ToBool(!View().Closed() && !View().Settings().DefaultContextMenusEnabled());
}

void TViewEvents::OnHierarchyChanged(GtkWidget*) {
  if (View().Closed() || !View().Widget()) return;
  // For a view outside a window GTK returns the topmost ancestor, which may be no window at all.
  // Passing null in that case ends the old watch.
  GtkWidget* toplevel = gtk_widget_get_toplevel(View().Widget());
  WatchToplevel(gtk_widget_is_toplevel(toplevel) ? toplevel : nullptr);
}

void TViewEvents::WatchToplevel(GtkWidget* toplevel) {
  if (toplevel == FToplevel) return;
  if (FToplevel) {
    g_signal_handlers_disconnect_by_data(FToplevel, this);
    // The weak pointer sets FToplevel to null when the window is finalized. It is registered under
    // the address of FToplevel, so it must be removed before the field takes another window.
    g_object_remove_weak_pointer(G_OBJECT(FToplevel), reinterpret_cast<gpointer*>(&FToplevel));
  }
  FToplevel = toplevel;
  if (FToplevel) {
    g_object_add_weak_pointer(G_OBJECT(FToplevel), reinterpret_cast<gpointer*>(&FToplevel));
    engine::Connect<&TViewEvents::OnToplevelFocus>(FToplevel, "focus", this);
  }
}

// When the page runs out of focusable elements, WebKit hands focus back by
// moving along the window's focus chain while the view still has focus.
gboolean TViewEvents::OnToplevelFocus(GtkDirectionType direction) {
  if (View().Closed() || !gtk_widget_has_focus(View().Widget())) return FALSE;
  if (direction != GTK_DIR_TAB_FORWARD && direction != GTK_DIR_TAB_BACKWARD) return FALSE;
  auto controller = View().ControllerRef();
  if (!controller || View().FMoveFocusRequested.Empty()) return FALSE;
  auto args = MakeCom<TCoreMoveFocusRequestedEventArgs>(direction == GTK_DIR_TAB_FORWARD
                                                        ? COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT
                                                        : COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS);
  View().FMoveFocusRequested.Fire(controller.get(), static_cast<ICoreWebView2MoveFocusRequestedEventArgs*>(args.get()));
  // TRUE stops GTK's own focus move, so focus stays where the host's handler put it; FALSE lets
  // GTK move along the chain.
  return ToBool(args->Handled());
}

}  // namespace engine
