/*
 * Hosts a web view in a window control and turns the runtime's asynchronous calls into program
 * events. Creation runs in stages: StartWebViewCreation asks for an environment, its completion
 * asks for a controller, and that completion fetches the view and settings, reports, subscribes to
 * events, sizes the view and loads the stored address. Callbacks reach the control through a weak
 * reference to FSelf, and several methods test such a reference before they go on after a program
 * handler. FBrowserControlState guards against a second creation, and CheckHResult keeps the
 * latest result it was given.
 */
#include "WebViewControl.h"

#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "FileStream.h"
#include "LoaderLibrary.h"
#include "platform/System.h"
#include "text/Ascii.h"

namespace webhost {

namespace {

// The runtime's convention for a true BOOL that the host passes in.
constexpr BOOL AsBool(bool value) { return value ? -1 : 0; }

WString Text(const char* ascii) {
  const platform::String text = platform::FromAscii(ascii);
  return WString(text.begin(), text.end());
}

std::string Utf8(const WString& text) {
  return platform::ToUtf8(platform::StringView(text.data(), text.size()));
}

// An empty string counts as blank, as does one made only of units up to 0x20, such as spaces, tabs
// and line ends. Navigate uses this to keep such an address from replacing the stored one.
bool IsBlank(const WString& text) {
  for (WCHAR c : text) {
    if (c > 0x20) return false;
  }
  return true;
}

// Program handlers run from inside runtime callbacks: nothing may escape into the runtime, so an
// exception is shown the way the loop shows one, and the callback still answers S_OK.
using platform::Guarded;

}  // namespace

// ---------------------------------------------------------------------------------------------
// EWebViewError and the options object

EWebViewError::EWebViewError(const WString& message, HRESULT errorCode)
    : std::runtime_error(Utf8(message)), FMessage(message), FErrorCode(errorCode) {}

EWebViewError EWebViewError::CreateRes(TMessageId message, HRESULT errorCode) {
  switch (message) {
    case TMessageId::CreateFailed:
      return EWebViewError(Text("Failed to create the web view control"), errorCode);
    case TMessageId::NotInitialized:
      break;
  }
  return EWebViewError(Text("The underlying WebView2 control is not initialized"), errorCode);
}

namespace {

// Stores a copy of the runtime's text; E_FAIL when the copy cannot be made.
HRESULT StoreText(WString& field, LPCWSTR value) {
  // The copy may throw when memory runs out, and an exception must not cross a COM method. A null
  // value is stored as empty text.
  try {
    field = value ? WString(value) : WString();
    return S_OK;
  } catch (...) {
    return E_FAIL;
  }
}

}  // namespace

// Hands out a copy and not the member's own buffer, because the caller of a COM string getter
// frees what it gets.
HRESULT TCoreWebView2EnvironmentOptions::get_AdditionalBrowserArguments(LPWSTR* value) {
  return CoTaskMemCopy(FAdditionalBrowserArguments, value);
}

HRESULT TCoreWebView2EnvironmentOptions::put_AdditionalBrowserArguments(LPCWSTR value) {
  return StoreText(FAdditionalBrowserArguments, value);
}

HRESULT TCoreWebView2EnvironmentOptions::get_Language(LPWSTR* value) { return CoTaskMemCopy(FLanguage, value); }

HRESULT TCoreWebView2EnvironmentOptions::put_Language(LPCWSTR value) { return StoreText(FLanguage, value); }

HRESULT TCoreWebView2EnvironmentOptions::get_TargetCompatibleBrowserVersion(LPWSTR* value) {
  return CoTaskMemCopy(FTargetCompatibleBrowserVersion, value);
}

HRESULT TCoreWebView2EnvironmentOptions::put_TargetCompatibleBrowserVersion(LPCWSTR value) {
  return StoreText(FTargetCompatibleBrowserVersion, value);
}

HRESULT TCoreWebView2EnvironmentOptions::get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) {
  if (!allow) return E_POINTER;
  *allow = FAllowSingleSignOnUsingOSPrimaryAccount != 0 ? 1 : 0;
  return S_OK;
}

HRESULT TCoreWebView2EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) {
  FAllowSingleSignOnUsingOSPrimaryAccount = allow;
  return S_OK;
}

WString ExpandEnvironmentPath(const WString& path) {
  const std::uint32_t needed = platform::ExpandEnvironmentStrings(path.c_str(), nullptr, 0);
  if (needed <= 1) return {};
  WString expanded(needed, 0);  // room for the terminator the call writes
  // A different count means that the environment changed between the two calls or that the second
  // one failed, so the buffer cannot be used.
  if (platform::ExpandEnvironmentStrings(path.c_str(), expanded.data(), needed) != needed) return {};
  expanded.resize(needed - 1);
  return expanded;
}

// ---------------------------------------------------------------------------------------------
// Runtime completions and events. Every handler the runtime holds is one small object that points
// back to the control and hands the call straight to a function of the control's: only while the
// control exists (the runtime may call after it is gone), with nothing thrown reaching the
// runtime, which always gets S_OK.

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

using TControlRef = std::weak_ptr<TCustomWebViewControl*>;

// Holds the control weakly, so a handler that the runtime still keeps does not prolong the
// control's life. What FSelf shares is a slot with the control's address, not the control itself:
// locking it keeps the slot readable during a call but does not stop a program handler from
// destroying the control. Callbacks must therefore not touch the control after such a handler
// without a new check.
template <class THandler, class TCallback, class... TArgs>
class TControlCallback final : public ComObject<THandler> {
 public:
  TControlCallback(TControlRef control, TCallback callback)
      : FControl(std::move(control)), FCallback(std::move(callback)) {}
  HRESULT STDMETHODCALLTYPE Invoke(TArgs... args) override {
    // Held for the call: a handler that closes the web view makes the runtime let go of this.
    const ComPtr<THandler> self(this);
    if (auto control = FControl.lock()) Guarded([&] { FCallback(*control, args...); });
    return S_OK;
  }

 private:
  TControlRef FControl;
  TCallback FCallback;
};

// The runtime's handler interfaces differ only in what their Invoke takes.
template <class TInvoke>
struct TInvokeOf;
// Takes the argument types out of a pointer to an Invoke method, so that TControlCallback can
// override it with the same signature. For Invoke(HRESULT, LPCWSTR), TArgs is those two types.
template <class THandler, class... TArgs>
struct TInvokeOf<HRESULT (STDMETHODCALLTYPE THandler::*)(TArgs...)> {
  template <class TCallback>
  using Callback = TControlCallback<THandler, TCallback, TArgs...>;
};

// A handler of the runtime's interface THandler that calls `callback` with the control and the
// runtime's arguments.
template <class THandler, class TCallback>
ComPtr<THandler> MakeCallback(const std::shared_ptr<TCustomWebViewControl*>& control, TCallback callback) {
  using TObject = typename TInvokeOf<decltype(&THandler::Invoke)>::template Callback<TCallback>;
  return MakeCom<TObject>(TControlRef(control), std::move(callback));
}

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

namespace {

// Calls a program handler through a copy: the handler may free the control, and itself with it.
template <class TEvent, class... TArgs>
void Raise(const TEvent& event, TArgs&&... args) {
  if (!event) return;
  const TEvent handler = event;
  handler(std::forward<TArgs>(args)...);
}

}  // namespace

// What the control does with each runtime event it registers: one function a row of the table in
// RegisterEvents. An unassigned program handler is skipped before anything is read for it.
struct TEventRows {
  using C = TCustomWebViewControl;

  // The handler takes the runtime's args in a wrapper that lives exactly as long as the call.
  template <class TWrapper, std::function<void(C*, TWrapper*)> C::*Event>
  static void Wrapped(C* c, ICoreWebView2*, typename TWrapper::TArgsInterface* args) {
    if (!(c->*Event)) return;
    ComPtr<TWrapper> wrapper;
    // The wrapper starts with a count of one, which attach takes over; adding a reference here
    // would leave one that nothing releases.
    wrapper.attach(new TWrapper(args));
    Raise(c->*Event, c, wrapper.get());
  }

  // Serves the page event and the frame event, chosen by the member pointer. A value that cannot
  // be read falls back to zero, so a failed get_IsSuccess is reported as an unsuccessful
  // navigation.
  template <TNavigationCompletedEvent C::*Event>
  static void NavigationCompleted(C* c, ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
    if (!(c->*Event)) return;
    BOOL isSuccess = 0;
    COREWEBVIEW2_WEB_ERROR_STATUS status{};
    if (args && FAILED(args->get_IsSuccess(&isSuccess))) isSuccess = 0;
    if (args && FAILED(args->get_WebErrorStatus(&status))) status = {};
    Raise(c->*Event, c, isSuccess != 0, status);
  }

  static void SourceChanged(C* c, ICoreWebView2*, ICoreWebView2SourceChangedEventArgs* args) {
    if (!c->FOnSourceChanged) return;
    BOOL isNew = 0;
    if (args && FAILED(args->get_IsNewDocument(&isNew))) isNew = 0;
    Raise(c->FOnSourceChanged, c, isNew != 0);
  }

  // Raise tests for an unassigned handler itself, and there is nothing to read first, so no check
  // is needed here.
  static void HistoryChanged(C* c, ICoreWebView2*, IUnknown*) { Raise(c->FOnHistoryChanged, c); }

  static void ContentLoading(C* c, ICoreWebView2*, ICoreWebView2ContentLoadingEventArgs* args) {
    if (!c->FOnContentLoading) return;
    BOOL isErrorPage = 0;
    UINT64 id = 0;
    if (args && FAILED(args->get_IsErrorPage(&isErrorPage))) isErrorPage = 0;
    if (args && FAILED(args->get_NavigationId(&id))) id = 0;
    Raise(c->FOnContentLoading, c, isErrorPage != 0, id);
  }

  static void DocumentTitleChanged(C* c, ICoreWebView2*, IUnknown*) {
    // Tested before the title is fetched, since DocumentTitle calls the runtime and overwrites
    // FLastErrorCode.
    if (c->FOnDocumentTitleChanged) Raise(c->FOnDocumentTitleChanged, c, c->DocumentTitle());
  }

  static void ProcessFailed(C* c, ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
    if (!c->FOnProcessFailed) return;
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    if (args && FAILED(args->get_ProcessFailedKind(&kind))) kind = {};
    Raise(c->FOnProcessFailed, c, kind);
  }

  // The args are a bare IUnknown, so the state is asked of the sender. When that query fails no
  // event is raised, unlike in the rows that fall back to a default value.
  static void ContainsFullScreenElementChanged(C* c, ICoreWebView2* sender, IUnknown*) {
    if (!c->FOnContainsFullScreenElementChanged || !sender) return;
    BOOL contains = 0;
    if (FAILED(sender->get_ContainsFullScreenElement(&contains))) return;
    Raise(c->FOnContainsFullScreenElementChanged, c, contains != 0);
  }

  static void WindowCloseRequested(C* c, ICoreWebView2*, IUnknown*) { Raise(c->FOnWindowCloseRequested, c); }

  static void ZoomFactorChanged(C* c, ICoreWebView2Controller*, IUnknown*) {
    if (c->FOnZoomFactorChanged) Raise(c->FOnZoomFactorChanged, c, c->ZoomFactor());
  }

  static void MoveFocusRequested(C* c, ICoreWebView2Controller*, ICoreWebView2MoveFocusRequestedEventArgs* args) {
    if (args) c->MoveFocusRequested(args);
  }

  static void AcceleratorKeyPressed(C* c, ICoreWebView2Controller*, ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    if (args) c->AcceleratorKeyPressed(args);
  }

  static void GotFocus(C* c, ICoreWebView2Controller*, IUnknown*) { c->WebViewGotFocus(); }
  static void LostFocus(C* c, ICoreWebView2Controller*, IUnknown*) { c->WebViewLostFocus(); }
};

// ---------------------------------------------------------------------------------------------
// TCustomWebViewControl: construction and creation

namespace {

// %LOCALAPPDATA% joined with the program's file name and ".WebView2".
WString DefaultUserDataFolder() {
  const platform::String path = platform::ProgramFileName();
  // Both separators count. With C:\Apps\Demo.exe the cut falls before Demo.exe, and the folder
  // becomes %LOCALAPPDATA%\Demo.exe.WebView2, which StartWebViewCreation expands; a path without a
  // separator is used whole.
  const auto cut = path.find_last_of(platform::FromAscii("\\/:"));
  const platform::String name = cut == platform::String::npos ? path : path.substr(cut + 1);
  WString folder = Text("%LOCALAPPDATA%");
  const WCHAR last = folder.back();
  if (last != '\\' && last != '/') folder += WCHAR('\\');
  folder.append(name.begin(), name.end());
  folder += Text(".WebView2");
  return folder;
}

}  // namespace

TCustomWebViewControl::TCustomWebViewControl(platform::TComponent* owner)
    : platform::TWinControl(owner),
      FUserDataFolder(DefaultUserDataFolder()),
      FTargetCompatibleBrowserVersion(Text("117.0.2045.28")),
      FSelf(std::make_shared<TCustomWebViewControl*>(this)) {}

TCustomWebViewControl::~TCustomWebViewControl() {
  if (!Destroying()) BeforeDestruction();
  // The runtime objects are closed while FSelf is still set, so a completion that arrives during
  // the close still finds the control; the Destroying test in
  // CreateCoreWebView2ControllerCompleted covers that case. After the reset below, late callbacks
  // do nothing.
  CloseWebView();
  FSelf.reset();
}

// Needs all four objects. After CloseWebView it is false although the environment and the settings
// may still be held.
bool TCustomWebViewControl::WebViewCreated() const {
  return FWebViewEnvironment && FWebViewController && FWebView && FWebViewSettings;
}

// Codes of zero and above are successes, so S_FALSE passes too. A success overwrites the stored
// code as well, so whoever wants the code of a failure must read it before the next checked call.
bool TCustomWebViewControl::CheckHResult(HRESULT hr) {
  // No lock: the control and every runtime callback run on the one GUI thread.
  FLastErrorCode = hr;
  return hr >= 0;
}

// Returns false once the handler has destroyed the control; the caller must then return without
// touching a member. With no handler assigned nothing could have freed it, and the answer is true.
bool TCustomWebViewControl::RaiseCreateWebViewCompleted(HRESULT result) {
  if (!FOnCreateWebViewCompleted) return true;
  const auto alive = WeakSelf();
  // A copy: the handler may free the control, and the handler with it.
  const TWebViewStatusEvent handler = FOnCreateWebViewCompleted;
  handler(this, result);
  return !alive.expired();
}

void TCustomWebViewControl::CreateWebView() {
  const platform::TOSVersion version = platform::OSVersion();
  const bool supported = version.Major > 6 || (version.Major == 6 && version.Minor >= 1);
  if (!supported || FWebView || FBrowserControlState == TBrowserControlState::Creating) return;
  // Set before the start, so that a Navigate or CreateWebView made while the creation runs does
  // not start another one.
  FBrowserControlState = TBrowserControlState::Creating;
  StartWebViewCreation();
}

void TCustomWebViewControl::StartWebViewCreation() {
  // While this is set, CloseRuntimeObjects leaves FBrowserControlState alone, so the Creating that
  // CreateWebView has just set survives the close. It is cleared on the exception path too, or
  // later closes would no longer set the state to None.
  FInternalClose = true;
  try {
    CloseWebView();
  } catch (...) {
    FInternalClose = false;
    throw;
  }
  FInternalClose = false;

  FSizeRatio = 1.0;
  FWebViewFocusEventActive = false;

  const WString browserFolder = ExpandEnvironmentPath(FBrowserExecutableFolder);
  const WString userDataFolder = ExpandEnvironmentPath(FUserDataFolder);

  auto options = MakeCom<TCoreWebView2EnvironmentOptions>();
  options->put_AdditionalBrowserArguments(FAdditionalBrowserArguments.c_str());
  options->put_Language(FLanguage.c_str());
  options->put_TargetCompatibleBrowserVersion(FTargetCompatibleBrowserVersion.c_str());
  options->put_AllowSingleSignOnUsingOSPrimaryAccount(FAllowSingleSignOnUsingOSPrimaryAccount ? -1 : 0);

  auto handler = MakeCallback<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      FSelf, [](TCustomWebViewControl* self, HRESULT result, ICoreWebView2Environment* environment) {
        self->CreateCoreWebView2EnvironmentCompleted(result, environment);
      });
  const HRESULT hr =
      CreateEnvironmentWithOptions(browserFolder.c_str(), userDataFolder.c_str(), options.get(), handler.get());
  if (!CheckHResult(hr) && FOnCreateWebViewCompleted) {
    FBrowserControlState = TBrowserControlState::Failed;
    RaiseCreateWebViewCompleted(hr);
  }
}

HRESULT TCustomWebViewControl::CreateCoreWebView2EnvironmentCompleted(HRESULT result,
                                                                      ICoreWebView2Environment* environment) {
  if (CheckHResult(result)) {
    // Takes a reference of the control's own, since the argument is only sure to be valid during
    // the callback.
    FWebViewEnvironment = ComPtr<ICoreWebView2Environment>(environment);
    auto handler = MakeCallback<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        FSelf, [](TCustomWebViewControl* self, HRESULT errorCode, ICoreWebView2Controller* controller) {
          self->CreateCoreWebView2ControllerCompleted(errorCode, controller);
        });
    auto window = static_cast<HWND>(Handle());
    const HRESULT hr = FWebViewEnvironment
                           ? FWebViewEnvironment->CreateCoreWebView2Controller(window, handler.get())
                           : E_POINTER;
    if (!CheckHResult(hr)) {
      FBrowserControlState = TBrowserControlState::Failed;
      RaiseCreateWebViewCompleted(hr);
    }
  } else if (FOnCreateWebViewCompleted) {
    FBrowserControlState = TBrowserControlState::Failed;
    RaiseCreateWebViewCompleted(result);
  }
  return S_OK;
}

HRESULT TCustomWebViewControl::CreateCoreWebView2ControllerCompleted(HRESULT result,
                                                                     ICoreWebView2Controller* controller) {
  if (!CheckHResult(result)) {
    // Closing can end a pending creation with an error. During destruction that is neither
    // reported nor thrown, as the program is already freeing the control.
    if (Destroying()) return S_OK;
    FBrowserControlState = TBrowserControlState::Failed;
    if (FOnCreateWebViewCompleted) {
      RaiseCreateWebViewCompleted(FLastErrorCode);
      return S_OK;
    }
    // Without a handler the failure is thrown; Guarded, around the callback in Invoke, catches it
    // before it can reach the runtime.
    throw EWebViewError::CreateRes(EWebViewError::TMessageId::CreateFailed, result);
  }

  FWebViewController = ComPtr<ICoreWebView2Controller>(controller);
  HRESULT hr = FWebViewController ? FWebViewController->get_CoreWebView2(FWebView.put()) : E_POINTER;
  if (CheckHResult(hr)) {
    // DownloadStarting belongs to this later interface; on a runtime without it the pointer stays
    // null and RegisterEvents leaves that event out.
    FWebView4 = FWebView.query<ICoreWebView2_4>();
    hr = FWebView ? FWebView->get_Settings(FWebViewSettings.put()) : E_POINTER;
  }
  if (!CheckHResult(hr)) {
    // The state stays Creating and what was obtained stays held.
    RaiseCreateWebViewCompleted(hr);
    return S_OK;
  }

  FBrowserControlState = TBrowserControlState::Created;
  if (!RaiseCreateWebViewCompleted(result)) return S_OK;

  // Only after the handler has returned: it may have navigated itself, and the stored URL must
  // follow that navigation.
  RegisterEvents();
  // The handler may have closed the view without freeing the control, so the controller is tested
  // again.
  if (FWebViewController) ApplyBounds();
  // Loads the address that Navigate kept while there was no view, or the page that a
  // reinitialization saved.
  if (!FLastURI.empty()) Navigate(FLastURI);
  return S_OK;
}

// Pairs an event's add and remove calls with its row function. The sender and args types are
// deduced from the row, so a row that cannot take what the handler's Invoke passes does not
// compile. The handler made here is a temporary: after the statement only the runtime's own
// reference keeps it alive.
template <class TSource, class THandler, class TSender, class TArgs>
void TCustomWebViewControl::Subscribe(TSource* source,
                                      HRESULT (STDMETHODCALLTYPE TSource::*add)(THandler*, EventRegistrationToken*),
                                      HRESULT (STDMETHODCALLTYPE TSource::*remove)(EventRegistrationToken),
                                      void (*row)(TCustomWebViewControl*, TSender*, TArgs*)) {
  // The runtime's answer is not looked at: an event it refuses never arrives, and there is
  // nothing to hand back.
  FEventRegistrations.Add(source, add, remove, MakeCallback<THandler>(FSelf, row).get());
}

// Subscribes whether or not a program handler is assigned: the rows look when the event arrives,
// so a program may assign or change handlers later. It must run once for each view, as a second
// run would deliver the events twice; CloseRuntimeObjects undoes it.
void TCustomWebViewControl::RegisterEvents() {
  using R = TEventRows;
  using W = ICoreWebView2;
  using C = ICoreWebView2Controller;
  using Self = TCustomWebViewControl;
  if (W* w = FWebView.get()) {
    Subscribe(w, &W::add_NavigationStarting, &W::remove_NavigationStarting,
              &R::Wrapped<TNavigationStartingEventArgs, &Self::FOnNavigationStarting>);
    Subscribe(w, &W::add_NavigationCompleted, &W::remove_NavigationCompleted,
              &R::NavigationCompleted<&Self::FOnNavigationCompleted>);
    Subscribe(w, &W::add_SourceChanged, &W::remove_SourceChanged, &R::SourceChanged);
    Subscribe(w, &W::add_HistoryChanged, &W::remove_HistoryChanged, &R::HistoryChanged);
    Subscribe(w, &W::add_ContentLoading, &W::remove_ContentLoading, &R::ContentLoading);
    Subscribe(w, &W::add_DocumentTitleChanged, &W::remove_DocumentTitleChanged, &R::DocumentTitleChanged);
    Subscribe(w, &W::add_NewWindowRequested, &W::remove_NewWindowRequested,
              &R::Wrapped<TNewWindowRequestedEventArgs, &Self::FOnNewWindowRequested>);
    Subscribe(w, &W::add_FrameNavigationStarting, &W::remove_FrameNavigationStarting,
              &R::Wrapped<TNavigationStartingEventArgs, &Self::FOnFrameNavigationStarting>);
    Subscribe(w, &W::add_FrameNavigationCompleted, &W::remove_FrameNavigationCompleted,
              &R::NavigationCompleted<&Self::FOnFrameNavigationCompleted>);
    Subscribe(w, &W::add_WebResourceRequested, &W::remove_WebResourceRequested,
              &R::Wrapped<TWebResourceRequestedEventArgs, &Self::FOnWebResourceRequested>);
    Subscribe(w, &W::add_ScriptDialogOpening, &W::remove_ScriptDialogOpening,
              &R::Wrapped<TScriptDialogOpeningEventArgs, &Self::FOnScriptDialogOpening>);
    Subscribe(w, &W::add_PermissionRequested, &W::remove_PermissionRequested,
              &R::Wrapped<TPermissionRequestedEventArgs, &Self::FOnPermissionRequested>);
    Subscribe(w, &W::add_ProcessFailed, &W::remove_ProcessFailed, &R::ProcessFailed);
    Subscribe(w, &W::add_WebMessageReceived, &W::remove_WebMessageReceived,
              &R::Wrapped<TWebMessageReceivedEventArgs, &Self::FOnWebMessageReceived>);
    Subscribe(w, &W::add_ContainsFullScreenElementChanged, &W::remove_ContainsFullScreenElementChanged,
              &R::ContainsFullScreenElementChanged);
    Subscribe(w, &W::add_WindowCloseRequested, &W::remove_WindowCloseRequested, &R::WindowCloseRequested);
  }
  if (ICoreWebView2_4* w4 = FWebView4.get()) {
    Subscribe(w4, &ICoreWebView2_4::add_DownloadStarting, &ICoreWebView2_4::remove_DownloadStarting,
              &R::Wrapped<TDownloadStartingEventArgs, &Self::FOnDownloadStarting>);
  }
  if (C* c = FWebViewController.get()) {
    Subscribe(c, &C::add_ZoomFactorChanged, &C::remove_ZoomFactorChanged, &R::ZoomFactorChanged);
    Subscribe(c, &C::add_MoveFocusRequested, &C::remove_MoveFocusRequested, &R::MoveFocusRequested);
    Subscribe(c, &C::add_AcceleratorKeyPressed, &C::remove_AcceleratorKeyPressed, &R::AcceleratorKeyPressed);
    Subscribe(c, &C::add_GotFocus, &C::remove_GotFocus, &R::GotFocus);
    Subscribe(c, &C::add_LostFocus, &C::remove_LostFocus, &R::LostFocus);
  }
}

// ---------------------------------------------------------------------------------------------
// Closing, re-creation, window re-creation

void TCustomWebViewControl::CloseWebView() { CloseRuntimeObjects(); }

// Returns the result of the controller's Close, or S_OK when there was no controller. The
// environment and the settings stay held; only CloseBrowserProcess drops those as well.
HRESULT TCustomWebViewControl::CloseRuntimeObjects() {
  HRESULT closed = S_OK;
  // Every subscription goes back, DevTools-protocol ones included, before the objects it was
  // made on are let go.
  FEventRegistrations.RemoveAll();
  // The names must go with the registrations: one left behind would make SubscribeToCDPEvent
  // answer true on the next view without subscribing.
  FDevToolsProtocolEventNames.clear();
  FWebView4.reset();
  FWebView.reset();
  if (FWebViewController) {
    closed = FWebViewController->Close();
    FWebViewController.reset();
  }
  if (!FInternalClose) FBrowserControlState = TBrowserControlState::None;
  return closed;
}

// The address has to be read before StartWebViewCreation closes the view; the last stage of the
// new creation loads it. Without a view, FLastURI keeps what it held.
void TCustomWebViewControl::ReinitializeWebView() {
  if (FWebView) FLastURI = LocationURL();
  StartWebViewCreation();
}

void TCustomWebViewControl::CreateWnd() {
  platform::TWinControl::CreateWnd();
  // The view was created for the previous window handle, so a new window needs a new view. The
  // first time there is no view yet and nothing more happens.
  if (FWebView) {
    FLastURI = LocationURL();
    ReinitializeWebView();
  }
}

// ---------------------------------------------------------------------------------------------
// Operations

bool TCustomWebViewControl::Navigate(const WString& AUri) {
  // True means only that the runtime accepted the request; how the load ends is told by the
  // navigation-completed event.
  if (FWebView) return CheckHResult(FWebView->Navigate(AUri.c_str()));
  // Without a view the call returns false even when it starts a creation: the address is kept and
  // loaded when that creation ends. In the Failed state no new creation starts, but the address is
  // still kept.
  if (FBrowserControlState == TBrowserControlState::None) {
    // A creation that fails at once reports inside CreateWebView.
    const auto alive = WeakSelf();
    CreateWebView();
    if (alive.expired()) return false;
  }
  if (!IsBlank(AUri)) FLastURI = AUri;
  return false;
}

void TCustomWebViewControl::ExecuteScript(const WString& JavaScript) {
  auto handler = MakeCallback<ICoreWebView2ExecuteScriptCompletedHandler>(
      FSelf, [](TCustomWebViewControl* self, HRESULT result, LPCWSTR json) {
        // The runtime gives the script's value as JSON, so a string arrives with its quotes. The
        // text is copied because the pointer is good only for the call, and a null becomes empty
        // text.
        if (self->FOnExecuteScript) Raise(self->FOnExecuteScript, self, result, json ? WString(json) : WString());
      });
  if (!FWebView) return;
  FWebView->ExecuteScript(JavaScript.c_str(), handler.get());
}

// Gives empty text for about:blank, the address of a view that has loaded nothing, so that
// ReinitializeWebView does not store it as a page to restore. No view and a failed read give the
// same empty text.
WString TCustomWebViewControl::LocationURL() {
  if (!FWebView) return {};
  CoTaskMemString source;
  if (!CheckHResult(FWebView->get_Source(source.put()))) return {};
  WString url = source.str();
  if (text::EqualsIgnoringAsciiCase(url, "about:blank")) return {};
  return url;
}

WString TCustomWebViewControl::DocumentTitle() {
  if (!FWebView) return {};
  CoTaskMemString title;
  if (!CheckHResult(FWebView->get_DocumentTitle(title.put()))) return {};
  return title.str();
}

// Gives 0 without a controller and after a failed read; 0 is no usable factor, so callers can take
// it as "unknown".
double TCustomWebViewControl::ZoomFactor() {
  double zoom = 0;
  if (FWebViewController && !CheckHResult(FWebViewController->get_ZoomFactor(&zoom))) zoom = 0;
  return zoom;
}

// ---------------------------------------------------------------------------------------------
// Pass-throughs

bool TCustomWebViewControl::NavigateToString(const WString& AHTMLContent) {
  // Without a view the check is never reached: the call returns false and FLastErrorCode keeps its
  // earlier value. The one-line operations below work the same way.
  return FWebView && CheckHResult(FWebView->NavigateToString(AHTMLContent.c_str()));
}

bool TCustomWebViewControl::NavigateWithWebResourceRequest(ICoreWebView2WebResourceRequest* ARequest) {
  if (!FWebView) return false;
  // This call came with a later interface, so it is queried on use; a runtime without it gives
  // false, with E_NOINTERFACE in FLastErrorCode.
  auto webView2 = WebViewAs<ICoreWebView2_2>();
  return CheckHResult(webView2 ? webView2->NavigateWithWebResourceRequest(ARequest) : E_NOINTERFACE);
}

bool TCustomWebViewControl::GoBack() { return FWebView && CheckHResult(FWebView->GoBack()); }

bool TCustomWebViewControl::GoForward() { return FWebView && CheckHResult(FWebView->GoForward()); }

bool TCustomWebViewControl::Refresh() { return FWebView && CheckHResult(FWebView->Reload()); }

bool TCustomWebViewControl::Stop() { return FWebView && CheckHResult(FWebView->Stop()); }

bool TCustomWebViewControl::CanGoBack() {
  BOOL can = 0;
  return FWebView && CheckHResult(FWebView->get_CanGoBack(&can)) && can != 0;
}

bool TCustomWebViewControl::CanGoForward() {
  BOOL can = 0;
  return FWebView && CheckHResult(FWebView->get_CanGoForward(&can)) && can != 0;
}

UINT32 TCustomWebViewControl::BrowserProcessID() {
  UINT32 id = 0;
  if (FWebView && !CheckHResult(FWebView->get_BrowserProcessId(&id))) id = 0;
  return id;
}

WString TCustomWebViewControl::BrowserVersionInfo() {
  CoTaskMemString version;
  HRESULT hr;
  // With a view, the environment tells the version in use. Otherwise the loader is asked which
  // browser it finds for the configured folder, so this works before creation too.
  if (FWebView && FWebViewEnvironment) {
    hr = FWebViewEnvironment->get_BrowserVersionString(version.put());
  } else {
    hr = GetBrowserVersionString(ExpandEnvironmentPath(FBrowserExecutableFolder).c_str(), version.put());
  }
  return CheckHResult(hr) ? version.str() : WString();
}

bool TCustomWebViewControl::ContainsFullScreenElement() {
  BOOL contains = 0;
  return FWebView && CheckHResult(FWebView->get_ContainsFullScreenElement(&contains)) && contains != 0;
}

bool TCustomWebViewControl::CapturePreview(const WString& AFileName,
                                           COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT AImageFormat) {
  if (!FWebView) return false;
  ComPtr<IStream> file;
  // The view is tested before this line because CreateFileStream empties an existing file at once;
  // without a view an old image stays intact.
  if (!CheckHResult(CreateFileStream(AFileName, file.put()))) return false;
  return StartCapture(file.get(), AImageFormat);
}

bool TCustomWebViewControl::CapturePreview(IStream* AStream, COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT AImageFormat) {
  return FWebView && StartCapture(AStream, AImageFormat);
}

bool TCustomWebViewControl::StartCapture(IStream* stream, COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT format) {
  // The handler keeps the stream until the capture ends and lets it go before reporting, so a
  // file is complete and closed when OnCapturePreviewCompleted runs.
  auto handler = MakeCallback<ICoreWebView2CapturePreviewCompletedHandler>(
      FSelf, [target = ComPtr<IStream>(stream)](TCustomWebViewControl* self, HRESULT result) mutable {
        target.reset();
        Raise(self->FOnCapturePreviewCompleted, self, result);
      });
  return CheckHResult(FWebView->CapturePreview(format, stream, handler.get()));
}

bool TCustomWebViewControl::Print(ICoreWebView2PrintSettings* APrintSettings) {
  if (!FWebView) return false;
  auto webView16 = WebViewAs<ICoreWebView2_16>();
  // CheckHResult is false for a failure code, so this line both records the reason and gives the
  // result.
  if (!webView16) return CheckHResult(E_NOINTERFACE);
  auto handler = MakeCallback<ICoreWebView2PrintCompletedHandler>(
      FSelf, [](TCustomWebViewControl* self, HRESULT result, COREWEBVIEW2_PRINT_STATUS status) {
        Raise(self->FOnPrintCompleted, self, result, status);
      });
  return CheckHResult(webView16->Print(APrintSettings, handler.get()));
}

bool TCustomWebViewControl::PrintToPDF(const WString& AResultFilePath, ICoreWebView2PrintSettings* APrintSettings) {
  if (!FWebView) return false;
  auto webView7 = WebViewAs<ICoreWebView2_7>();
  if (!webView7) return CheckHResult(E_NOINTERFACE);
  auto handler = MakeCallback<ICoreWebView2PrintToPdfCompletedHandler>(
      FSelf, [](TCustomWebViewControl* self, HRESULT result, BOOL isSuccessful) {
        // Two answers are passed on: result says whether the operation ran, isSuccessful whether
        // the PDF was written. A handler needs both to know that the file is there.
        Raise(self->FOnPrintToPDFCompleted, self, result, isSuccessful != 0);
      });
  return CheckHResult(webView7->PrintToPdf(AResultFilePath.c_str(), APrintSettings, handler.get()));
}

bool TCustomWebViewControl::ShowPrintUI(COREWEBVIEW2_PRINT_DIALOG_KIND APrintDialogKind) {
  if (!FWebView) return false;
  auto webView16 = WebViewAs<ICoreWebView2_16>();
  return CheckHResult(webView16 ? webView16->ShowPrintUI(APrintDialogKind) : E_NOINTERFACE);
}

// The settings come from the environment and not from the view, so they can be made as soon as the
// environment stage is done. The pointer is null without an environment, on a runtime too old for
// the interface or when the call fails.
ComPtr<ICoreWebView2PrintSettings> TCustomWebViewControl::CreatePrintSettings() {
  ComPtr<ICoreWebView2PrintSettings> settings;
  if (!FWebViewEnvironment) return settings;
  auto environment6 = FWebViewEnvironment.query<ICoreWebView2Environment6>();
  if (!CheckHResult(environment6 ? environment6->CreatePrintSettings(settings.put()) : E_NOINTERFACE)) {
    settings.reset();
  }
  return settings;
}

// The runtime raises WebResourceRequested only for requests that match a filter, so assigning the
// handler alone brings no events. Filters belong to the view and are not remembered here; after a
// re-creation the program must add them again.
bool TCustomWebViewControl::AddWebResourceRequestedFilter(const WString& AUri,
                                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT AResourceContext) {
  return FWebView && CheckHResult(FWebView->AddWebResourceRequestedFilter(AUri.c_str(), AResourceContext));
}

bool TCustomWebViewControl::RemoveWebResourceRequestedFilter(const WString& AUri,
                                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT AResourceContext) {
  return FWebView && CheckHResult(FWebView->RemoveWebResourceRequestedFilter(AUri.c_str(), AResourceContext));
}

// The registration joins the others in FEventRegistrations and ends with the view, so after a
// re-creation the program has to subscribe again. The name enters the set only once the add call
// has succeeded, which lets a failed attempt be repeated.
bool TCustomWebViewControl::SubscribeToCDPEvent(const WString& ACDPEventName) {
  if (!FWebView) return false;
  // A second registration would deliver every event twice.
  if (FDevToolsProtocolEventNames.count(ACDPEventName)) return true;
  ComPtr<ICoreWebView2DevToolsProtocolEventReceiver> receiver;
  if (!CheckHResult(FWebView->GetDevToolsProtocolEventReceiver(ACDPEventName.c_str(), receiver.put()))) return false;
  if (!receiver) return CheckHResult(E_POINTER);
  auto handler = MakeCallback<ICoreWebView2DevToolsProtocolEventReceivedEventHandler>(
      FSelf, [name = ACDPEventName](TCustomWebViewControl* self, ICoreWebView2*,
                                    ICoreWebView2DevToolsProtocolEventReceivedEventArgs* args) {
        if (!self->FOnDevToolsProtocolEventReceived) return;
        CoTaskMemString json;
        if (args && FAILED(args->get_ParameterObjectAsJson(json.put()))) json.reset();
        Raise(self->FOnDevToolsProtocolEventReceived, self, name, json.str());
      });
  using R = ICoreWebView2DevToolsProtocolEventReceiver;
  // The registration holds its own reference to the receiver, which keeps it alive after the local
  // pointer is gone.
  if (!CheckHResult(FEventRegistrations.Add(receiver.get(), &R::add_DevToolsProtocolEventReceived,
                                            &R::remove_DevToolsProtocolEventReceived, handler.get())))
    return false;
  FDevToolsProtocolEventNames.insert(ACDPEventName);
  return true;
}

bool TCustomWebViewControl::CloseBrowserProcess() {
  if (!FWebView) return false;
  // No runtime call ends the browser process; the runtime shuts it down once none of its web
  // views and not its environment are held any more. A failed Close keeps it running.
  const HRESULT closed = CloseRuntimeObjects();
  FWebViewSettings.reset();
  FWebViewEnvironment.reset();
  return CheckHResult(closed);
}

void TCustomWebViewControl::ReinitializeWebViewWithNewBrowser() {
  // Read now: once the browser is closed there is no page left to ask.
  if (FWebView) FLastURI = LocationURL();
  // As for ReinitializeWebView, the state holds until the new creation ends; None here would let
  // a Navigate start a second creation meanwhile.
  const TBrowserControlState state = FBrowserControlState;
  // The view is gone after this, so ReinitializeWebView skips its own LocationURL and the address
  // saved above stays as it is.
  CloseBrowserProcess();
  FBrowserControlState = state;
  ReinitializeWebView();
}

// ---------------------------------------------------------------------------------------------
// Settings

bool TCustomWebViewControl::ReadSetting(TSettingGetter getter) {
  BOOL value = 0;
  // A setting that cannot be read throws, so that it does not pass for false. A missing settings
  // object and a failed getter end in the same exception with E_FAIL; after a failed getter,
  // FLastErrorCode holds the runtime's own code.
  if (!FWebViewSettings || !CheckHResult((FWebViewSettings.get()->*getter)(&value))) {
    throw EWebViewError::CreateRes(EWebViewError::TMessageId::NotInitialized, E_FAIL);
  }
  return value != 0;
}

// Throws only without a settings object; a value that the runtime refuses shows in FLastErrorCode
// alone.
void TCustomWebViewControl::WriteSetting(TSettingSetter setter, bool value) {
  if (!FWebViewSettings) throw EWebViewError::CreateRes(EWebViewError::TMessageId::NotInitialized, E_FAIL);
  CheckHResult((FWebViewSettings.get()->*setter)(AsBool(value)));
}

// Makes a getter and a Set function for one setting over the runtime's accessor pair.
// ScriptEnabled with IsScriptEnabled gives ScriptEnabled() over get_IsScriptEnabled and
// SetScriptEnabled() over put_IsScriptEnabled.
#define BRISVANE_SETTING(Name, Runtime)                                                              \
  bool TCustomWebViewControl::Name() { return ReadSetting(&ICoreWebView2Settings::get_##Runtime); } \
  void TCustomWebViewControl::Set##Name(bool value) {                                              \
    WriteSetting(&ICoreWebView2Settings::put_##Runtime, value);                                    \
  }

BRISVANE_SETTING(BuiltInErrorPageEnabled, IsBuiltInErrorPageEnabled)
BRISVANE_SETTING(DefaultContextMenusEnabled, AreDefaultContextMenusEnabled)
BRISVANE_SETTING(DefaultScriptDialogsEnabled, AreDefaultScriptDialogsEnabled)
BRISVANE_SETTING(DevToolsEnabled, AreDevToolsEnabled)
BRISVANE_SETTING(ScriptEnabled, IsScriptEnabled)
BRISVANE_SETTING(StatusBarEnabled, IsStatusBarEnabled)
BRISVANE_SETTING(WebMessageEnabled, IsWebMessageEnabled)
BRISVANE_SETTING(ZoomControlEnabled, IsZoomControlEnabled)

#undef BRISVANE_SETTING

// ---------------------------------------------------------------------------------------------
// Size, visibility, focus and keys

void TCustomWebViewControl::SetSizeRatio(double value) {
  // The ratio holds for the current view only: StartWebViewCreation sets it back to 1.0.
  FSizeRatio = value;
  ApplyBounds();
}

void TCustomWebViewControl::ApplyBounds() {
  if (!FWebViewController) return;
  const platform::TRect client = ClientRect();
  RECT bounds{};
  bounds.left = client.Left;
  bounds.top = client.Top;
  // Scales the width and the height but not the corner, and cuts fractions off: a client area 801
  // wide at a ratio of 0.5 gives 400.
  bounds.right = client.Left + static_cast<LONG>(std::trunc((client.Right - client.Left) * FSizeRatio));
  bounds.bottom = client.Top + static_cast<LONG>(std::trunc((client.Bottom - client.Top) * FSizeRatio));
  CheckHResult(FWebViewController->put_Bounds(bounds));
}

void TCustomWebViewControl::Resize() {
  const auto alive = WeakSelf();
  platform::TWinControl::Resize();
  // The inherited call may run program code that frees the control, so the members are used only
  // after this test.
  if (!alive.expired()) ApplyBounds();
}

void TCustomWebViewControl::VisibleChanged() {
  platform::TWinControl::VisibleChanged();
  if (FWebViewController) CheckHResult(FWebViewController->put_IsVisible(AsBool(Visible())));
}

void TCustomWebViewControl::SysCommand(unsigned command) {
  platform::TWinControl::SysCommand(command);
  if (!FWebViewController) return;
  // Windows uses the low four bits of a system command for itself, so they are masked off: 0xF122
  // is compared as 0xF120, which is SC_RESTORE.
  switch (command & 0xFFF0) {
    case platform::SC_MINIMIZE:
      CheckHResult(FWebViewController->put_IsVisible(AsBool(false)));
      break;
    case platform::SC_MAXIMIZE:
    case platform::SC_RESTORE:
      // Restoring the window must not show a page whose control the program has hidden.
      if (Visible()) CheckHResult(FWebViewController->put_IsVisible(AsBool(true)));
      break;
    default:
      break;
  }
}

// Focus on the control's window does not by itself reach the page, so the controller is asked to
// pass it on.
void TCustomWebViewControl::MoveFocusIntoPage() {
  if (FWebViewController) {
    CheckHResult(FWebViewController->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC));
  }
}

void TCustomWebViewControl::SetFocus() {
  const auto alive = WeakSelf();
  platform::TWinControl::SetFocus();  // may raise OnEnter
  if (!alive.expired()) MoveFocusIntoPage();
}

void TCustomWebViewControl::DoEnter() {
  const auto alive = WeakSelf();
  platform::TWinControl::DoEnter();
  // When the page itself took the focus, WebViewGotFocus has set the flag and the focus is already
  // in place; moving it again could raise another GotFocus.
  if (!alive.expired() && !FWebViewFocusEventActive) MoveFocusIntoPage();
}

// Passes the page's focus on as the control's own enter event. The flag covers just the DoEnter
// call and is cleared on both ways out unless the control is gone; left set, it would keep later
// enters from moving the focus into the page.
void TCustomWebViewControl::WebViewGotFocus() {
  const auto alive = WeakSelf();
  FWebViewFocusEventActive = true;
  try {
    DoEnter();
  } catch (...) {
    if (!alive.expired()) FWebViewFocusEventActive = false;
    throw;
  }
  if (!alive.expired()) FWebViewFocusEventActive = false;
}

void TCustomWebViewControl::WebViewLostFocus() { DoExit(); }

void TCustomWebViewControl::MoveFocusRequested(ICoreWebView2MoveFocusRequestedEventArgs* args) {
  COREWEBVIEW2_MOVE_FOCUS_REASON reason{};
  if (!CheckHResult(args->get_Reason(&reason))) return;
  // Next or Previous would select the neighbouring tab stop among this control's own children;
  // it has none, so focus stays in the page and the request is left unhandled.
}

// Offers a key pressed in the page to the form's shortcuts. The runtime's event is turned back
// into the key message that IsShortCut takes, and only a key that the form accepts is marked as
// handled. If a value cannot be read, the kind is unknown or there is no form, the key stays
// unhandled and is left to the page.
void TCustomWebViewControl::AcceleratorKeyPressed(ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
  COREWEBVIEW2_KEY_EVENT_KIND kind{};
  UINT virtualKey = 0;
  INT lParam = 0;
  if (!CheckHResult(args->get_KeyEventKind(&kind))) return;
  if (!CheckHResult(args->get_VirtualKey(&virtualKey))) return;
  if (!CheckHResult(args->get_KeyEventLParam(&lParam))) return;
  platform::TForm* form = ParentForm();
  if (!form) return;
  platform::TWMKey message;
  switch (kind) {
    case COREWEBVIEW2_KEY_EVENT_KIND_KEY_DOWN:
      message.Msg = platform::WM_KEYDOWN;
      break;
    case COREWEBVIEW2_KEY_EVENT_KIND_KEY_UP:
      message.Msg = platform::WM_KEYUP;
      break;
    case COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_DOWN:
      message.Msg = platform::WM_SYSKEYDOWN;
      break;
    case COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP:
      message.Msg = platform::WM_SYSKEYUP;
      break;
    default:
      return;
  }
  message.CharCode = static_cast<std::uint16_t>(virtualKey);
  message.KeyData = lParam;
  // Taken before IsShortCut, which may run program code that frees the form together with this
  // control.
  const auto alive = WeakSelf();
  if (!form->IsShortCut(message)) return;
  // The key stays handled even when the form's handler freed the form and this control.
  const HRESULT hr = args->put_Handled(AsBool(true));
  if (!alive.expired()) CheckHResult(hr);
}

}  // namespace webhost
