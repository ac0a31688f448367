#pragma once
// The browser control: a windowed control that hosts one web view of the runtime in its own
// window. It turns the runtime's two-stage creation (environment, then controller) into a small
// state machine ending in OnCreateWebViewCompleted, owns the runtime objects until it closes them,
// and forwards the runtime's events to the program's handlers.

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>

#include "EventArgs.h"
#include "EventRegistration.h"
#include "abi/ComPtr.h"
#include "abi/WebView2.h"
#include "platform/Forms.h"

namespace webhost {

enum class TBrowserControlState { None = 0, Creating = 1, Created = 2, Failed = 3 };

class TCustomWebViewControl;

// Event types; Sender is always the control.
using TWebViewStatusEvent = std::function<void(TCustomWebViewControl* Sender, HRESULT AResult)>;
using TNavigationCompletedEvent =
    std::function<void(TCustomWebViewControl* Sender, bool IsSuccess, COREWEBVIEW2_WEB_ERROR_STATUS WebErrorStatus)>;
using TWebMessageReceivedEvent =
    std::function<void(TCustomWebViewControl* Sender, TWebMessageReceivedEventArgs* Args)>;
using TExecuteScriptEvent =
    std::function<void(TCustomWebViewControl* Sender, HRESULT AResult, const WString& AResultObjectAsJson)>;
using TSourceChangedEvent = std::function<void(TCustomWebViewControl* Sender, bool IsNewDocument)>;
using TContentLoadingEvent =
    std::function<void(TCustomWebViewControl* Sender, bool IsErrorPage, UINT64 NavigationID)>;
using TDocumentTitleChangedEvent =
    std::function<void(TCustomWebViewControl* Sender, const WString& ADocumentTitle)>;
using TProcessFailedEvent =
    std::function<void(TCustomWebViewControl* Sender, COREWEBVIEW2_PROCESS_FAILED_KIND ProcessFailedKind)>;
using TContainsFullScreenElementChangedEvent =
    std::function<void(TCustomWebViewControl* Sender, bool ContainsFullScreenElement)>;
using TZoomFactorChangedEvent = std::function<void(TCustomWebViewControl* Sender, double AZoomFactor)>;
using TDevToolsProtocolEventReceivedEvent = std::function<void(
    TCustomWebViewControl* Sender, const WString& CDPEventName, const WString& AParameterObjectAsJson)>;
using TPrintCompletedEvent =
    std::function<void(TCustomWebViewControl* Sender, HRESULT ErrorCode, COREWEBVIEW2_PRINT_STATUS PrintStatus)>;
using TPrintToPDFCompletedEvent =
    std::function<void(TCustomWebViewControl* Sender, HRESULT ErrorCode, bool IsSuccessful)>;
using TNotifyEvent = std::function<void(TCustomWebViewControl* Sender)>;
using TNavigationStartingEvent =
    std::function<void(TCustomWebViewControl* Sender, TNavigationStartingEventArgs* Args)>;
using TNewWindowRequestedEvent =
    std::function<void(TCustomWebViewControl* Sender, TNewWindowRequestedEventArgs* Args)>;
using TWebResourceRequestedEvent =
    std::function<void(TCustomWebViewControl* Sender, TWebResourceRequestedEventArgs* Args)>;
using TScriptDialogOpeningEvent =
    std::function<void(TCustomWebViewControl* Sender, TScriptDialogOpeningEventArgs* Args)>;
using TPermissionRequestedEvent =
    std::function<void(TCustomWebViewControl* Sender, TPermissionRequestedEventArgs* Args)>;
using TDownloadStartingEvent =
    std::function<void(TCustomWebViewControl* Sender, TDownloadStartingEventArgs* Args)>;

// The control's exception: a message and the HRESULT behind it.
class EWebViewError : public std::runtime_error {
 public:
  enum class TMessageId { CreateFailed, NotInitialized };

  EWebViewError(const WString& message, HRESULT errorCode);
  static EWebViewError CreateRes(TMessageId message, HRESULT errorCode);

  HRESULT ErrorCode() const { return FErrorCode; }
  const WString& Message() const { return FMessage; }

 private:
  WString FMessage;
  HRESULT FErrorCode;
};

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// The host's options object that the runtime reads at environment creation.
class TCoreWebView2EnvironmentOptions final : public ComObject<ICoreWebView2EnvironmentOptions> {
 public:
  HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) override;
  HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) override;
  HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) override;
  HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) override;

 private:
  WString FAdditionalBrowserArguments;
  WString FLanguage;
  WString FTargetCompatibleBrowserVersion;
  BOOL FAllowSingleSignOnUsingOSPrimaryAccount = 0;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// The expansion of `path` by the platform's environment rules; empty when there is nothing to
// expand or expansion fails.
WString ExpandEnvironmentPath(const WString& path);

class TCustomWebViewControl : public platform::TWinControl {
 public:
  explicit TCustomWebViewControl(platform::TComponent* owner);
  ~TCustomWebViewControl() override;

  // Starts creation unless a web view exists, one is being created, or the system is too old.
  void CreateWebView();
  // Unregisters the runtime events, closes and releases the web view.
  void CloseWebView();
  // Re-creates the web view and returns to the page it showed.
  void ReinitializeWebView();

  // Navigates; without a web view, starts creation and keeps the URL for when it is ready.
  bool Navigate(const WString& AUri);
  // Runs a script in the page; its result arrives in OnExecuteScript.
  void ExecuteScript(const WString& JavaScript);
  // The shown page's address; empty without a web view and for about:blank.
  WString LocationURL();
  void SetFocus() override;
  // The page's title; empty without a web view.
  WString DocumentTitle();
  // The controller's zoom factor; 0 without one.
  double ZoomFactor();

  // Thin pass-throughs to the runtime: each records its result in LastErrorCode and, unless said
  // otherwise, does nothing without a web view. Those that need a newer runtime interface record
  // E_NOINTERFACE where the runtime lacks it.
  bool NavigateToString(const WString& AHTMLContent);
  bool NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* ARequest);
  bool GoBack();
  bool GoForward();
  bool Refresh();
  bool Stop();
  bool CanGoBack();
  bool CanGoForward();
  // The runtime's browser process; 0 without a web view.
  UINT32 BrowserProcessID();
  // The runtime's version; without a web view, that of the runtime the loader would start.
  WString BrowserVersionInfo();
  bool ContainsFullScreenElement();
  // Writes an image of the page into a new file (emptied if it exists) or into the given stream;
  // the outcome arrives in OnCapturePreviewCompleted, after the file has been closed.
  bool CapturePreview(const WString& AFileName,
                      COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT AImageFormat = COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_PNG);
  bool CapturePreview(IStream* AStream,
                      COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT AImageFormat = COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT_PNG);
  // Prints without a dialog; null settings print with the defaults. Outcome in OnPrintCompleted.
  bool Print(ICoreWebView2PrintSettings* APrintSettings = nullptr);
  // Outcome in OnPrintToPDFCompleted.
  bool PrintToPDF(const WString& AResultFilePath, ICoreWebView2PrintSettings* APrintSettings = nullptr);
  bool ShowPrintUI(COREWEBVIEW2_PRINT_DIALOG_KIND APrintDialogKind = COREWEBVIEW2_PRINT_DIALOG_KIND_BROWSER);
  // A settings object for Print and PrintToPDF, made by the environment; null when there is no
  // environment or it cannot make one.
  ComPtr<ICoreWebView2PrintSettings> CreatePrintSettings();
  bool AddWebResourceRequestedFilter(const WString& AUri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT AResourceContext);
  bool RemoveWebResourceRequestedFilter(const WString& AUri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT AResourceContext);
  // Delivers the DevTools-protocol event of that name to OnDevToolsProtocolEventReceived until
  // the web view closes. Subscribing again to the same event changes nothing.
  bool SubscribeToCDPEvent(const WString& ACDPEventName);
  // Closes the web view and lets go of the environment, so that the runtime ends the browser
  // process serving them. False when closing failed.
  bool CloseBrowserProcess();
  // Re-creates the web view in a new browser process and returns to the page it showed.
  void ReinitializeWebViewWithNewBrowser();

  // The web view's settings. Without a settings object they raise EWebViewError (E_FAIL), and
  // so does a getter when the runtime cannot read the value; a refused write is only recorded.
  bool BuiltInErrorPageEnabled();
  void SetBuiltInErrorPageEnabled(bool value);
  bool DefaultContextMenusEnabled();
  void SetDefaultContextMenusEnabled(bool value);
  bool DefaultScriptDialogsEnabled();
  void SetDefaultScriptDialogsEnabled(bool value);
  bool DevToolsEnabled();
  void SetDevToolsEnabled(bool value);
  bool ScriptEnabled();
  void SetScriptEnabled(bool value);
  bool StatusBarEnabled();
  void SetStatusBarEnabled(bool value);
  bool WebMessageEnabled();
  void SetWebMessageEnabled(bool value);
  bool ZoomControlEnabled();
  void SetZoomControlEnabled(bool value);

  const WString& UserDataFolder() const { return FUserDataFolder; }
  void SetUserDataFolder(const WString& value) { FUserDataFolder = value; }
  const WString& BrowserExecutableFolder() const { return FBrowserExecutableFolder; }
  void SetBrowserExecutableFolder(const WString& value) { FBrowserExecutableFolder = value; }
  const WString& AdditionalBrowserArguments() const { return FAdditionalBrowserArguments; }
  void SetAdditionalBrowserArguments(const WString& value) { FAdditionalBrowserArguments = value; }
  const WString& Language() const { return FLanguage; }
  void SetLanguage(const WString& value) { FLanguage = value; }
  const WString& TargetCompatibleBrowserVersion() const { return FTargetCompatibleBrowserVersion; }
  void SetTargetCompatibleBrowserVersion(const WString& value) { FTargetCompatibleBrowserVersion = value; }
  bool AllowSingleSignOnUsingOSPrimaryAccount() const { return FAllowSingleSignOnUsingOSPrimaryAccount; }
  void SetAllowSingleSignOnUsingOSPrimaryAccount(bool value) { FAllowSingleSignOnUsingOSPrimaryAccount = value; }

  TBrowserControlState BrowserControlState() const { return FBrowserControlState; }
  HRESULT LastErrorCode() const { return FLastErrorCode; }
  ICoreWebView2* DefaultInterface() const { return FWebView.get(); }
  ICoreWebView2Controller* ControllerInterface() const { return FWebViewController.get(); }
  ICoreWebView2Environment* EnvironmentInterface() const { return FWebViewEnvironment.get(); }
  ICoreWebView2Settings* SettingsInterface() const { return FWebViewSettings.get(); }
  bool WebViewCreated() const;
  double SizeRatio() const { return FSizeRatio; }
  void SetSizeRatio(double value);

 protected:
  void CreateWnd() override;
  void Resize() override;
  void DoEnter() override;
  void VisibleChanged() override;
  void SysCommand(unsigned command) override;

  TWebViewStatusEvent FOnCapturePreviewCompleted;
  TContainsFullScreenElementChangedEvent FOnContainsFullScreenElementChanged;
  TContentLoadingEvent FOnContentLoading;
  TWebViewStatusEvent FOnCreateWebViewCompleted;
  TDevToolsProtocolEventReceivedEvent FOnDevToolsProtocolEventReceived;
  TDocumentTitleChangedEvent FOnDocumentTitleChanged;
  TDownloadStartingEvent FOnDownloadStarting;
  TExecuteScriptEvent FOnExecuteScript;
  TNavigationStartingEvent FOnFrameNavigationStarting;
  TNavigationCompletedEvent FOnFrameNavigationCompleted;
  TNotifyEvent FOnHistoryChanged;
  TNavigationStartingEvent FOnNavigationStarting;
  TNavigationCompletedEvent FOnNavigationCompleted;
  TNewWindowRequestedEvent FOnNewWindowRequested;
  TPermissionRequestedEvent FOnPermissionRequested;
  TPrintCompletedEvent FOnPrintCompleted;
  TPrintToPDFCompletedEvent FOnPrintToPDFCompleted;
  TProcessFailedEvent FOnProcessFailed;
  TScriptDialogOpeningEvent FOnScriptDialogOpening;
  TSourceChangedEvent FOnSourceChanged;
  TWebMessageReceivedEvent FOnWebMessageReceived;
  TWebResourceRequestedEvent FOnWebResourceRequested;
  TNotifyEvent FOnWindowCloseRequested;
  TZoomFactorChangedEvent FOnZoomFactorChanged;

 private:
  friend struct TEventRows;

  using TSettingGetter = HRESULT (STDMETHODCALLTYPE ICoreWebView2Settings::*)(BOOL*);
  using TSettingSetter = HRESULT (STDMETHODCALLTYPE ICoreWebView2Settings::*)(BOOL);

  void StartWebViewCreation();
  // CloseWebView's work; returns what the controller's Close answered (S_OK without one).
  HRESULT CloseRuntimeObjects();
  bool StartCapture(IStream* stream, COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT format);
  // The web view as a newer interface; null without a web view or when the runtime lacks it.
  template <class TInterface>
  ComPtr<TInterface> WebViewAs() const {
    return FWebView.query<TInterface>();
  }
  bool ReadSetting(TSettingGetter getter);
  void WriteSetting(TSettingSetter setter, bool value);
  HRESULT CreateCoreWebView2EnvironmentCompleted(HRESULT result, ICoreWebView2Environment* environment);
  HRESULT CreateCoreWebView2ControllerCompleted(HRESULT result, ICoreWebView2Controller* controller);
  bool CheckHResult(HRESULT hr);
  // Raises OnCreateWebViewCompleted; false when its handler freed the control, which must then
  // touch nothing of itself. Any program handler may run a loop, such as a message box's, in which
  // the user closes the form that owns the control.
  bool RaiseCreateWebViewCompleted(HRESULT result);
  void RegisterEvents();
  // Subscribes one runtime event of `source`, handled by `row`; adding an event to the control is
  // one such line in RegisterEvents.
  template <class TSource, class THandler, class TSender, class TArgs>
  void Subscribe(TSource* source, HRESULT (STDMETHODCALLTYPE TSource::*add)(THandler*, EventRegistrationToken*),
                 HRESULT (STDMETHODCALLTYPE TSource::*remove)(EventRegistrationToken),
                 void (*row)(TCustomWebViewControl*, TSender*, TArgs*));
  void ApplyBounds();
  void MoveFocusIntoPage();
  void WebViewGotFocus();
  void WebViewLostFocus();
  void MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventArgs* args);
  void AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventArgs* args);

  TBrowserControlState FBrowserControlState = TBrowserControlState::None;
  ComPtr<ICoreWebView2Environment> FWebViewEnvironment;
  ComPtr<ICoreWebView2Controller> FWebViewController;
  ComPtr<ICoreWebView2> FWebView;
  ComPtr<ICoreWebView2_4> FWebView4;
  ComPtr<ICoreWebView2Settings> FWebViewSettings;
  double FSizeRatio = 0;
  HRESULT FLastErrorCode = 0;
  bool FWebViewFocusEventActive = false;
  WString FLastURI;
  WString FBrowserExecutableFolder;
  WString FUserDataFolder;
  bool FInternalClose = false;
  WString FAdditionalBrowserArguments;
  WString FLanguage;
  WString FTargetCompatibleBrowserVersion;
  bool FAllowSingleSignOnUsingOSPrimaryAccount = false;

  // Every runtime event subscribed to since the web view was made, handed back together when it
  // closes; and the DevTools-protocol events among them, by name, each subscribed once.
  TEventRegistrationList FEventRegistrations;
  std::set<WString> FDevToolsProtocolEventNames;

  // The handlers the runtime holds refer to the control through this, weakly: the runtime may
  // call them after the control is gone.
  std::shared_ptr<TCustomWebViewControl*> FSelf;
};

// Publishes the control's properties and events; adds no behaviour.
class TWebViewControl : public TCustomWebViewControl {
 public:
  using TCustomWebViewControl::TCustomWebViewControl;

#define BRISVANE_PUBLISH_EVENT(Type, Name)                          \
  const Type& On##Name() const { return FOn##Name; }                \
  void SetOn##Name(Type handler) { FOn##Name = std::move(handler); }

  BRISVANE_PUBLISH_EVENT(TWebViewStatusEvent, CapturePreviewCompleted)
  BRISVANE_PUBLISH_EVENT(TContainsFullScreenElementChangedEvent, ContainsFullScreenElementChanged)
  BRISVANE_PUBLISH_EVENT(TContentLoadingEvent, ContentLoading)
  BRISVANE_PUBLISH_EVENT(TWebViewStatusEvent, CreateWebViewCompleted)
  BRISVANE_PUBLISH_EVENT(TDevToolsProtocolEventReceivedEvent, DevToolsProtocolEventReceived)
  BRISVANE_PUBLISH_EVENT(TDocumentTitleChangedEvent, DocumentTitleChanged)
  BRISVANE_PUBLISH_EVENT(TDownloadStartingEvent, DownloadStarting)
  BRISVANE_PUBLISH_EVENT(TExecuteScriptEvent, ExecuteScript)
  BRISVANE_PUBLISH_EVENT(TNavigationStartingEvent, FrameNavigationStarting)
  BRISVANE_PUBLISH_EVENT(TNavigationCompletedEvent, FrameNavigationCompleted)
  BRISVANE_PUBLISH_EVENT(TNotifyEvent, HistoryChanged)
  BRISVANE_PUBLISH_EVENT(TNavigationStartingEvent, NavigationStarting)
  BRISVANE_PUBLISH_EVENT(TNavigationCompletedEvent, NavigationCompleted)
  BRISVANE_PUBLISH_EVENT(TNewWindowRequestedEvent, NewWindowRequested)
  BRISVANE_PUBLISH_EVENT(TPermissionRequestedEvent, PermissionRequested)
  BRISVANE_PUBLISH_EVENT(TPrintCompletedEvent, PrintCompleted)
  BRISVANE_PUBLISH_EVENT(TPrintToPDFCompletedEvent, PrintToPDFCompleted)
  BRISVANE_PUBLISH_EVENT(TProcessFailedEvent, ProcessFailed)
  BRISVANE_PUBLISH_EVENT(TScriptDialogOpeningEvent, ScriptDialogOpening)
  BRISVANE_PUBLISH_EVENT(TSourceChangedEvent, SourceChanged)
  BRISVANE_PUBLISH_EVENT(TWebMessageReceivedEvent, WebMessageReceived)
  BRISVANE_PUBLISH_EVENT(TWebResourceRequestedEvent, WebResourceRequested)
  BRISVANE_PUBLISH_EVENT(TNotifyEvent, WindowCloseRequested)
  BRISVANE_PUBLISH_EVENT(TZoomFactorChangedEvent, ZoomFactorChanged)

#undef BRISVANE_PUBLISH_EVENT
};

}  // namespace webhost
