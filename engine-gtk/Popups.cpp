// New windows a page opens. WebKit refuses window.open without a user gesture
// (TSettings turns its automatic windows off), as the runtime's popup blocker
// does; a request made with a gesture goes to NewWindowRequested first.
#define G_LOG_DOMAIN "brisvane-engine"
#include "WebView.h"

#include "EventArgs.h"

#include <string>

namespace engine {
namespace {

// Popup windows the host did not take: a plain window of their own, as the
// runtime opens when nobody handles the request.
void OnPopupReadyToShow(WebKitWebView* popup, gpointer) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(popup));
  if (gtk_widget_is_toplevel(window)) gtk_widget_show_all(window);
}

void OnPopupClose(WebKitWebView* popup, gpointer) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(popup));
  if (gtk_widget_is_toplevel(window)) gtk_widget_destroy(window);
}

void OnPopupTitle(WebKitWebView* popup, GParamSpec*, gpointer) {
  GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(popup));
  const char* title = webkit_web_view_get_title(popup);
  if (gtk_widget_is_toplevel(window) && title) gtk_window_set_title(GTK_WINDOW(window), title);
}

}  // namespace

GtkWidget* TWebView::OnCreate(WebKitNavigationAction* action) {
  if (FClosed) return nullptr;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string uri = request ? webkit_uri_request_get_uri(request) : "";
  auto args = MakeCom<TNewWindowRequestedEventArgs>(uri, webkit_navigation_action_is_user_gesture(action));
  FNewWindowRequested.Fire(static_cast<ICoreWebView2*>(this),
                           static_cast<ICoreWebView2NewWindowRequestedEventArgs*>(args.get()));
  if (FClosed) return nullptr;
  if (ICoreWebView2* target = args->NewWindow()) {
    // WebKit can only open a popup in a view it creates itself; a view the
    // host supplies gets the popup's address instead (no opener link).
    target->Navigate(ToUtf16(uri).c_str());
    return nullptr;
  }
  if (args->Handled()) return nullptr;
  // The related view shares this view's settings, so the popup cannot open
  // windows without a gesture either.
  GtkWidget* popup = webkit_web_view_new_with_related_view(WEBKIT_WEB_VIEW(FView.get()));
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  gtk_container_add(GTK_CONTAINER(window), popup);
  g_signal_connect(popup, "ready-to-show", G_CALLBACK(OnPopupReadyToShow), nullptr);
  g_signal_connect(popup, "close", G_CALLBACK(OnPopupClose), nullptr);
  g_signal_connect(popup, "notify::title", G_CALLBACK(OnPopupTitle), nullptr);
  return popup;
}

}  // namespace engine
