// New windows a page opens, and links the user opens in a new window. WebKit
// refuses window.open without a user gesture (TSettings turns its automatic
// windows off), as the runtime's popup blocker does; a request made with a
// gesture goes to NewWindowRequested first.
//
// A window the host leaves to the engine is not the host's view: its page has
// neither the page channel nor the host's document scripts. WebKit gives a
// view returned from "create" the opener's content manager, whatever the view
// was built with, so the engine opens such a window on the address instead,
// in a view of its own on the same context: the visitor's cookies and storage
// stay, the opener link does not.
#define G_LOG_DOMAIN "brisvane-engine"
#include "Features.h"

#include "WebView.h"

#include "EventArgs.h"

#include <string>

namespace engine {
void TNewWindows::Connect(GtkWidget* view) {
  engine::Connect<&TNewWindows::OnCreate>(view, "create", this);
  engine::Connect<&TNewWindows::OnLinkPolicy>(view, "decide-policy", this);
}

bool TNewWindows::OfferToHost(const std::string& uri, bool userInitiated) {
  auto args = MakeCom<TCoreNewWindowRequestedEventArgs>(uri, userInitiated);
  View().FNewWindowRequested.Fire(View().Sender(),
                                  static_cast<ICoreWebView2NewWindowRequestedEventArgs*>(args.get()));
  if (View().Closed()) return true;
  if (ICoreWebView2* target = args->NewWindow()) {
    // WebKit can only open a popup in a view it creates itself; a view the
    // host supplies gets the popup's address instead (no opener link).
    target->Navigate(ToUtf16(uri).c_str());
    return true;
  }
  return args->Handled();
}

GtkWidget* TNewWindows::OnCreate(WebKitNavigationAction* action) {
  if (View().Closed()) return nullptr;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string uri = request ? webkit_uri_request_get_uri(request) : "";
  if (!OfferToHost(uri, webkit_navigation_action_is_user_gesture(action)) && !uri.empty())
    OpenEngineWindow(View().Environment(), uri);
  return nullptr;
}

// Ctrl+click, Shift+click and a middle click on a link ask for a new window,
// as in the runtime; the page the user was on stays. Only the user's own
// clicks count: a page's synthetic click opens nothing.
gboolean TNewWindows::OnLinkPolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
  if (View().Closed() || type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  if (webkit_navigation_action_get_navigation_type(action) != WEBKIT_NAVIGATION_TYPE_LINK_CLICKED ||
      !webkit_navigation_action_is_user_gesture(action))
    return FALSE;
  const guint button = webkit_navigation_action_get_mouse_button(action);
  const guint modifiers = webkit_navigation_action_get_modifiers(action);
  const bool newWindow = button == GDK_BUTTON_MIDDLE ||
                         (button == GDK_BUTTON_PRIMARY && (modifiers & (GDK_CONTROL_MASK | GDK_SHIFT_MASK)));
  if (!newWindow) return FALSE;
  WebKitURIRequest* request = webkit_navigation_action_get_request(action);
  const std::string uri = request ? webkit_uri_request_get_uri(request) : "";
  webkit_policy_decision_ignore(decision);
  if (uri.empty()) return TRUE;
  g_debug("link opened in a new window: %s", uri.c_str());
  if (!OfferToHost(uri, true)) OpenEngineWindow(View().Environment(), uri);
  return TRUE;
}

void OpenEngineWindow(const ComPtr<TEnvironment>& environment, const std::string& uri) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  auto webView = MakeCom<TWebView>(environment, window);
  if (FAILED(webView->CreateView(false))) {
    webView->CloseView();
    gtk_widget_destroy(window);
    return;
  }
  // The window holds the view from here on (TEngineWindow).
  webkit_web_view_load_uri(webView->WebKitView(), uri.c_str());
  gtk_widget_show_all(window);
}

// Windows the host did not take: a plain window of their own, as the runtime
// opens when nobody handles the request. The window follows its view.
void TEngineWindow::Connect(GtkWidget* view) {
  if (View().HostsView()) return;
  engine::Connect<&TEngineWindow::OnClose>(view, "close", this);
  engine::Connect<&TEngineWindow::OnTitleChanged>(view, "notify::title", this);
  ConnectHoldingView<&TEngineWindow::OnWindowDestroy>(View().Parent(), "destroy", this);
}

void TEngineWindow::OnClose() { gtk_widget_destroy(View().Parent()); }

void TEngineWindow::OnTitleChanged(GParamSpec*) {
  const char* title = webkit_web_view_get_title(View().WebKitView());
  if (title && GTK_IS_WINDOW(View().Parent())) gtk_window_set_title(GTK_WINDOW(View().Parent()), title);
}

// Closing the window closes the view.
void TEngineWindow::OnWindowDestroy(GtkWidget*) { View().CloseView(); }

}  // namespace engine
