// Ctrl+P opens GTK's print dialog for the page, as window.print() does, over
// the window that holds the view (Keys.cpp posts it here, so the key's
// handler has returned before the dialog runs its own loop).
#define G_LOG_DOMAIN "brisvane-engine"
#include "WebView.h"

namespace engine {

void TWebView::RunPrintDialog() {
  // The dialog is modal; a second request while it is up would stack another.
  static bool printing = false;
  if (FClosed || printing) return;
  ComPtr<TWebView> keep(this);
  TGObjectPtr<WebKitPrintOperation> operation =
      TGObjectPtr<WebKitPrintOperation>::Adopt(webkit_print_operation_new(WEBKIT_WEB_VIEW(FView.get())));
  GtkWidget* toplevel = gtk_widget_get_toplevel(FView.get());
  GtkWindow* parent = gtk_widget_is_toplevel(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
  printing = true;
  webkit_print_operation_run_dialog(operation.get(), parent);
  printing = false;
}

}  // namespace engine
