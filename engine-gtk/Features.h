// The web view's features (Feature.h), one object each, each implemented in a file of its own
// and connected to the view in the order TWebView::Features() gives.
#pragma once

#include "Feature.h"
#include "NavigationState.h"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {

class TEnvironment;
struct TPendingPermission;

// --- Keys.cpp
// The browser keys and mouse buttons a user expects of the runtime, after the host has had
// AcceleratorKeyPressed: F5 and Ctrl+R reload (with Shift, or Ctrl+F5, past the cache),
// Ctrl+plus, Ctrl+minus, Ctrl+0 and Ctrl with the wheel zoom in the runtime's steps,
// Alt+Left/Right and the keyboard's Back/Forward keys go back and forward, Ctrl+P prints.
// AreBrowserAcceleratorKeysEnabled turns the keys off, IsZoomControlEnabled the zoom keys and
// the wheel; the mouse's back and forward buttons (8 and 9) stay, as with the runtime.
class TBrowserKeys final : public TFeature {
 public:
  explicit TBrowserKeys(TWebView& view) : TFeature(view) {}
  void Connect(GtkWidget* view) override;

 private:
  gboolean OnKey(GdkEventKey* event);
  gboolean OnMouseButton(GdkEventButton* event);
  gboolean OnScroll(GdkEventScroll* event);
  bool OnDefaultKey(const GdkEventKey* event);
  bool OnReloadKey(const GdkEventKey* event);
  bool StepZoom(int direction);  // +1 in, -1 out, 0 back to 100%
  void RunPrintDialog();

  std::set<unsigned> FKeysDown;
  double FZoomScroll = 0;  // smooth wheel travel not yet turned into a zoom step
};

// --- Popups.cpp
// New windows a page opens, and links the user opens in a new window: NewWindowRequested
// first; a view the host supplies is navigated to the address, and a request the host leaves
// opens a plain window of the engine's own.
class TNewWindows final : public TFeature {
 public:
  explicit TNewWindows(TWebView& view) : TFeature(view) {}
  void Connect(GtkWidget* view) override;

 private:
  GtkWidget* OnCreate(WebKitNavigationAction* action);
  gboolean OnLinkPolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  // Raises NewWindowRequested and carries out what the host answered; false when the host
  // left the request to the engine.
  bool OfferToHost(const std::string& uri, bool userInitiated);
};

// A plain 800x600 window, titled after its page, that the engine opens on its own to show `uri`:
// a view of its own, not the host's. It shares the environment's context (cookies, storage) but
// neither the page channel nor the host's document scripts.
void OpenEngineWindow(const ComPtr<TEnvironment>& environment, const std::string& uri);

// The window of a view the engine opened on its own (OpenEngineWindow): titled after its page,
// closed by the page's window.close(), and owning its view, which it closes when it goes.
// Nothing for the host's view.
class TEngineWindow final : public TFeature {
 public:
  explicit TEngineWindow(TWebView& view) : TFeature(view) {}
  void Connect(GtkWidget* view) override;

 private:
  void OnClose();
  void OnTitleChanged(GParamSpec*);
  void OnWindowDestroy(GtkWidget* window);
};

// --- Permissions.cpp
// Permission requests (location, notifications, camera, microphone, clipboard):
// PermissionRequested first; what the host leaves at Default, inside its handler or through its
// deferral, is asked of the user in a small dialog over the window, as the runtime asks. The
// user's Allow or Block holds for that site and kind, kept in the user-data folder as the
// runtime keeps it in its profile. A request whose document goes away (a new page, a dead
// process, a closed view) is refused at once, its prompt closed and WebKit's request let go; an
// answer given to it later changes nothing.
class TPermissionPrompts final : public TFeature {
 public:
  explicit TPermissionPrompts(TWebView& view) : TFeature(view) {}
  void Connect(GtkWidget* view) override;
  void Close() override { AbandonRequests(); }

 private:
  gboolean OnPermissionRequest(WebKitPermissionRequest* request);
  void OnLoadChanged(WebKitLoadEvent event);
  void OnWebProcessTerminated(WebKitWebProcessTerminationReason reason);
  void Answer(const std::shared_ptr<TPendingPermission>& pending, COREWEBVIEW2_PERMISSION_STATE state);
  void Prompt(const std::shared_ptr<TPendingPermission>& pending);
  void AbandonRequests();

  std::vector<std::shared_ptr<TPendingPermission>> FRequests;
};

// --- Navigation.cpp
// The navigation glue: WebKit's policy decisions and load signals handed to the navigation
// bookkeeping (NavigationState.h) as plain values, and its requests carried out: the runtime's
// NavigationStarting, ContentLoading, SourceChanged, NavigationCompleted and ProcessFailed
// raised, decisions ignored, loads stopped, our error page shown.
// The view's current address, empty when it has none.
std::string ViewUri(WebKitWebView* view);

class TNavigationGlue final : public TFeature, private TNavigationEvents {
 public:
  explicit TNavigationGlue(TWebView& view) : TFeature(view) {}
  void Connect(GtkWidget* view) override;

  TNavigationState& State() { return FState; }
  // Reloads the page, or, where the recovery page stands in for a lost one, loads that afresh.
  void Reload(bool bypassCache);

 private:
  gboolean OnDecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void OnLoadChanged(WebKitLoadEvent event);
  gboolean OnLoadFailed(WebKitLoadEvent event, char* uri, GError* error);
  gboolean OnLoadFailedWithTlsErrors(char* uri, GTlsCertificate* certificate, GTlsCertificateFlags errors);
  void OnUriChanged(GParamSpec*);
  void ShowErrorPage(const std::string& uri, const GError* error);

  // TNavigationEvents
  bool Closed() override;
  std::string ViewUri() override;
  bool NavigationStarting(const std::string& uri, bool userInitiated, bool redirected, UINT64 id) override;
  bool FrameNavigationStarting(const std::string& uri, bool userInitiated, bool redirected, UINT64 id) override;
  void NavigationCompleted(UINT64 id, bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) override;
  void SourceChanged(bool isNewDocument) override;
  void ContentLoading(bool isErrorPage, UINT64 id) override;
  void ProcessFailed() override;
  void IgnoreDecision() override;
  void StopLoading() override;
  void CheckSameDocumentLater() override;

  TNavigationState FState{*this};
  WebKitPolicyDecision* FPolicyDecision = nullptr;  // the one being asked for, during OnDecidePolicy
};

// --- ProcessFailure.cpp
// Recovery after the web process ends (a crash, a kill, or WebKit stopping it at the memory
// limit set in Engine.cpp): ProcessFailed, then, unless the host navigated from its handler, a
// page saying so with a way to reload, as the runtime shows. An unresponsive process raises
// ProcessFailed as well.
class TRecovery final : public TFeature {
 public:
  explicit TRecovery(TWebView& view) : TFeature(view) {}
  void Connect(GtkWidget* view) override;

 private:
  void OnWebProcessTerminated(WebKitWebProcessTerminationReason reason);
  void OnResponsiveChanged(GParamSpec*);
  void ShowRecoveryPage(const std::string& uri, WebKitWebProcessTerminationReason reason);
};

// --- Dialogs.cpp
// The page's script dialogs: alert, confirm, prompt and the leave-page question. Either WebKit's
// own dialogs or, with the default dialogs off, the host's answer through ScriptDialogOpening.
class TScriptDialogs final : public TFeature {
 public:
  explicit TScriptDialogs(TWebView& view) : TFeature(view) {}
  void Connect(GtkWidget* view) override;

 private:
  gboolean OnScriptDialog(WebKitScriptDialog* dialog);
};

// --- ViewEvents.cpp
// The view's own events, raised from WebKit's and GTK's signals: DocumentTitleChanged,
// HistoryChanged, ZoomFactorChanged, WindowCloseRequested, ContainsFullScreenElementChanged,
// GotFocus and LostFocus, MoveFocusRequested (the page handing focus back along the window's
// focus chain), and AreDefaultContextMenusEnabled honoured.
class TViewEvents final : public TFeature {
 public:
  explicit TViewEvents(TWebView& view) : TFeature(view) {}
  void Connect(GtkWidget* view) override;
  void Close() override { WatchToplevel(nullptr); }

  bool ContainsFullScreenElement() const { return FContainsFullScreenElement; }
  // The view has been placed in its parent.
  void ViewPlaced() { OnHierarchyChanged(nullptr); }

 private:
  void OnTitleChanged(GParamSpec*);
  void OnZoomChanged(GParamSpec*);
  void OnHistoryChanged(WebKitBackForwardListItem*, gpointer);
  void OnClose();
  gboolean OnEnterFullscreen() { return OnFullscreen(true); }
  gboolean OnLeaveFullscreen() { return OnFullscreen(false); }
  gboolean OnFullscreen(bool entering);
  gboolean OnFocusIn(GdkEvent*) { return OnFocusChange(true); }
  gboolean OnFocusOut(GdkEvent*) { return OnFocusChange(false); }
  gboolean OnFocusChange(bool gained);
  gboolean OnContextMenu(WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*);
  void OnHierarchyChanged(GtkWidget* previous);
  gboolean OnToplevelFocus(GtkDirectionType direction);
  // Follows the window that holds the view, whose "focus" signal says when the page hands focus
  // back.
  void WatchToplevel(GtkWidget* toplevel);

  bool FContainsFullScreenElement = false;
  GtkWidget* FToplevel = nullptr;  // whose "focus" signal we watch
};

// --- Download.cpp
// As the runtime does: the user's download folder, a name of its own that never replaces a file
// already there, and no folder parts from the server; then DownloadStarting, which may cancel
// or choose another path. Placed whether or not the host listens: WebKit's own default is the
// home folder, and a refused destination there costs the user's file of the same name.
class TDownloads final : public TFeature {
 public:
  explicit TDownloads(TWebView& view) : TFeature(view) {}
  void Connect(GtkWidget* view) override;

 private:
  void OnDownloadStarted(WebKitDownload* download);
  gboolean OnDecideDestination(WebKitDownload* download, char* suggestedName);
};

// --- PageChannel.cpp
// The page channel (PageChannel.h): the channel in the host's own view (a window the engine opens has none), and each
// message raised as WebMessageReceived while IsWebMessageEnabled holds.
class TPageChannel final : public TFeature {
 public:
  explicit TPageChannel(TWebView& view) : TFeature(view) {}
  void Connect(GtkWidget* view) override;

 private:
  gboolean OnScriptMessage(JSCValue* value, WebKitScriptMessageReply* reply);
};

}  // namespace engine
