// Implements the WebView2 controller and view calls on top of a WebKitGTK widget. Initialize
// checks the parent and CreateView builds the widget, its content manager and its settings, then
// lets the features connect their signals before the widget is placed. CloseView undoes this in a
// fixed order and empties the event lists; from then on FView is null, and guarded methods return
// kClosed before touching it. ExecuteScript and CapturePreview hand WebKit a heap record that
// holds references to the view and the host's objects, and the completion callback takes that
// record back and reports the result.
#define G_LOG_DOMAIN "brisvane-engine"
#include "WebView.h"

#include "EventArgs.h"
#include "Zoom.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <string>
#include <utility>

namespace engine {
namespace {

// What WEBVIEW_GUARD returns once CloseView has begun.
constexpr HRESULT kClosed = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
constexpr DWORD kErrorInvalidWindowHandle = 1400;

// Host text as a JavaScript string literal; safe inside any script.
std::string JsStringLiteral(const std::string& utf8) {
  // The text is copied byte by byte, so UTF-8 sequences pass through unchanged apart from the two
  // separators handled below. For example, the three characters a"b become "a\"b" with the outer
  // quotes included.
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative: they would count as control
    // characters below and never equal 0xE2.
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      // With < escaped, text such as </script> or <!-- cannot be read as markup if the literal
      // lands in an inline script.
      case '<': text::AppendUnicodeEscape(out, c); break;
      default:
        if (c < 0x20) {
          // Control characters may not stand raw in a JSON text, and this covers those without a
          // short form above, such as a tab (0x09). The branch after it looks for the bytes E2 80
          // A8 and E2 80 A9, which are U+2028 and U+2029; older JavaScript treats both as line
          // ends that break a string literal. The length test keeps a cut-off sequence from being
          // read past the end.
          text::AppendUnicodeEscape(out, c);
        } else if (c == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
                   (static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ||
                    static_cast<unsigned char>(utf8[i + 2]) == 0xA9)) {
          text::AppendUnicodeEscape(out, static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? 0x2028 : 0x2029);
          // Skips two bytes of the sequence; the loop's own increment skips the third.
          i += 2;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
  return out;
}

// Travels through WebKit as the callback's data pointer. The View reference keeps the view alive
// until the script has finished, even if the host lets go of it meanwhile. Handler is not null
// here, because ExecuteScript takes another path when there is none.
struct TScriptCall {
  ComPtr<TWebView> View;
  ComPtr<ICoreWebView2ExecuteScriptCompletedHandler> Handler;
};

void OnScriptEvaluated(GObject* source, GAsyncResult* result, gpointer data) {
  // Takes back what ExecuteScript released, so the record is freed on every way out, an exception
  // included.
  std::unique_ptr<TScriptCall> call(static_cast<TScriptCall*>(data));
  // The caller is GLib's C code, which an exception must not unwind through, so whatever the
  // host's handler throws ends here.
  try {
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    HRESULT hr = S_OK;
    std::string json = "null";
    if (value) {
      // The conversion gives null for a value JSON cannot express, such as undefined. The text
      // then stays "null" and the call still counts as a success.
      std::unique_ptr<char, TGFree> text(jsc_value_to_json(value, 0));
      if (text) json = text.get();
      g_object_unref(value);
    } else {
      // CloseView cancels the view's cancellable, and a script caught by that reports E_ABORT.
      // Other failures, such as an exception thrown by the script, report E_FAIL. Both pass "null"
      // as the result text.
      hr = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ? E_ABORT : E_FAIL;
    }
    if (error) g_error_free(error);
    call->Handler->Invoke(hr, ToUtf16(json).c_str());
  } catch (...) {
    g_warning("the completion of ExecuteScript threw; the engine goes on");
  }
}

// Keeps the view, the target stream and the optional handler alive while WebKit draws the
// snapshot.
struct TCaptureCall {
  ComPtr<TWebView> View;
  ComPtr<IStream> Stream;
  ComPtr<ICoreWebView2CapturePreviewCompletedHandler> Handler;
  COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT Format;
};

// Cairo delivers the PNG in pieces and cannot resend the rest of one, so a short write is an
// error: 4096 bytes offered and 4000 written ends the image with a write error.
cairo_status_t WriteToStream(void* closure, const unsigned char* data, unsigned int length) {
  auto* stream = static_cast<IStream*>(closure);
  ULONG written = 0;
  const HRESULT hr = stream->Write(data, length, &written);
  return SUCCEEDED(hr) && written == length ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// Encodes the finished snapshot into the host's stream and then reports one result. PNG goes out
// piece by piece through WriteToStream, while JPEG is first built whole in memory by gdk-pixbuf
// and written in one call. Cancellation and other failures are told apart as in OnScriptEvaluated.
void OnSnapshotReady(GObject* source, GAsyncResult* result, gpointer data) {
  std::unique_ptr<TCaptureCall> call(static_cast<TCaptureCall*>(data));
  try {
    GError* error = nullptr;
    cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, &error);
    HRESULT hr = S_OK;
    if (!surface) {
      hr = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) ? E_ABORT : E_FAIL;
    } else if (call->Format == COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_PNG) {
      if (cairo_surface_write_to_png_stream(surface, WriteToStream, call->Stream.get()) != CAIRO_STATUS_SUCCESS)
        hr = E_FAIL;
    } else {
      // The JPEG path starts as failed and becomes S_OK only after the last step, so a missing
      // pixbuf, a failed encoding or a short write needs no branch of its own.
      hr = E_FAIL;
      GdkPixbuf* pixbuf = gdk_pixbuf_get_from_surface(surface, 0, 0, cairo_image_surface_get_width(surface),
                                                      cairo_image_surface_get_height(surface));
      gchar* buffer = nullptr;
      gsize size = 0;
      // The last null ends the list of encoder options; the one before it declines error details.
      // The size limit keeps the cast to ULONG below from cutting off a length beyond 32 bits.
      if (pixbuf && gdk_pixbuf_save_to_buffer(pixbuf, &buffer, &size, "jpeg", nullptr, nullptr) &&
          size <= G_MAXUINT32) {
        ULONG written = 0;
        if (SUCCEEDED(call->Stream->Write(buffer, static_cast<ULONG>(size), &written)) && written == size)
          hr = S_OK;
      }
      // The buffer is still null if encoding failed or was not tried, which g_free accepts.
      g_free(buffer);
      if (pixbuf) g_object_unref(pixbuf);
    }
    if (surface) cairo_surface_destroy(surface);
    if (error) g_error_free(error);
    // The handler is optional for a capture: without one the image is still written, but the host
    // is not told the outcome.
    if (call->Handler) call->Handler->Invoke(hr);
  } catch (...) {
    g_warning("the completion of CapturePreview threw; the engine goes on");
  }
}

}  // namespace

// ---------------------------------------------------------------------------

TWebView::TWebView(ComPtr<TEnvironment> environment, GtkWidget* parent)
    : FEnvironment(std::move(environment)), FParent(TGObjectPtr<GtkWidget>::Share(parent)) {}

TWebView::~TWebView() { CloseView(); }

// The parent has to be a GtkFixed because the bounds are placed as coordinates inside it. A null
// parent, another kind of widget or one already being destroyed gives the invalid window handle
// error, and no view is created.
HRESULT TWebView::Initialize() {
  GtkWidget* parent = FParent.get();
  if (!parent || !GTK_IS_FIXED(parent) || gtk_widget_in_destruction(parent))
    return HRESULT_FROM_WIN32(kErrorInvalidWindowHandle);
  return CreateView(true);
}

// Builds the widget and everything tied to it. FParent must hold a live container. One that is not
// a GtkFixed is accepted here and simply has the view added to it, though Initialize refuses such
// parents before it gets this far.
HRESULT TWebView::CreateView(bool hostsView) {
  GtkWidget* parent = FParent.get();
  FHostsView = hostsView;
  // The content manager and the web context can only be set while the view is being constructed,
  // so the manager has to exist first.
  FContent = TGObjectPtr<WebKitUserContentManager>::Adopt(webkit_user_content_manager_new());
  GtkWidget* view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", FEnvironment->Context(),
                                            "user-content-manager", FContent.get(), nullptr));
  // A new widget starts with a floating reference. Sinking it gives FView a reference of its own,
  // apart from the container's, so the view survives being taken out of a parent.
  FView = TGObjectPtr<GtkWidget>::Adopt(GTK_WIDGET(g_object_ref_sink(view)));
  // Composited drawing without a GPU keeps the view's first size: once the window shrinks, the
  // page is drawn offset. Software drawing follows every resize.
  webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                   WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  FSettings = MakeCom<TSettings>(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)));
  // One cancellable serves the script and snapshot calls that have a completion, so a single
  // cancel in CloseView ends them together.
  FCancellable = TGObjectPtr<GCancellable>::Adopt(g_cancellable_new());

  // Connecting comes before placing: adding the view to its parent emits "hierarchy-changed", and
  // FViewEvents needs that signal to find the window it watches for focus moves.
  for (TFeature* feature : Features()) feature->Connect(view);

  // MoveFocusInto relies on this, since GTK gives the focus only to a widget that can take it.
  gtk_widget_set_can_focus(view, TRUE);
  if (GTK_IS_FIXED(parent))
    gtk_fixed_put(GTK_FIXED(parent), view, 0, 0);
  else
    gtk_container_add(GTK_CONTAINER(parent), view);
  gtk_widget_show(view);
  FViewEvents.ViewPlaced();
  return S_OK;
}

// The one order in which the features connect their signals, and so the order in which they
// see a signal that several of them take: a browser key or a link opened in a new window is
// taken before the navigation glue would count it as a navigation; a page's permission
// requests are refused when its document goes (a commit, a dead process) before the
// navigation glue reports the new document and recovery shows its page.
std::array<TFeature*, 10> TWebView::Features() {
  // DisconnectSignals and CloseView walk the same list, so a feature left out here would miss not
  // only Connect but also its disconnection and its Close. The array size has to grow with the
  // list.
  return {&FBrowserKeys, &FNewWindows, &FPermissions, &FNavigation, &FRecovery,
          &FPageChannel, &FDownloads,  &FDialogs,     &FViewEvents, &FEngineWindow};
}

// Handlers are found by their data pointer, so this works for signals that a feature connected
// with itself as the data. The view, its back-forward list, the content manager and the web
// context are separate objects, and each has to be searched. The context belongs to the
// environment and can outlive this view, so a handler left there would call into a dead feature.
void TWebView::DisconnectSignals() {
  for (TFeature* feature : Features()) {
    if (FView) {
      g_signal_handlers_disconnect_by_data(FView.get(), feature);
      g_signal_handlers_disconnect_by_data(webkit_web_view_get_back_forward_list(WebKitView()), feature);
    }
    if (FContent) g_signal_handlers_disconnect_by_data(FContent.get(), feature);
    if (FEnvironment) g_signal_handlers_disconnect_by_data(FEnvironment->Context(), feature);
  }
}

// Tears the view down once; a second call returns S_OK and does nothing. Pending calls are
// cancelled first, then signals are cut, then the features close, and the widget goes only after
// that. The host's event handlers are released last.
HRESULT TWebView::CloseView() {
  if (FClosed) return S_OK;
  // Set before any teardown step, so a host call or signal that arrives in the middle finds the
  // view closed.
  FClosed = true;
  // When the host closes the view, the steps below may release references to it; this one holds
  // the object until the function returns.
  ComPtr<TWebView> keep(this);
  if (FCancellable) g_cancellable_cancel(FCancellable.get());
  DisconnectSignals();
  // With the signals already cut, destroying the widget later cannot call a feature that has
  // closed.
  for (TFeature* feature : Features()) feature->Close();
  if (FContent) {
    for (auto& entry : FScripts) {
      // The manager and FScripts each hold a reference to the script. The first call drops the
      // manager's, the second ours.
      webkit_user_content_manager_remove_script(FContent.get(), entry.second);
      webkit_user_script_unref(entry.second);
    }
  }
  FScripts.clear();
  // Destroying takes the widget out of its parent and makes GTK let go of it. Our reference keeps
  // the pointer valid during the call, and the reset then gives it up.
  if (FView) gtk_widget_destroy(FView.get());
  FView.reset();
  FParent.reset();
  // Handlers hold the host's objects, which hold us: let go of them all.
  FZoomFactorChanged.Clear();
  FMoveFocusRequested.Clear();
  FGotFocus.Clear();
  FLostFocus.Clear();
  FAcceleratorKeyPressed.Clear();
  FNavigationStarting.Clear();
  FContentLoading.Clear();
  FSourceChanged.Clear();
  FHistoryChanged.Clear();
  FNavigationCompleted.Clear();
  FFrameNavigationStarting.Clear();
  FFrameNavigationCompleted.Clear();
  FScriptDialogOpening.Clear();
  FPermissionRequested.Clear();
  FProcessFailed.Clear();
  FWebMessageReceived.Clear();
  FNewWindowRequested.Clear();
  FDocumentTitleChanged.Clear();
  FContainsFullScreenElementChanged.Clear();
  FWebResourceRequested.Clear();
  FWindowCloseRequested.Clear();
  FWebResourceResponseReceived.Clear();
  FDOMContentLoaded.Clear();
  FFrameCreated.Clear();
  FDownloadStarting.Clear();
  return S_OK;
}

// Returns from the calling method, so it fits only functions that return HRESULT. It must come
// before any use of FView, which is null after CloseView. Methods test their output pointer first,
// so a null pointer gives E_POINTER even on a closed view.
#define WEBVIEW_GUARD \
  if (FClosed) return kClosed

// --- controller side -------------------------------------------------------

HRESULT TWebView::GetIsVisible(BOOL* visible) {
  if (!visible) return E_POINTER;
  WEBVIEW_GUARD;
  *visible = ToBool(FVisible);
  return S_OK;
}

HRESULT TWebView::SetIsVisible(BOOL visible) {
  WEBVIEW_GUARD;
  // Any nonzero BOOL counts as visible. GetIsVisible later reports this stored wish, not whether
  // the window can really be seen.
  FVisible = visible != FALSE;
  gtk_widget_set_visible(FView.get(), FVisible);
  return S_OK;
}

HRESULT TWebView::GetBounds(RECT* bounds) {
  if (!bounds) return E_POINTER;
  WEBVIEW_GUARD;
  *bounds = FBounds;
  return S_OK;
}

// Keeps the rectangle as given, so GetBounds returns it unchanged, and derives position and size
// from it. Left 10, top 20, right 210, bottom 120 places the view at 10,20 with a size of 200 by
// 100. A reversed rectangle, such as left 10 and right 5, gives a width of 0 and not a negative
// one.
HRESULT TWebView::SetBounds(RECT bounds) {
  WEBVIEW_GUARD;
  FBounds = bounds;
  const int width = bounds.right > bounds.left ? bounds.right - bounds.left : 0;
  const int height = bounds.bottom > bounds.top ? bounds.bottom - bounds.top : 0;
  GtkWidget* parent = gtk_widget_get_parent(FView.get());
  // Only a GtkFixed can place a child by coordinates; in any other container the position is
  // ignored and just the size request applies.
  if (parent && GTK_IS_FIXED(parent)) gtk_fixed_move(GTK_FIXED(parent), FView.get(), bounds.left, bounds.top);
  gtk_widget_set_size_request(FView.get(), width, height);
  return S_OK;
}

HRESULT TWebView::GetZoomFactor(double* zoom) {
  if (!zoom) return E_POINTER;
  WEBVIEW_GUARD;
  *zoom = webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(FView.get()));
  return S_OK;
}

HRESULT TWebView::SetZoomFactor(double zoom) {
  WEBVIEW_GUARD;
  // An invalid factor is refused, while a valid one may still be clamped, so GetZoomFactor can
  // return a different number from the one set here. A change comes back through
  // "notify::zoom-level", from which FViewEvents raises the zoom event.
  if (!IsValidZoomFactor(zoom)) return E_INVALIDARG;
  webkit_web_view_set_zoom_level(WEBKIT_WEB_VIEW(FView.get()), ClampZoomFactor(zoom));
  return S_OK;
}

HRESULT TWebView::MoveFocusInto(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  WEBVIEW_GUARD;
  // The comparison relies on the accepted reasons being consecutive enum values. The reason is
  // only checked: each accepted one leads to the same focus grab.
  if (reason < COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC || reason > COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS)
    return E_INVALIDARG;
  gtk_widget_grab_focus(FView.get());
  return S_OK;
}

HRESULT TWebView::GetParentWindow(HWND* parent) {
  if (!parent) return E_POINTER;
  WEBVIEW_GUARD;
  *parent = reinterpret_cast<HWND>(gtk_widget_get_parent(FView.get()));
  return S_OK;
}

// Moves the view into another GtkFixed. The window handle is really a GtkWidget pointer, as in
// GetParentWindow. Naming the current parent again changes nothing and returns S_OK.
HRESULT TWebView::SetParentWindow(HWND parentWindow) {
  WEBVIEW_GUARD;
  auto* parent = reinterpret_cast<GtkWidget*>(parentWindow);
  if (!parent || !GTK_IS_FIXED(parent)) return E_INVALIDARG;
  GtkWidget* view = FView.get();
  GtkWidget* old = gtk_widget_get_parent(view);
  if (old == parent) return S_OK;
  // The view holds its own reference (FView), so it survives the move.
  if (old) gtk_container_remove(GTK_CONTAINER(old), view);
  // A widget can have only one parent, so this must follow the removal above. The position comes
  // from the stored bounds, while the size request stays with the widget. The move also emits
  // "hierarchy-changed", which makes FViewEvents watch the new window.
  gtk_fixed_put(GTK_FIXED(parent), view, FBounds.left, FBounds.top);
  FParent = TGObjectPtr<GtkWidget>::Share(parent);
  return S_OK;
}

// --- ICoreWebView2 ---------------------------------------------------------

HRESULT TWebView::get_Settings(ICoreWebView2Settings** settings) {
  if (!settings) return E_POINTER;
  *settings = nullptr;
  // The output is already null at this point, so a caller that ignores the error on a closed view
  // does not read a stray pointer.
  WEBVIEW_GUARD;
  return ComPtr<ICoreWebView2Settings>(FSettings).copy_to(settings);
}

HRESULT TWebView::get_Source(LPWSTR* uri) {
  if (!uri) return E_POINTER;
  *uri = nullptr;
  WEBVIEW_GUARD;
  // The address comes from the navigation state and not from WebKit directly.
  return ReturnString(FNavigation.State().Source(), uri);
}

HRESULT TWebView::Navigate(LPCWSTR uri) {
  WEBVIEW_GUARD;
  if (!uri) return E_INVALIDARG;
  ENGINE_TRY
  const std::string target = ToUtf8(uri);
  // Escapes are checked as escapes, not decoded: %FF or %00 decode to no
  // UTF-8 text, yet the URL is valid and the server gets it unchanged.
  if (!g_uri_is_valid(target.c_str(), static_cast<GUriFlags>(G_URI_FLAGS_PARSE_RELAXED | G_URI_FLAGS_ENCODED),
                      nullptr))
    return E_INVALIDARG;
  // The navigation state has to know that the host started this before the load can produce its
  // first signal. NavigateToString, GoBack and GoForward keep the same order.
  FNavigation.State().HostNavigates();
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(FView.get()), target.c_str());
  return S_OK;
  ENGINE_CATCH_HR
}

HRESULT TWebView::NavigateToString(LPCWSTR htmlContent) {
  WEBVIEW_GUARD;
  if (!htmlContent) return E_INVALIDARG;
  ENGINE_TRY
  FNavigation.State().HostNavigates();
  // With about:blank as the base address, relative links in the given text have no site to resolve
  // against.
  webkit_web_view_load_html(WEBKIT_WEB_VIEW(FView.get()), ToUtf8(htmlContent).c_str(), "about:blank");
  return S_OK;
  ENGINE_CATCH_HR
}

HRESULT TWebView::add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* h, EventRegistrationToken* t) {
  return FNavigationStarting.Add(h, t);
}
// Adding and removing handlers skips the closed check and goes straight to the event's list. A
// host that removes a token after the close therefore gets the list's answer and not kClosed.
HRESULT TWebView::remove_NavigationStarting(EventRegistrationToken t) { return FNavigationStarting.Remove(t); }
HRESULT TWebView::add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* h, EventRegistrationToken* t) {
  return FContentLoading.Add(h, t);
}
HRESULT TWebView::remove_ContentLoading(EventRegistrationToken t) { return FContentLoading.Remove(t); }
HRESULT TWebView::add_SourceChanged(ICoreWebView2SourceChangedEventHandler* h, EventRegistrationToken* t) {
  return FSourceChanged.Add(h, t);
}
HRESULT TWebView::remove_SourceChanged(EventRegistrationToken t) { return FSourceChanged.Remove(t); }
HRESULT TWebView::add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* h, EventRegistrationToken* t) {
  return FHistoryChanged.Add(h, t);
}
HRESULT TWebView::remove_HistoryChanged(EventRegistrationToken t) { return FHistoryChanged.Remove(t); }
HRESULT TWebView::add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h,
                                          EventRegistrationToken* t) {
  return FNavigationCompleted.Add(h, t);
}
HRESULT TWebView::remove_NavigationCompleted(EventRegistrationToken t) { return FNavigationCompleted.Remove(t); }
HRESULT TWebView::add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* h,
                                              EventRegistrationToken* t) {
  // Frame events use the same handler interfaces as the main navigation events but have lists of
  // their own, so a token must go back to the remove method of the same event.
  return FFrameNavigationStarting.Add(h, t);
}
HRESULT TWebView::remove_FrameNavigationStarting(EventRegistrationToken t) {
  return FFrameNavigationStarting.Remove(t);
}
HRESULT TWebView::add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* h,
                                               EventRegistrationToken* t) {
  return FFrameNavigationCompleted.Add(h, t);
}
HRESULT TWebView::remove_FrameNavigationCompleted(EventRegistrationToken t) {
  return FFrameNavigationCompleted.Remove(t);
}
HRESULT TWebView::add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* h,
                                          EventRegistrationToken* t) {
  return FScriptDialogOpening.Add(h, t);
}
HRESULT TWebView::remove_ScriptDialogOpening(EventRegistrationToken t) { return FScriptDialogOpening.Remove(t); }
HRESULT TWebView::add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* h,
                                          EventRegistrationToken* t) {
  return FPermissionRequested.Add(h, t);
}
HRESULT TWebView::remove_PermissionRequested(EventRegistrationToken t) { return FPermissionRequested.Remove(t); }
HRESULT TWebView::add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* h, EventRegistrationToken* t) {
  return FProcessFailed.Add(h, t);
}
HRESULT TWebView::remove_ProcessFailed(EventRegistrationToken t) { return FProcessFailed.Remove(t); }

HRESULT TWebView::AddScriptToExecuteOnDocumentCreated(
    LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) {
  WEBVIEW_GUARD;
  if (!javaScript) return E_INVALIDARG;
  ENGINE_TRY
  WebKitUserScript* script =
      webkit_user_script_new(ToUtf8(javaScript).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  // The manager takes its own reference. Ours goes into FScripts, which needs the script again for
  // removal and gives the reference up there or in CloseView.
  webkit_user_content_manager_add_script(FContent.get(), script);
  // The counter only goes up, so the id of a removed script is not handed out again: after 4 comes
  // "5", whether or not "4" still exists.
  const std::string id = std::to_string(++FNextScriptId);
  FScripts[id] = script;
  if (handler) {
    ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler> keepHandler(handler);
    ComPtr<TWebView> keepView(this);
    // The completion is posted and not called here, so the host has its return value before the
    // handler runs. The captured references keep handler and view alive until then.
    PostToMainLoop([keepHandler, keepView, id] { keepHandler->Invoke(S_OK, ToUtf16(id).c_str()); });
  }
  return S_OK;
  ENGINE_CATCH_HR
}

HRESULT TWebView::RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) {
  WEBVIEW_GUARD;
  if (!id) return E_INVALIDARG;
  ENGINE_TRY
  const auto it = FScripts.find(ToUtf8(id));
  // An unknown id, or one removed before, is not an error and leaves the scripts as they are.
  if (it != FScripts.end()) {
    webkit_user_content_manager_remove_script(FContent.get(), it->second);
    webkit_user_script_unref(it->second);
    FScripts.erase(it);
  }
  return S_OK;
  ENGINE_CATCH_HR
}

HRESULT TWebView::ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) {
  // Two paths lead from here: without a handler the script is sent off and its result dropped,
  // with one the result comes back through OnScriptEvaluated. S_OK means only that the script was
  // handed to WebKit, not that it ran without an error.
  WEBVIEW_GUARD;
  if (!javaScript) return E_INVALIDARG;
  ENGINE_TRY
  std::string source = ToUtf8(javaScript);
  // The semicolon in front of the added function matters as well: if the host's script ends in a
  // bare expression such as f, the parenthesis on the next line would otherwise be read as a call
  // of f.
  if (!handler) {
    // WebKit turns every result it can serialise into a JavaScript value in a script context of
    // this process, callback or not, and the first such context pages in megabytes of
    // JavaScriptCore. A function expression as the last statement makes the result one WebKit
    // cannot serialise, which it drops unconverted. The line break ends a trailing line comment.
    source += "\n;(function () {});";
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(FView.get()), source.c_str(),
                                        static_cast<gssize>(source.size()), nullptr, nullptr, nullptr, nullptr,
                                        nullptr);
    return S_OK;
  }
  auto call = std::make_unique<TScriptCall>();
  call->View = ComPtr<TWebView>(this);
  call->Handler = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>(handler);
  // Ownership of the record passes to the callback with release(). GIO also runs that callback
  // after a cancel, so the record is freed then too.
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(FView.get()), source.c_str(),
                                      static_cast<gssize>(source.size()), nullptr, nullptr, FCancellable.get(),
                                      OnScriptEvaluated, call.release());
  return S_OK;
  ENGINE_CATCH_HR
}

HRESULT TWebView::CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat, IStream* imageStream,
                                 ICoreWebView2CapturePreviewCompletedHandler* handler) {
  WEBVIEW_GUARD;
  if (!imageStream) return E_INVALIDARG;
  // Checked up front because OnSnapshotReady treats whatever is not PNG as JPEG.
  if (imageFormat != COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_PNG &&
      imageFormat != COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_JPEG)
    return E_INVALIDARG;
  ENGINE_TRY
  auto call = std::make_unique<TCaptureCall>();
  call->View = ComPtr<TWebView>(this);
  call->Stream = ComPtr<IStream>(imageStream);
  call->Handler = ComPtr<ICoreWebView2CapturePreviewCompletedHandler>(handler);
  call->Format = imageFormat;
  // Only the part of the page visible in the view is drawn, not its full length. The result
  // arrives later, so the stream is still untouched when this method returns.
  webkit_web_view_get_snapshot(WEBKIT_WEB_VIEW(FView.get()), WEBKIT_SNAPSHOT_REGION_VISIBLE,
                               WEBKIT_SNAPSHOT_OPTIONS_NONE, FCancellable.get(), OnSnapshotReady, call.release());
  return S_OK;
  ENGINE_CATCH_HR
}

HRESULT TWebView::Reload() {
  WEBVIEW_GUARD;
  FNavigation.Reload(false);
  return S_OK;
}

HRESULT TWebView::PostWebMessageAsJson(LPCWSTR webMessageAsJson) {
  WEBVIEW_GUARD;
  if (!webMessageAsJson) return E_INVALIDARG;
  ENGINE_TRY
  const std::string json = ToUtf8(webMessageAsJson);
  // Reject what is not JSON, as the runtime does; the text reaches the page
  // only as a string literal, never as code.
  JSCContext* context = jsc_context_new();
  // Bad JSON shows up as a missing value or as an exception left on the context, so both are
  // tested. The context serves this check alone and is released right after it.
  JSCValue* parsed = jsc_value_new_from_json(context, json.c_str());
  const bool valid = parsed && !jsc_context_get_exception(context);
  if (parsed) g_object_unref(parsed);
  g_object_unref(context);
  if (!valid) return E_INVALIDARG;
  // The JSON is wrapped once more as a string and parsed in the page: {"a":1} is sent as
  // JSON.parse("{\"a\":1}") and arrives as an object. A page without the message channel skips the
  // call, so S_OK does not prove delivery.
  const std::string script =
      "(function(){var w=window.chrome&&window.chrome.webview;"
      "if(w&&w.__deliverHostMessage)w.__deliverHostMessage(JSON.parse(" +
      JsStringLiteral(json) + "));})();";
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(FView.get()), script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
  return S_OK;
  ENGINE_CATCH_HR
}

HRESULT TWebView::PostWebMessageAsString(LPCWSTR webMessageAsString) {
  WEBVIEW_GUARD;
  // No JSON check is needed because the text is delivered as a string. Given 5, this method hands
  // the page the string "5", while PostWebMessageAsJson hands it the number 5.
  if (!webMessageAsString) return E_INVALIDARG;
  ENGINE_TRY
  const std::string script =
      "(function(){var w=window.chrome&&window.chrome.webview;"
      "if(w&&w.__deliverHostMessage)w.__deliverHostMessage(" +
      JsStringLiteral(ToUtf8(webMessageAsString)) + ");})();";
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(FView.get()), script.c_str(),
                                      static_cast<gssize>(script.size()), nullptr, nullptr, nullptr, nullptr,
                                      nullptr);
  return S_OK;
  ENGINE_CATCH_HR
}

HRESULT TWebView::add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* h,
                                         EventRegistrationToken* t) {
  return FWebMessageReceived.Add(h, t);
}
HRESULT TWebView::remove_WebMessageReceived(EventRegistrationToken t) { return FWebMessageReceived.Remove(t); }

// WebKit has no DevTools protocol endpoint for embedders.
HRESULT TWebView::CallDevToolsProtocolMethod(LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*) {
  return E_NOTIMPL;
}

// WebKit does not expose its process ids; the host's own id would be wrong
// (ending "the browser process" would end the host).
HRESULT TWebView::get_BrowserProcessId(UINT32* value) {
  // The output is set even though the call fails, so a host that ignores the result reads 0 and
  // not an uninitialised value.
  if (value) *value = 0;
  return E_NOTIMPL;
}

HRESULT TWebView::get_CanGoBack(BOOL* canGoBack) {
  if (!canGoBack) return E_POINTER;
  WEBVIEW_GUARD;
  *canGoBack = ToBool(webkit_web_view_can_go_back(WEBKIT_WEB_VIEW(FView.get())));
  return S_OK;
}

HRESULT TWebView::get_CanGoForward(BOOL* canGoForward) {
  if (!canGoForward) return E_POINTER;
  WEBVIEW_GUARD;
  *canGoForward = ToBool(webkit_web_view_can_go_forward(WEBKIT_WEB_VIEW(FView.get())));
  return S_OK;
}

HRESULT TWebView::GoBack() {
  WEBVIEW_GUARD;
  // With no earlier entry the call does nothing and still returns S_OK. The test comes first so
  // that the navigation state is not told of a navigation that will not start. GoForward works the
  // same way.
  if (webkit_web_view_can_go_back(WEBKIT_WEB_VIEW(FView.get()))) {
    FNavigation.State().HostNavigates();
    webkit_web_view_go_back(WEBKIT_WEB_VIEW(FView.get()));
  }
  return S_OK;
}

HRESULT TWebView::GoForward() {
  WEBVIEW_GUARD;
  if (webkit_web_view_can_go_forward(WEBKIT_WEB_VIEW(FView.get()))) {
    FNavigation.State().HostNavigates();
    webkit_web_view_go_forward(WEBKIT_WEB_VIEW(FView.get()));
  }
  return S_OK;
}

HRESULT TWebView::GetDevToolsProtocolEventReceiver(LPCWSTR, ICoreWebView2DevToolsProtocolEventReceiver** receiver) {
  // As with the process id, the output gets a defined value although the call fails.
  if (receiver) *receiver = nullptr;
  return E_NOTIMPL;
}

HRESULT TWebView::Stop() {
  WEBVIEW_GUARD;
  webkit_web_view_stop_loading(WEBKIT_WEB_VIEW(FView.get()));
  return S_OK;
}

HRESULT TWebView::add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* h,
                                         EventRegistrationToken* t) {
  return FNewWindowRequested.Add(h, t);
}
HRESULT TWebView::remove_NewWindowRequested(EventRegistrationToken t) { return FNewWindowRequested.Remove(t); }
HRESULT TWebView::add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* h,
                                           EventRegistrationToken* t) {
  return FDocumentTitleChanged.Add(h, t);
}
HRESULT TWebView::remove_DocumentTitleChanged(EventRegistrationToken t) { return FDocumentTitleChanged.Remove(t); }

HRESULT TWebView::get_DocumentTitle(LPWSTR* title) {
  if (!title) return E_POINTER;
  *title = nullptr;
  WEBVIEW_GUARD;
  // WebKit owns this text and may return null when the page has no title. The host then gets an
  // empty string, since a std::string must not be built from a null pointer.
  const char* text = webkit_web_view_get_title(WEBKIT_WEB_VIEW(FView.get()));
  return ReturnString(std::string(text ? text : ""), title);
}

// Host objects need COM automation in the page; WebKit has none.
HRESULT TWebView::AddHostObjectToScript(LPCWSTR, VARIANT*) { return E_NOTIMPL; }
HRESULT TWebView::RemoveHostObjectFromScript(LPCWSTR) { return E_NOTIMPL; }

HRESULT TWebView::OpenDevToolsWindow() {
  WEBVIEW_GUARD;
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(FView.get()));
  // With developer tools switched off in the settings nothing opens, and the host still gets S_OK.
  if (!webkit_settings_get_enable_developer_extras(settings)) return S_OK;
  webkit_web_inspector_show(webkit_web_view_get_inspector(WEBKIT_WEB_VIEW(FView.get())));
  return S_OK;
}

HRESULT TWebView::add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler* h,
                                                       EventRegistrationToken* t) {
  return FContainsFullScreenElementChanged.Add(h, t);
}
HRESULT TWebView::remove_ContainsFullScreenElementChanged(EventRegistrationToken t) {
  return FContainsFullScreenElementChanged.Remove(t);
}

HRESULT TWebView::get_ContainsFullScreenElement(BOOL* value) {
  if (!value) return E_POINTER;
  // The answer below is the flag FViewEvents keeps from the enter and leave signals; WebKit is not
  // asked.
  WEBVIEW_GUARD;
  *value = ToBool(FViewEvents.ContainsFullScreenElement());
  return S_OK;
}

// Registration is accepted so hosts can subscribe unconditionally; WebKitGTK
// offers no way to intercept requests from the UI process, so it never fires.
HRESULT TWebView::add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* h,
                                           EventRegistrationToken* t) {
  return FWebResourceRequested.Add(h, t);
}
HRESULT TWebView::remove_WebResourceRequested(EventRegistrationToken t) { return FWebResourceRequested.Remove(t); }
// Unlike the registration above, setting a filter is refused, so the host learns from the result
// that requests are not intercepted.
HRESULT TWebView::AddWebResourceRequestedFilter(LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) { return E_NOTIMPL; }
HRESULT TWebView::RemoveWebResourceRequestedFilter(LPCWSTR, COREWEBVIEW2_WEB_RESOURCE_CONTEXT) { return E_NOTIMPL; }

HRESULT TWebView::add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* h,
                                           EventRegistrationToken* t) {
  return FWindowCloseRequested.Add(h, t);
}
HRESULT TWebView::remove_WindowCloseRequested(EventRegistrationToken t) { return FWindowCloseRequested.Remove(t); }

// --- ICoreWebView2_2 .. _4 -------------------------------------------------

HRESULT TWebView::add_WebResourceResponseReceived(ICoreWebView2WebResourceResponseReceivedEventHandler* h,
                                                  EventRegistrationToken* t) {
  return FWebResourceResponseReceived.Add(h, t);
}
HRESULT TWebView::remove_WebResourceResponseReceived(EventRegistrationToken t) {
  return FWebResourceResponseReceived.Remove(t);
}
HRESULT TWebView::NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest*) { return E_NOTIMPL; }
HRESULT TWebView::add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler* h, EventRegistrationToken* t) {
  return FDOMContentLoaded.Add(h, t);
}
HRESULT TWebView::remove_DOMContentLoaded(EventRegistrationToken t) { return FDOMContentLoaded.Remove(t); }
HRESULT TWebView::get_CookieManager(ICoreWebView2CookieManager** cookieManager) {
  // Cleared before the refusal, so the caller does not go on with a stray interface pointer.
  if (cookieManager) *cookieManager = nullptr;
  return E_NOTIMPL;
}
HRESULT TWebView::get_Environment(ICoreWebView2Environment** environment) {
  // There is no closed check here: CloseView keeps FEnvironment, so a host can still get the
  // environment from a closed view.
  if (!environment) return E_POINTER;
  return ComPtr<ICoreWebView2Environment>(FEnvironment).copy_to(environment);
}
HRESULT TWebView::TrySuspend(ICoreWebView2TrySuspendCompletedHandler*) { return E_NOTIMPL; }
HRESULT TWebView::Resume() { return E_NOTIMPL; }
// TrySuspend refuses to suspend, so FALSE is the constant answer, on a closed view too.
HRESULT TWebView::get_IsSuspended(BOOL* isSuspended) {
  if (!isSuspended) return E_POINTER;
  *isSuspended = FALSE;
  return S_OK;
}
HRESULT TWebView::SetVirtualHostNameToFolderMapping(LPCWSTR, LPCWSTR, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND) {
  return E_NOTIMPL;
}
HRESULT TWebView::ClearVirtualHostNameToFolderMapping(LPCWSTR) { return E_NOTIMPL; }
HRESULT TWebView::add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* h, EventRegistrationToken* t) {
  return FFrameCreated.Add(h, t);
}
HRESULT TWebView::remove_FrameCreated(EventRegistrationToken t) { return FFrameCreated.Remove(t); }
HRESULT TWebView::add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* h, EventRegistrationToken* t) {
  return FDownloadStarting.Add(h, t);
}
HRESULT TWebView::remove_DownloadStarting(EventRegistrationToken t) { return FDownloadStarting.Remove(t); }

}  // namespace engine
