// The web view: one WebKitWebView hosted in the control's GtkFixed; its
// navigation bookkeeping (NavigationState.h) turns WebKit's load signals into
// the runtime's events.
#pragma once

#include "Engine.h"
#include "NavigationState.h"

#include <gtk/gtk.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace engine {

struct TPendingPermission;

// The view's current address, empty when it has none.
std::string ViewUri(WebKitWebView* view);

class TWebView final : public ComObject<ICoreWebView2_4> {
 public:
  TWebView(ComPtr<TEnvironment> environment, GtkWidget* parent);
  ~TWebView() override;

  // Builds the WebKitWebView inside the parent. Fails when the parent has
  // gone away meanwhile.
  HRESULT Initialize();

  // A plain 800x600 window, titled after its page, that the engine opens on
  // its own to show `uri` (an unhandled popup, a link opened in a new
  // window): a view of its own, not the host's. It shares the environment's
  // context (cookies, storage) but neither the page channel nor the host's
  // document scripts.
  static void OpenEngineWindow(const ComPtr<TEnvironment>& environment, const std::string& uri);

  // Controller side, reached through TController.
  void AttachController(ICoreWebView2Controller* controller) { FController = controller; }
  HRESULT CloseView();
  bool Closed() const { return FClosed; }
  HRESULT GetIsVisible(BOOL* visible);
  HRESULT SetIsVisible(BOOL visible);
  HRESULT GetBounds(RECT* bounds);
  HRESULT SetBounds(RECT bounds);
  HRESULT GetZoomFactor(double* zoom);
  HRESULT SetZoomFactor(double zoom);
  HRESULT MoveFocusInto(COREWEBVIEW2_MOVE_FOCUS_REASON reason);
  HRESULT GetParentWindow(HWND* parent);
  HRESULT SetParentWindow(HWND parent);

  TEventList<ICoreWebView2ZoomFactorChangedEventHandler> FZoomFactorChanged;
  TEventList<ICoreWebView2MoveFocusRequestedEventHandler> FMoveFocusRequested;
  TEventList<ICoreWebView2FocusChangedEventHandler> FGotFocus;
  TEventList<ICoreWebView2FocusChangedEventHandler> FLostFocus;
  TEventList<ICoreWebView2AcceleratorKeyPressedEventHandler> FAcceleratorKeyPressed;

  // ICoreWebView2
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) override;
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationStarting(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_ContentLoading(ICoreWebView2ContentLoadingEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ContentLoading(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_SourceChanged(ICoreWebView2SourceChangedEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_SourceChanged(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_HistoryChanged(ICoreWebView2HistoryChangedEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_HistoryChanged(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NavigationCompleted(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_FrameNavigationStarting(ICoreWebView2NavigationStartingEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationStarting(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_FrameNavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_FrameNavigationCompleted(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_ScriptDialogOpening(ICoreWebView2ScriptDialogOpeningEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ScriptDialogOpening(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_PermissionRequested(ICoreWebView2PermissionRequestedEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_PermissionRequested(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ProcessFailed(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override;
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat, IStream* imageStream, ICoreWebView2CapturePreviewCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE Reload() override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR webMessageAsJson) override;
  HRESULT STDMETHODCALLTYPE PostWebMessageAsString(LPCWSTR webMessageAsString) override;
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebMessageReceived(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE CallDevToolsProtocolMethod(LPCWSTR methodName, LPCWSTR parametersAsJson, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) override;
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) override;
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) override;
  HRESULT STDMETHODCALLTYPE GoBack() override;
  HRESULT STDMETHODCALLTYPE GoForward() override;
  HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver** receiver) override;
  HRESULT STDMETHODCALLTYPE Stop() override;
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_NewWindowRequested(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_DocumentTitleChanged(ICoreWebView2DocumentTitleChangedEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_DocumentTitleChanged(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override;
  HRESULT STDMETHODCALLTYPE AddHostObjectToScript(LPCWSTR name, VARIANT* object) override;
  HRESULT STDMETHODCALLTYPE RemoveHostObjectFromScript(LPCWSTR name) override;
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override;
  HRESULT STDMETHODCALLTYPE add_ContainsFullScreenElementChanged(ICoreWebView2ContainsFullScreenElementChangedEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_ContainsFullScreenElementChanged(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* containsFullScreenElement) override;
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebResourceRequested(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override;
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override;
  HRESULT STDMETHODCALLTYPE add_WindowCloseRequested(ICoreWebView2WindowCloseRequestedEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WindowCloseRequested(EventRegistrationToken token) override;
  // ICoreWebView2_2
  HRESULT STDMETHODCALLTYPE add_WebResourceResponseReceived(ICoreWebView2WebResourceResponseReceivedEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* request) override;
  HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE get_CookieManager(ICoreWebView2CookieManager** cookieManager) override;
  HRESULT STDMETHODCALLTYPE get_Environment(ICoreWebView2Environment** environment) override;
  // ICoreWebView2_3
  HRESULT STDMETHODCALLTYPE TrySuspend(ICoreWebView2TrySuspendCompletedHandler* handler) override;
  HRESULT STDMETHODCALLTYPE Resume() override;
  HRESULT STDMETHODCALLTYPE get_IsSuspended(BOOL* isSuspended) override;
  HRESULT STDMETHODCALLTYPE SetVirtualHostNameToFolderMapping(LPCWSTR hostName, LPCWSTR folderPath, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND accessKind) override;
  HRESULT STDMETHODCALLTYPE ClearVirtualHostNameToFolderMapping(LPCWSTR hostName) override;
  // ICoreWebView2_4
  HRESULT STDMETHODCALLTYPE add_FrameCreated(ICoreWebView2FrameCreatedEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_FrameCreated(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE add_DownloadStarting(ICoreWebView2DownloadStartingEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_DownloadStarting(EventRegistrationToken token) override;

  // WebKit signal handlers (public for the C trampolines).
  gboolean OnDecidePolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void OnLoadChanged(WebKitLoadEvent event);
  gboolean OnLoadFailed(WebKitLoadEvent event, const char* uri, GError* error);
  gboolean OnLoadFailedWithTlsErrors(GTlsCertificateFlags errors);
  void OnUriChanged();
  void OnTitleChanged();
  void OnZoomChanged();
  void OnHistoryChanged();
  GtkWidget* OnCreate(WebKitNavigationAction* action);
  void OnClose();
  gboolean OnScriptDialog(WebKitScriptDialog* dialog);
  gboolean OnPermissionRequest(WebKitPermissionRequest* request);
  void OnWebProcessTerminated(WebKitWebProcessTerminationReason reason);
  void OnResponsiveChanged();
  gboolean OnFullscreen(bool entering);
  gboolean OnFocusChange(bool gained);
  gboolean OnKey(GdkEventKey* event);
  gboolean OnContextMenu();
  gboolean OnToplevelFocus(GtkDirectionType direction);
  void OnHierarchyChanged();
  void OnScriptMessage(JSCValue* value);
  gboolean OnDownloadDecideDestination(WebKitDownload* download, const char* suggestedName);
  void OnDownloadStarted(WebKitDownload* download);
  // The everyday defaults a user meets: browser keys and mouse buttons
  // (Keys.cpp), zoom (Zoom.cpp), links opened in a window of their own
  // (Popups.cpp), permission prompts (Permissions.cpp) and printing
  // (Printing.cpp).
  gboolean OnMouseButton(const GdkEventButton* event);
  gboolean OnScroll(const GdkEventScroll* event);
  gboolean OnLinkPolicy(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type);
  void OnDocumentChanged(WebKitLoadEvent event);
  void AnswerPermission(const std::shared_ptr<TPendingPermission>& pending, COREWEBVIEW2_PERMISSION_STATE state);
  void RunPrintDialog();

 private:
  // Builds the WebKitWebView; only the host's view gets the page channel.
  HRESULT CreateView(bool hostsView);
  void CheckSameDocumentChange();
  void ShowErrorPage(const std::string& uri, const GError* error);
  // Process failure (ProcessFailure.cpp): the page shown once the page's
  // process is gone, and the browser's reload keys.
  void ShowRecoveryPage(const std::string& uri, WebKitWebProcessTerminationReason reason);
  void ReloadPage(bool bypassCache);
  bool OnBrowserKey(const GdkEventKey* event);
  void ConnectDefaults(GtkWidget* view);
  bool OnDefaultKey(const GdkEventKey* event);
  bool StepZoom(int direction);  // +1 in, -1 out, 0 back to 100%
  gboolean RequestPermission(WebKitPermissionRequest* request);
  void PromptPermission(const std::shared_ptr<TPendingPermission>& pending);
  void AbandonPermissionRequests();
  void DisconnectSignals();
  ComPtr<ICoreWebView2Controller> ControllerRef() const {
    return ComPtr<ICoreWebView2Controller>(FController);
  }

  ComPtr<TEnvironment> FEnvironment;
  ComPtr<TSettings> FSettings;
  ICoreWebView2Controller* FController = nullptr;  // the facade that owns us
  TGObjectPtr<GtkWidget> FParent;
  TGObjectPtr<GtkWidget> FView;
  TGObjectPtr<WebKitUserContentManager> FContent;
  TGObjectPtr<GCancellable> FCancellable;
  GtkWidget* FToplevel = nullptr;  // whose "focus" signal we watch
  bool FClosed = false;
  bool FVisible = true;
  RECT FBounds{0, 0, 0, 0};

  // Navigation bookkeeping (NavigationState.h), and the glue that hands its requests to WebKit and
  // raises the runtime's events for it (Navigation.cpp).
  class TNavigationGlue final : public TNavigationEvents {
   public:
    explicit TNavigationGlue(TWebView& owner) : FOwner(owner) {}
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

   private:
    TWebView& FOwner;
  };
  TNavigationGlue FNavigationGlue{*this};
  TNavigationState FNavigation{FNavigationGlue};
  WebKitPolicyDecision* FPolicyDecision = nullptr;  // the one being asked for, during OnDecidePolicy
  bool FContainsFullScreenElement = false;
  std::set<unsigned> FKeysDown;
  double FZoomScroll = 0;  // smooth wheel travel not yet turned into a zoom step
  std::vector<std::shared_ptr<TPendingPermission>> FPermissionRequests;

  std::map<std::string, WebKitUserScript*> FScripts;
  UINT64 FNextScriptId = 0;

  TEventList<ICoreWebView2NavigationStartingEventHandler> FNavigationStarting;
  TEventList<ICoreWebView2ContentLoadingEventHandler> FContentLoading;
  TEventList<ICoreWebView2SourceChangedEventHandler> FSourceChanged;
  TEventList<ICoreWebView2HistoryChangedEventHandler> FHistoryChanged;
  TEventList<ICoreWebView2NavigationCompletedEventHandler> FNavigationCompleted;
  TEventList<ICoreWebView2NavigationStartingEventHandler> FFrameNavigationStarting;
  TEventList<ICoreWebView2NavigationCompletedEventHandler> FFrameNavigationCompleted;
  TEventList<ICoreWebView2ScriptDialogOpeningEventHandler> FScriptDialogOpening;
  TEventList<ICoreWebView2PermissionRequestedEventHandler> FPermissionRequested;
  TEventList<ICoreWebView2ProcessFailedEventHandler> FProcessFailed;
  TEventList<ICoreWebView2WebMessageReceivedEventHandler> FWebMessageReceived;
  TEventList<ICoreWebView2NewWindowRequestedEventHandler> FNewWindowRequested;
  TEventList<ICoreWebView2DocumentTitleChangedEventHandler> FDocumentTitleChanged;
  TEventList<ICoreWebView2ContainsFullScreenElementChangedEventHandler> FContainsFullScreenElementChanged;
  TEventList<ICoreWebView2WebResourceRequestedEventHandler> FWebResourceRequested;
  TEventList<ICoreWebView2WindowCloseRequestedEventHandler> FWindowCloseRequested;
  TEventList<ICoreWebView2WebResourceResponseReceivedEventHandler> FWebResourceResponseReceived;
  TEventList<ICoreWebView2DOMContentLoadedEventHandler> FDOMContentLoaded;
  TEventList<ICoreWebView2FrameCreatedEventHandler> FFrameCreated;
  TEventList<ICoreWebView2DownloadStartingEventHandler> FDownloadStarting;
};

}  // namespace engine
