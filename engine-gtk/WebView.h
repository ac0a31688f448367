// The web view, the runtime's front: its COM methods, its event lists,
// creation and closing. What it does is done by its features (Feature.h), each
// in a file of its own, which see WebKit's signals in the order of Features().
#pragma once

#include "Engine.h"
#include "Features.h"

#include <gtk/gtk.h>

#include <array>
#include <map>
#include <string>

namespace engine {

// Stands between a host's COM calls and a WebKitGTK widget. Calls come in through ICoreWebView2_4,
// which also carries the older interfaces it extends, or from the controller through the plain
// methods at the top. Events go the other way: a feature takes a WebKit signal and raises one of
// the lists below, which holds the handlers the host has added. Both directions share the widget,
// the content manager, the settings and the closed flag. The widget exists only once Initialize or
// CreateView has succeeded, and after CloseView the object may live on for as long as someone
// holds a reference.
class TWebView final : public ComObject<ICoreWebView2_4> {
 public:
  // A constructor cannot return an HRESULT, so the work that can fail waits for Initialize. The
  // features are built during construction, before there is a WebKitWebView: their constructors
  // may keep the reference to this view but must not use Widget() yet.
  TWebView(ComPtr<TEnvironment> environment, GtkWidget* parent);
  ~TWebView() override;

  // Builds the WebKitWebView inside the parent. Fails when the parent has
  // gone away meanwhile.
  HRESULT Initialize();

  // Builds the WebKitWebView in the parent, a GtkFixed of the host's or a
  // window the engine opened; only the host's view gets the page channel.
  HRESULT CreateView(bool hostsView);

  // Controller side, reached through TController.
  void AttachController(ICoreWebView2Controller* controller) { FController = controller; }
  // Closing is separate from destruction because a host's own references can keep the object alive
  // long after its widget has gone. Methods and signal handlers can therefore still be reached on
  // a closed view.
  HRESULT CloseView();
  // Code that GTK calls back has to ask this before it touches the widget. OnScroll in Zoom.cpp,
  // for one, tests the flag first and lets the event pass on when it is set.
  bool Closed() const { return FClosed; }
  HRESULT GetIsVisible(BOOL* visible);
  HRESULT SetIsVisible(BOOL visible);
  // A RECT holds edges, not a size: {10, 20, 810, 620} is a view of 800 by 600 placed at 10, 20.
  // GTK wants position and size apart, so width is right minus left and height is bottom minus
  // top.
  HRESULT GetBounds(RECT* bounds);
  HRESULT SetBounds(RECT bounds);
  // The class has no zoom field: the factor is the WebKit view's own zoom level, which the keys
  // and the wheel change too (Zoom.cpp). A copy kept here would go stale at the user's first
  // Ctrl+plus.
  HRESULT GetZoomFactor(double* zoom);
  // Zoom.h has the rules for a host's factor: IsValidZoomFactor turns away zero, negative numbers,
  // infinities and NaN, and ClampZoomFactor brings 7.0 down to 5.0 and 0.1 up to 0.25.
  HRESULT SetZoomFactor(double zoom);
  // This brings focus into the page; FMoveFocusRequested is for the opposite way, when focus is to
  // leave the page for the host's other controls.
  HRESULT MoveFocusInto(COREWEBVIEW2_MOVE_FOCUS_REASON reason);
  HRESULT GetParentWindow(HWND* parent);
  // The interface speaks of an HWND, while inside the class the parent is the GtkWidget in
  // FParent. Code that changes the parent has to keep that field in step, since the features read
  // it through Parent().
  HRESULT SetParentWindow(HWND parent);

  // These five events belong to the controller's interface, which is why this class has no add_ or
  // remove_ methods for them. The lists are public so that the controller side can reach them.
  TEventList<ICoreWebView2ZoomFactorChangedEventHandler> FZoomFactorChanged{"ZoomFactorChanged"};
  TEventList<ICoreWebView2MoveFocusRequestedEventHandler> FMoveFocusRequested{"MoveFocusRequested"};
  // GotFocus and LostFocus take the same handler type, so the compiler will not notice if the two
  // lists are swapped.
  TEventList<ICoreWebView2FocusChangedEventHandler> FGotFocus{"GotFocus"};
  TEventList<ICoreWebView2FocusChangedEventHandler> FLostFocus{"LostFocus"};
  TEventList<ICoreWebView2AcceleratorKeyPressedEventHandler> FAcceleratorKeyPressed{"AcceleratorKeyPressed"};

  // ICoreWebView2
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override;
  // By COM's rule for returned strings, the text is allocated for the caller, who frees it with
  // CoTaskMemFree. The same holds for get_DocumentTitle.
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override;
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override;
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) override;
  // Each add_ method below is paired with a remove_ method that takes the token handed out at
  // registration. A token means something only to the list it came from, so both methods of a pair
  // must use the same list.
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
  // Frame navigations use the handler types of the main frame's navigations. Only the list chosen
  // here keeps them apart, so a handler put in the wrong one would compile and then hear about the
  // wrong frames.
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
  // The answer comes through the handler, which receives the id that
  // RemoveScriptToExecuteOnDocumentCreated later needs. The script is for documents created from
  // then on; ExecuteScript is the call for the one already loaded.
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
  // The methods' places in the COM table are set by the interfaces, not by the order here, so
  // these lines may be moved freely. The override on each makes the compiler check its signature
  // against the interface.
  HRESULT STDMETHODCALLTYPE remove_WebResourceResponseReceived(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* request) override;
  HRESULT STDMETHODCALLTYPE add_DOMContentLoaded(ICoreWebView2DOMContentLoadedEventHandler* eventHandler, EventRegistrationToken* token) override;
  HRESULT STDMETHODCALLTYPE remove_DOMContentLoaded(EventRegistrationToken token) override;
  HRESULT STDMETHODCALLTYPE get_CookieManager(ICoreWebView2CookieManager** cookieManager) override;
  // A COM getter hands out a counted reference that the caller releases, unlike Environment()
  // below, which lends the features the view's own pointer.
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

  // What the features share.
  bool HostsView() const { return FHostsView; }
  // Empty until the view has been created. The pointer is borrowed: whoever keeps it beyond the
  // current call needs a reference of its own.
  GtkWidget* Widget() const { return FView.get(); }
  GtkWidget* Parent() const { return FParent.get(); }
  // WEBKIT_WEB_VIEW checks the type at run time and lets a null pointer through unchanged, so
  // before creation this gives null just as Widget() does.
  WebKitWebView* WebKitView() const { return WEBKIT_WEB_VIEW(FView.get()); }
  WebKitUserContentManager* Content() const { return FContent.get(); }
  // Dereferences FSettings without a test, so the settings object has to exist before a feature
  // asks for it.
  TSettings& Settings() const { return *FSettings.get(); }
  const ComPtr<TEnvironment>& Environment() const { return FEnvironment; }
  // Empty until AttachController has been called, so an event raised earlier has no controller to
  // give its handlers.
  ComPtr<ICoreWebView2Controller> ControllerRef() const { return ComPtr<ICoreWebView2Controller>(FController); }
  // The sender argument for the events raised here. No reference is added, so the caller must not
  // release the pointer.
  ICoreWebView2* Sender() { return this; }
  TNavigationGlue& Navigation() { return FNavigation; }

  // The event lists, raised by the features.
  TEventList<ICoreWebView2NavigationStartingEventHandler> FNavigationStarting{"NavigationStarting"};
  // The text given to each list is its event's name, written by hand. Whoever copies a line for a
  // new event has to change the handler type, the field and the text together.
  TEventList<ICoreWebView2ContentLoadingEventHandler> FContentLoading{"ContentLoading"};
  TEventList<ICoreWebView2SourceChangedEventHandler> FSourceChanged{"SourceChanged"};
  TEventList<ICoreWebView2HistoryChangedEventHandler> FHistoryChanged{"HistoryChanged"};
  TEventList<ICoreWebView2NavigationCompletedEventHandler> FNavigationCompleted{"NavigationCompleted"};
  TEventList<ICoreWebView2NavigationStartingEventHandler> FFrameNavigationStarting{"FrameNavigationStarting"};
  TEventList<ICoreWebView2NavigationCompletedEventHandler> FFrameNavigationCompleted{"FrameNavigationCompleted"};
  TEventList<ICoreWebView2ScriptDialogOpeningEventHandler> FScriptDialogOpening{"ScriptDialogOpening"};
  TEventList<ICoreWebView2PermissionRequestedEventHandler> FPermissionRequested{"PermissionRequested"};
  TEventList<ICoreWebView2ProcessFailedEventHandler> FProcessFailed{"ProcessFailed"};
  TEventList<ICoreWebView2WebMessageReceivedEventHandler> FWebMessageReceived{"WebMessageReceived"};
  TEventList<ICoreWebView2NewWindowRequestedEventHandler> FNewWindowRequested{"NewWindowRequested"};
  TEventList<ICoreWebView2DocumentTitleChangedEventHandler> FDocumentTitleChanged{"DocumentTitleChanged"};
  TEventList<ICoreWebView2ContainsFullScreenElementChangedEventHandler> FContainsFullScreenElementChanged{"ContainsFullScreenElementChanged"};
  TEventList<ICoreWebView2WebResourceRequestedEventHandler> FWebResourceRequested{"WebResourceRequested"};
  TEventList<ICoreWebView2WindowCloseRequestedEventHandler> FWindowCloseRequested{"WindowCloseRequested"};
  TEventList<ICoreWebView2WebResourceResponseReceivedEventHandler> FWebResourceResponseReceived{"WebResourceResponseReceived"};
  TEventList<ICoreWebView2DOMContentLoadedEventHandler> FDOMContentLoaded{"DOMContentLoaded"};
  TEventList<ICoreWebView2FrameCreatedEventHandler> FFrameCreated{"FrameCreated"};
  // The lists are declared before the features, so they are built first and destroyed last: a
  // feature can still refer to a list while it is itself being built or destroyed.
  TEventList<ICoreWebView2DownloadStartingEventHandler> FDownloadStarting{"DownloadStarting"};

 private:
  // The features, in the one order in which they connect their signals, and
  // so see a signal that several of them take.
  std::array<TFeature*, 10> Features();
  // A GTK object lives as long as anyone holds a reference to it, possibly longer than this view.
  // A handler still connected by then would be called with a pointer to a freed object, so the
  // signals have to be cut first.
  void DisconnectSignals();

  ComPtr<TEnvironment> FEnvironment;
  ComPtr<TSettings> FSettings;
  // A plain pointer, because a counted one would form a cycle with the owner's reference and
  // neither object would ever be freed. It is good only while the controller lives.
  ICoreWebView2Controller* FController = nullptr;  // the facade that owns us
  TGObjectPtr<GtkWidget> FParent;
  TGObjectPtr<GtkWidget> FView;
  TGObjectPtr<WebKitUserContentManager> FContent;
  // Cancelling does not silence an asynchronous GIO call: its callback still runs, with
  // G_IO_ERROR_CANCELLED. Such a callback must look at the error before it touches the view. A
  // cancelled object also stays cancelled, so calls started with it later fail at once.
  TGObjectPtr<GCancellable> FCancellable;
  bool FClosed = false;
  bool FVisible = true;
  // Empty until bounds are set, that is, a view of no width and no height.
  RECT FBounds{0, 0, 0, 0};

  // Starts as the host's case, the one CreateView(true) stands for. Features ask through
  // HostsView() where a window opened by the engine is to be treated differently.
  bool FHostsView = true;

  // The features, each built on this view (Features() gives their order).
  TBrowserKeys FBrowserKeys{*this};
  // Declaration order decides only when features are built and destroyed; the order in which they
  // see signals is the one in Features(), so moving a line here does not change it.
  TNewWindows FNewWindows{*this};
  TPermissionPrompts FPermissions{*this};
  TNavigationGlue FNavigation{*this};
  TRecovery FRecovery{*this};
  TPageChannel FPageChannel{*this};
  TDownloads FDownloads{*this};
  TScriptDialogs FDialogs{*this};
  TViewEvents FViewEvents{*this};
  // With this one there are ten features, the size of the array Features() returns. A new feature
  // needs a larger array and a place in its order; an entry left out would be a null pointer in
  // the array.
  TEngineWindow FEngineWindow{*this};

  // WebKit knows a script by its WebKitUserScript pointer and has no text id for it, so this map
  // is what leads from one to the other. The pointers are plain: erasing an entry releases
  // nothing, and a reference held for it must be dropped with webkit_user_script_unref.
  std::map<std::string, WebKitUserScript*> FScripts;
  UINT64 FNextScriptId = 0;
};

}  // namespace engine
