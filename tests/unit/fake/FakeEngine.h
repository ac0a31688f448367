#pragma once
// A scriptable stand-in for the web runtime, for the browser control's unit tests. It answers
// through the runtime's own COM interfaces and loader exports, queues every completion until the
// test delivers it, records what it was asked, and fires events when the test says so. Nothing
// happens on its own: no navigation completes and no event arrives unless a test fires it.
//
// Conventions:
// - Text crosses this API as UTF-8 std::string; the COM side is UTF-16 as the runtime's is.
// - Knobs are public fields, read when the call they govern is made; a completion's result knob
//   (EnvironmentCompletedResult, ExecuteScriptResultJson, ...) is read when it is delivered.
// - Results (failure injection) live on FakeRuntime; the state of one web view (its source,
//   title, bounds, settings values) lives on that object, reached through WebView() and friends.
// - Every call on an environment, controller, web view, settings object or DevTools receiver is
//   appended to Calls, scripted or not; unscripted ones answer E_NOTIMPL.
// - After the controller's Close, every method of the controller, its web view, its settings and
//   its receivers fails with kInvalidState, as the runtime's do, and the registered handlers are
//   released; registrations not removed before stay counted by RegistrationCount(). A
//   controller's last release closes it the same way. Completions already queued are still
//   delivered as scripted.

#include <array>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "abi/ComPtr.h"
#include "abi/WebView2.h"

namespace fake {

// What the runtime's methods answer once the web view has been closed.
inline const HRESULT kInvalidState = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);

// The runtime events a host can register, plus a DevTools receiver's protocol events.
enum class Event {
  NavigationStarting,
  NavigationCompleted,
  SourceChanged,
  HistoryChanged,
  ContentLoading,
  DocumentTitleChanged,
  NewWindowRequested,
  FrameNavigationStarting,
  FrameNavigationCompleted,
  WebResourceRequested,
  ScriptDialogOpening,
  PermissionRequested,
  ProcessFailed,
  WebMessageReceived,
  ContainsFullScreenElementChanged,
  WindowCloseRequested,
  DownloadStarting,  // ICoreWebView2_4
  ZoomFactorChanged,  // this and the rest: controller
  MoveFocusRequested,
  AcceleratorKeyPressed,
  GotFocus,
  LostFocus,
  DevToolsProtocolEventReceived,  // a DevTools receiver of the web view
};

// The 22 events the control registers, in its registration order.
inline constexpr std::array<Event, 22> kControlEvents = {
    Event::NavigationStarting,       Event::NavigationCompleted,
    Event::SourceChanged,            Event::HistoryChanged,
    Event::ContentLoading,           Event::DocumentTitleChanged,
    Event::NewWindowRequested,       Event::FrameNavigationStarting,
    Event::FrameNavigationCompleted, Event::WebResourceRequested,
    Event::ScriptDialogOpening,      Event::PermissionRequested,
    Event::ProcessFailed,            Event::WebMessageReceived,
    Event::ContainsFullScreenElementChanged, Event::WindowCloseRequested,
    Event::DownloadStarting,         Event::ZoomFactorChanged,
    Event::MoveFocusRequested,       Event::AcceleratorKeyPressed,
    Event::GotFocus,                 Event::LostFocus,
};

// The event's name as in its add_/remove_ methods: "NavigationCompleted".
const char* EventName(Event event);
// True for the five events registered on the controller rather than on the web view.
bool IsControllerEvent(Event event);

enum class ObjectKind { Environment, Controller, WebView, Settings, DevToolsReceiver, Args };

// One call of CreateCoreWebView2EnvironmentWithOptions, as the runtime saw it.
struct EnvironmentRequest {
  std::optional<std::string> BrowserExecutableFolder;  // nullopt: a null pointer
  std::optional<std::string> UserDataFolder;
  bool HadOptions = false;
  // Read through the options object's getters; nullopt when a getter failed or gave no text.
  std::optional<std::string> AdditionalBrowserArguments;
  std::optional<std::string> Language;
  std::optional<std::string> TargetCompatibleBrowserVersion;
  std::optional<BOOL> AllowSingleSignOnUsingOSPrimaryAccount;
};

// What firing an event did.
struct Fired {
  int Handlers = 0;           // handlers invoked; 0 when none was registered
  HRESULT Result = S_FALSE;   // the last handler's return value; S_FALSE when none ran
  bool Handled = false;       // the args' Handled after the handlers ran, where the args have one
  bool Cancel = false;        // the args' Cancel after the handlers ran, where the args have one
  std::vector<std::string> ArgsCalls;  // puts and actions the handlers made on the args, in order
};

namespace detail {
class ObjectBase;
class EnvironmentObject;
class ControllerObject;
class WebViewObject;
class DevToolsReceiverObject;
}  // namespace detail

// The state of one settings object; its getters and setters read and write these.
class FakeSettings {
 public:
  BOOL IsScriptEnabled = TRUE;
  BOOL IsWebMessageEnabled = TRUE;
  BOOL AreDefaultScriptDialogsEnabled = TRUE;
  BOOL IsStatusBarEnabled = TRUE;
  BOOL AreDevToolsEnabled = TRUE;
  BOOL AreDefaultContextMenusEnabled = TRUE;
  BOOL AreHostObjectsAllowed = TRUE;
  BOOL IsZoomControlEnabled = TRUE;
  BOOL IsBuiltInErrorPageEnabled = TRUE;

  ICoreWebView2Settings* Interface();

 protected:
  FakeSettings() = default;
  ~FakeSettings() = default;
};

// The state of one web view.
class FakeWebView {
 public:
  std::string Source = "about:blank";  // get_Source; a successful Navigate sets it
  std::string DocumentTitle;
  BOOL ContainsFullScreenElement = FALSE;
  BOOL CanGoBack = FALSE;
  BOOL CanGoForward = FALSE;
  UINT32 BrowserProcessId = 4242;
  // Scripts registered to run at document creation and not removed, by id.
  std::map<std::string, std::string> DocumentScripts;

  ICoreWebView2* Interface();
  FakeSettings* Settings();
  bool IsClosed() const;

 protected:
  FakeWebView() = default;
  ~FakeWebView() = default;
};

// The state of one controller.
class FakeController {
 public:
  RECT Bounds{0, 0, 0, 0};
  BOOL IsVisible = TRUE;
  double ZoomFactor = 1.0;
  HWND ParentWindow = nullptr;  // as given to CreateCoreWebView2Controller

  ICoreWebView2Controller* Interface();
  FakeWebView* WebView();
  bool IsClosed() const;

 protected:
  FakeController() = default;
  ~FakeController() = default;
};

class FakeEnvironment {
 public:
  ICoreWebView2Environment* Interface();

 protected:
  FakeEnvironment() = default;
  ~FakeEnvironment() = default;
};

// One per test. While it lives, the loader (webhost::LoaderExports) reaches it instead of the
// real library. Runtimes may nest: the loader reaches the newest; when that one goes, the one
// created before it is installed again and the loader opens afresh. Objects a runtime made keep
// answering from that runtime whichever is installed.
class FakeRuntime {
 public:
  FakeRuntime();
  ~FakeRuntime();
  FakeRuntime(const FakeRuntime&) = delete;
  FakeRuntime& operator=(const FakeRuntime&) = delete;

  // --- knobs: the loader
  bool LoaderAvailable = true;             // false: opening the library gives nothing
  bool LoaderHasCreateEnvironment = true;  // false: the library lacks that export
  std::string BrowserVersion = "120.0.2210.91";
  HRESULT BrowserVersionResult = S_OK;  // GetCoreWebView2BrowserVersionString, get_BrowserVersionString

  // --- knobs: the creation chain
  HRESULT CreateEnvironmentResult = S_OK;     // immediate; a failure queues no completion
  HRESULT EnvironmentCompletedResult = S_OK;  // a failure hands a null environment
  HRESULT CreateControllerResult = S_OK;      // immediate; a failure queues no completion
  HRESULT ControllerCompletedResult = S_OK;   // a failure hands a null controller
  HRESULT GetCoreWebView2Result = S_OK;       // a failure gives no web view
  HRESULT GetSettingsResult = S_OK;           // a failure gives no settings
  bool SupportsWebView4 = true;               // false: QueryInterface refuses ICoreWebView2_2.._4

  // --- knobs: the controller
  HRESULT PutBoundsResult = S_OK;     // a failure leaves Bounds unchanged; so for the others
  HRESULT PutIsVisibleResult = S_OK;
  HRESULT MoveFocusResult = S_OK;
  HRESULT GetZoomFactorResult = S_OK;
  HRESULT CloseResult = S_OK;  // a failure leaves the web view open

  // --- knobs: the web view
  HRESULT NavigateResult = S_OK;
  HRESULT GetSourceResult = S_OK;
  HRESULT GetDocumentTitleResult = S_OK;
  HRESULT GetContainsFullScreenElementResult = S_OK;
  HRESULT ExecuteScriptResult = S_OK;  // immediate; a failure queues no completion
  HRESULT ExecuteScriptCompletedResult = S_OK;
  std::string ExecuteScriptResultJson = "null";
  HRESULT AddScriptResult = S_OK;  // immediate; a failure queues no completion
  HRESULT AddScriptCompletedResult = S_OK;  // success: ids "script-1", "script-2", ...; failure: null id
  HRESULT RemoveScriptResult = S_OK;
  HRESULT GetDevToolsReceiverResult = S_OK;
  HRESULT CapturePreviewResult = S_OK;  // immediate; a failure queues no completion
  HRESULT CapturePreviewCompletedResult = S_OK;
  // NavigateToString, Reload, Stop, GoBack, GoForward, get_CanGoBack, get_CanGoForward,
  // get_BrowserProcessId, OpenDevToolsWindow, Add/RemoveWebResourceRequestedFilter.
  HRESULT PassThroughResult = S_OK;
  // A failure here is what add_<Event> answers, registering nothing.
  std::map<Event, HRESULT> AddEventResults;

  // --- knobs: settings and event args
  HRESULT SettingsGetResult = S_OK;  // every settings getter
  HRESULT SettingsPutResult = S_OK;  // every settings setter
  // An args method named here ("get_IsSuccess", "put_Handled", ...) answers that result and does
  // nothing else, on every args object that has it.
  std::map<std::string, HRESULT> ArgsMethodResults;

  // --- records
  int LoadAttempts = 0;  // times the loader tried to open the library
  std::vector<EnvironmentRequest> EnvironmentRequests;
  HWND ControllerParentWindow = nullptr;  // the latest given to CreateCoreWebView2Controller
  // Every call on the runtime's objects and exports: "Navigate(http://a/)",
  // "put_Bounds(0,0,512,384)", "put_IsVisible(-1)" (a BOOL as passed), "MoveFocus(0)",
  // "add_NavigationCompleted", "remove_NavigationCompleted", "Close", "ExecuteScript(<text>)",
  // "AddScriptToExecuteOnDocumentCreated(<text>)", "RemoveScriptToExecuteOnDocumentCreated(<id>)",
  // "get_Settings", "CreateCoreWebView2EnvironmentWithOptions", "CreateCoreWebView2Controller".
  std::vector<std::string> Calls;
  std::vector<std::string> UnscriptedCalls;  // the calls of Calls that answered E_NOTIMPL
  int UnmatchedRemoves = 0;  // remove_ calls whose token was not registered on that object
  std::vector<HRESULT> CompletionReturns;  // what each delivered completion handler returned

  // Entries of Calls equal to `call`, or starting with `prefix`.
  int Count(std::string_view call) const;
  int CountPrefix(std::string_view prefix) const;
  // Index in Calls of the first entry equal to `call` at or after `from`; -1 when there is none.
  int IndexOf(std::string_view call, std::size_t from = 0) const;

  // --- completions
  // Delivers the queued completions in order, including any queued meanwhile; returns how many.
  int RunPending();
  // Delivers the oldest queued completion only; false when none was queued.
  bool RunNext();
  std::size_t PendingCount() const { return FPending.size(); }

  // --- objects: the latest of each, null when none is alive
  FakeEnvironment* Environment() const;
  FakeController* Controller() const;
  FakeWebView* WebView() const;
  FakeSettings* Settings() const;  // the latest web view's
  int Created(ObjectKind kind) const { return FCreated[Index(kind)]; }
  int Alive(ObjectKind kind) const { return FAlive[Index(kind)]; }
  int ArgsAlive() const { return Alive(ObjectKind::Args); }

  // --- registrations
  // Whether the latest, open web view (or controller, for its events) has a handler for `event`.
  bool HasHandler(Event event) const;
  bool HasDevToolsHandler(std::string_view eventName) const;
  // Adds not matched by a remove, on every object of this runtime, closed or gone included.
  int RegistrationCount(Event event) const;
  int RegistrationCount() const;

  // --- firing events into the latest web view or controller. Each calls every handler
  // registered there, on a copy of the list, with a fresh args object holding the given values
  // (null args for the events that have none, as the runtime passes).
  Fired FireNavigationStarting(const std::string& uri, bool isUserInitiated = true,
                               bool isRedirected = false, UINT64 navigationId = 1);
  Fired FireNavigationCompleted(bool isSuccess,
                                COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN,
                                UINT64 navigationId = 1);
  Fired FireSourceChanged(bool isNewDocument);
  Fired FireHistoryChanged();
  Fired FireContentLoading(bool isErrorPage, UINT64 navigationId = 1);
  Fired FireDocumentTitleChanged();  // the handler reads WebView()->DocumentTitle
  Fired FireDocumentTitleChanged(const std::string& title);  // sets it first
  Fired FireNewWindowRequested(const std::string& uri, bool isUserInitiated = true);
  Fired FireFrameNavigationStarting(const std::string& uri, bool isUserInitiated = true,
                                    bool isRedirected = false, UINT64 navigationId = 1);
  Fired FireFrameNavigationCompleted(bool isSuccess,
                                     COREWEBVIEW2_WEB_ERROR_STATUS status = COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN,
                                     UINT64 navigationId = 1);
  Fired FireWebResourceRequested(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context = COREWEBVIEW2_WEB_RESOURCE_CONTEXT_DOCUMENT);
  Fired FireScriptDialogOpening(COREWEBVIEW2_SCRIPT_DIALOG_KIND kind, const std::string& uri = "http://a/",
                                const std::string& message = "", const std::string& defaultText = "");
  Fired FirePermissionRequested(COREWEBVIEW2_PERMISSION_KIND kind, const std::string& uri = "http://a/",
                                bool isUserInitiated = true);
  Fired FireProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind);
  // TryGetWebMessageAsString answers when `json` is a JSON string, else E_INVALIDARG.
  Fired FireWebMessage(const std::string& json, const std::string& source = "http://a/");
  // The handler reads WebView()->ContainsFullScreenElement; GetContainsFullScreenElementResult
  // fails that read.
  Fired FireContainsFullScreenElementChanged();
  Fired FireWindowCloseRequested();
  Fired FireDownloadStarting(const std::string& resultFilePath = "download.bin");
  Fired FireZoomFactorChanged();  // the handler reads Controller()->ZoomFactor
  Fired FireZoomFactorChanged(double zoomFactor);  // sets it first
  Fired FireMoveFocusRequested(COREWEBVIEW2_MOVE_FOCUS_REASON reason);
  // Handled tells whether a handler called put_Handled(TRUE).
  Fired FireAcceleratorKey(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtualKey, INT lParam);
  Fired FireGotFocus();
  Fired FireLostFocus();
  Fired FireDevToolsProtocolEvent(const std::string& eventName, const std::string& parameterJson);

 private:
  friend class detail::ObjectBase;
  friend class detail::EnvironmentObject;
  friend class detail::ControllerObject;
  friend class detail::WebViewObject;
  friend class detail::DevToolsReceiverObject;

  static constexpr std::size_t kObjectKinds = 6;
  static std::size_t Index(ObjectKind kind) { return static_cast<std::size_t>(kind); }

  struct Registration {
    int SourceId;        // the web view or controller the event belongs to
    Event Kind;
    std::string Detail;  // the DevTools event name; empty otherwise
    INT64 Token;
    ComPtr<IUnknown> Handler;  // null once its source is closed or gone
  };

  // Points the loader at the newest runtime.
  static void Install();
  // The loader's exports while a runtime is installed; they reach the newest.
  static HRESULT STDAPICALLTYPE ExportCreateEnvironmentWithOptions(
      PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
  static HRESULT STDAPICALLTYPE ExportGetBrowserVersionString(PCWSTR browserExecutableFolder,
                                                               LPWSTR* versionInfo);
  static HRESULT STDAPICALLTYPE ExportCreateEnvironment(
      ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
  static HRESULT STDAPICALLTYPE ExportCompareBrowserVersions(PCWSTR version1, PCWSTR version2, int* result);

  HRESULT CreateEnvironment(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                            ICoreWebView2EnvironmentOptions* options,
                            ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
  void Queue(std::function<void()> completion) { FPending.push_back(std::move(completion)); }
  HRESULT AddRegistration(int sourceId, Event event, const std::string& detail, IUnknown* handler,
                          EventRegistrationToken* token);
  HRESULT RemoveRegistration(int sourceId, Event event, const std::string& detail,
                             EventRegistrationToken token);
  void DropHandlers(int sourceId);
  std::vector<ComPtr<IUnknown>> HandlersOf(int sourceId, Event event, const std::string& detail) const;
  int LatestSourceOf(Event event) const;  // 0 when there is no open source
  // Calls the handlers of E on its latest open source; `detail` picks a DevTools event by name.
  template <Event E, class TArgs>
  Fired Fire(const std::string& detail, TArgs* args);

  std::shared_ptr<FakeRuntime*> FLink;  // what the objects reach the runtime through; cleared on destruction
  std::deque<std::function<void()>> FPending;
  std::vector<Registration> FRegistrations;
  INT64 FLastToken = 0;
  int FLastObjectId = 0;
  int FLastScriptId = 0;
  std::array<int, kObjectKinds> FCreated{};
  std::array<int, kObjectKinds> FAlive{};
  detail::EnvironmentObject* FEnvironment = nullptr;
  detail::ControllerObject* FController = nullptr;
  detail::WebViewObject* FWebView = nullptr;
};

}  // namespace fake
