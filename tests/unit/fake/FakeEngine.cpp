/*
 * Stands in for the WebView2 runtime in unit tests, so that host code can run against the COM
 * interfaces without a browser. The newest live runtime serves the loader's exports; creating an
 * environment and then a controller goes through a queue of completions that a test delivers
 * itself. Each fake object writes its calls to a log, answers with results the test scripted, and
 * keeps its state in a part the test can read or set. Handlers sit in one registration list keyed
 * by source id, event and detail, and firing an event delivers it to those of the newest open web
 * view or controller. Objects reach the runtime through a shared cell that its destructor clears,
 * so they can outlive it.
 */
#include "FakeEngine.h"

#include <algorithm>
#include <cstdio>
#include <type_traits>
#include <utility>

#include "platform/Text.h"
#include "text/Ascii.h"
#include "webhost/LoaderLibrary.h"

#if defined(__GNUC__)
#pragma GCC diagnostic push
// COM interfaces carry no virtual destructor; ComObject adds one.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

namespace fake {

namespace {

// The runtimes alive, oldest first; the loader's exports reach the newest.
std::vector<FakeRuntime*> gInstalled;

// Exports and the loader opener are captureless functions, so they find their runtime here at the
// moment of the call. Null means that no runtime is alive; callers answer that with E_UNEXPECTED
// or with no exports.
FakeRuntime* Current() { return gInstalled.empty() ? nullptr : gInstalled.back(); }

// A null string becomes the text <null>, so the call log tells it from an empty one: Navigate with
// null is logged as Navigate(<null>), with an empty string as Navigate().
std::string Utf8(LPCWSTR text) { return text ? platform::ToUtf8(text) : std::string("<null>"); }
WString Wide(std::string_view text) { return platform::FromUtf8(text); }
// The copy belongs to whoever receives it, under the COM rule that the caller frees returned text
// with CoTaskMemFree.
HRESULT CopyText(const std::string& text, LPWSTR* out) { return CoTaskMemCopy(Wide(text), out); }

// The %g format drops trailing zeros and keeps six significant digits, so a zoom of 1.0 is logged
// as 1, 1.25 as 1.25 and 1.23456789 as 1.23457. Expected log entries in tests have to be written
// the same way.
std::string Number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

// Gives the edges in the order left, top, right, bottom, not a width and height. A rectangle from
// 10,20 to 110,70 becomes 10,20,110,70.
std::string RectText(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// Hands out a new reference to `object` as interface I.
template <class I, class T>
HRESULT HandOut(const ComPtr<T>& object, I** out) {
  // The temporary converts to the requested interface first, and the copy taken from it gives the
  // caller a reference of its own, apart from the one `object` holds.
  return ComPtr<I>(object).copy_to(out);
}

// The text of a JSON string literal, or nothing when `json` is not one.
std::optional<WString> JsonStringValue(std::string_view json) {
  // The quotes must be the very first and last characters, so surrounding blanks are refused too.
  // The size check keeps a lone quote from counting as both ends.
  if (json.size() < 2 || json.front() != '"' || json.back() != '"') return std::nullopt;
  const std::string_view body = json.substr(1, json.size() - 2);
  WString value;
  std::string run;  // plain UTF-8 up to the next escape
  // Plain characters gather in `run` and are converted in one piece, since converting byte by byte
  // would break multi-byte UTF-8 sequences. Escapes are ASCII and cannot fall inside such a
  // sequence, so flushing the run at a backslash is sound.
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    // A bare quote inside the body means the text was not a single literal. For "a","b" the outer
    // quotes match, but the body a","b is refused here.
    if (c == '"') return std::nullopt;
    if (c != '\\') {
      run.push_back(c);
      continue;
    }
    // Steps onto the character after the backslash. If there is none, the closing quote was itself
    // escaped, as in "a\", and the literal has no end.
    if (++i == body.size()) return std::nullopt;
    // The text before the escape has to be appended before the escaped character, or the two would
    // change places.
    value += Wide(run);
    run.clear();
    const char escaped = body[i];
    switch (escaped) {
      case '"': case '\\': case '/': value.push_back(static_cast<WCHAR>(escaped)); break;
      case 'b': value.push_back(static_cast<WCHAR>('\b')); break;
      case 'f': value.push_back(static_cast<WCHAR>('\f')); break;
      case 'n': value.push_back(static_cast<WCHAR>('\n')); break;
      case 'r': value.push_back(static_cast<WCHAR>('\r')); break;
      case 't': value.push_back(static_cast<WCHAR>('\t')); break;
      case 'u': {
        // One UTF-16 unit; a pair of escapes makes a surrogate pair.
        if (body.size() - i < 5) return std::nullopt;
        unsigned unit = 0;
        for (std::size_t k = 1; k <= 4; ++k) {
          const int digit = text::HexDigitValue(body[i + k]);
          if (digit < 0) return std::nullopt;
          unit = unit << 4 | static_cast<unsigned>(digit);
        }
        value.push_back(static_cast<WCHAR>(unit));
        i += 4;
        break;
      }
      default: return std::nullopt;
    }
  }
  // Appends what followed the last escape, or the whole body when it held none.
  value += Wide(run);
  return value;
}

}  // namespace

// These names become part of the call log: AddHandler and RemoveHandler put add_ or remove_ before
// them. Changing one changes the entries tests compare with. The switch has no default, which lets
// a compiler warn about an enumerator that lacks a case.
const char* EventName(Event event) {
  switch (event) {
    case Event::NavigationStarting: return "NavigationStarting";
    case Event::NavigationCompleted: return "NavigationCompleted";
    case Event::SourceChanged: return "SourceChanged";
    case Event::HistoryChanged: return "HistoryChanged";
    case Event::ContentLoading: return "ContentLoading";
    case Event::DocumentTitleChanged: return "DocumentTitleChanged";
    case Event::NewWindowRequested: return "NewWindowRequested";
    case Event::FrameNavigationStarting: return "FrameNavigationStarting";
    case Event::FrameNavigationCompleted: return "FrameNavigationCompleted";
    case Event::WebResourceRequested: return "WebResourceRequested";
    case Event::ScriptDialogOpening: return "ScriptDialogOpening";
    case Event::PermissionRequested: return "PermissionRequested";
    case Event::ProcessFailed: return "ProcessFailed";
    case Event::WebMessageReceived: return "WebMessageReceived";
    case Event::ContainsFullScreenElementChanged: return "ContainsFullScreenElementChanged";
    case Event::WindowCloseRequested: return "WindowCloseRequested";
    case Event::DownloadStarting: return "DownloadStarting";
    case Event::ZoomFactorChanged: return "ZoomFactorChanged";
    case Event::MoveFocusRequested: return "MoveFocusRequested";
    case Event::AcceleratorKeyPressed: return "AcceleratorKeyPressed";
    case Event::GotFocus: return "GotFocus";
    case Event::LostFocus: return "LostFocus";
    case Event::DevToolsProtocolEventReceived: return "DevToolsProtocolEventReceived";
  }
  // Reached only by a value that matches none of the cases above.
  return "?";
}

// Decides under whose id an event's handlers are looked up. A new controller event must be listed
// here; otherwise LatestSourceOf would search under the web view's id and find none of the
// handlers added on the controller.
bool IsControllerEvent(Event event) {
  switch (event) {
    case Event::ZoomFactorChanged:
    case Event::MoveFocusRequested:
    case Event::AcceleratorKeyPressed:
    case Event::GotFocus:
    case Event::LostFocus:
      return true;
    default:
      return false;
  }
}

// The handler interface of each event, so that a registration is only ever invoked as the type
// it was added with.
template <Event E>
struct HandlerOf;
// The primary template is declared but not defined, so firing or registering an event without a
// line below fails to compile instead of picking a wrong type.
#define FAKE_HANDLER_OF(Name, Handler)     \
  template <>                              \
  struct HandlerOf<Event::Name> {          \
    using Type = Handler;                  \
  }
FAKE_HANDLER_OF(NavigationStarting, ICoreWebView2NavigationStartingEventHandler);
FAKE_HANDLER_OF(NavigationCompleted, ICoreWebView2NavigationCompletedEventHandler);
FAKE_HANDLER_OF(SourceChanged, ICoreWebView2SourceChangedEventHandler);
FAKE_HANDLER_OF(HistoryChanged, ICoreWebView2HistoryChangedEventHandler);
FAKE_HANDLER_OF(ContentLoading, ICoreWebView2ContentLoadingEventHandler);
FAKE_HANDLER_OF(DocumentTitleChanged, ICoreWebView2DocumentTitleChangedEventHandler);
FAKE_HANDLER_OF(NewWindowRequested, ICoreWebView2NewWindowRequestedEventHandler);
// Frame navigations use the same handler interfaces as top-level ones. What keeps the two apart in
// the registration list is the Event value, not the handler type.
FAKE_HANDLER_OF(FrameNavigationStarting, ICoreWebView2NavigationStartingEventHandler);
FAKE_HANDLER_OF(FrameNavigationCompleted, ICoreWebView2NavigationCompletedEventHandler);
FAKE_HANDLER_OF(WebResourceRequested, ICoreWebView2WebResourceRequestedEventHandler);
FAKE_HANDLER_OF(ScriptDialogOpening, ICoreWebView2ScriptDialogOpeningEventHandler);
FAKE_HANDLER_OF(PermissionRequested, ICoreWebView2PermissionRequestedEventHandler);
FAKE_HANDLER_OF(ProcessFailed, ICoreWebView2ProcessFailedEventHandler);
FAKE_HANDLER_OF(WebMessageReceived, ICoreWebView2WebMessageReceivedEventHandler);
FAKE_HANDLER_OF(ContainsFullScreenElementChanged, ICoreWebView2ContainsFullScreenElementChangedEventHandler);
FAKE_HANDLER_OF(WindowCloseRequested, ICoreWebView2WindowCloseRequestedEventHandler);
FAKE_HANDLER_OF(DownloadStarting, ICoreWebView2DownloadStartingEventHandler);
FAKE_HANDLER_OF(ZoomFactorChanged, ICoreWebView2ZoomFactorChangedEventHandler);
FAKE_HANDLER_OF(MoveFocusRequested, ICoreWebView2MoveFocusRequestedEventHandler);
FAKE_HANDLER_OF(AcceleratorKeyPressed, ICoreWebView2AcceleratorKeyPressedEventHandler);
// Both focus events share one handler interface, so again only the Event value separates their
// registrations.
FAKE_HANDLER_OF(GotFocus, ICoreWebView2FocusChangedEventHandler);
FAKE_HANDLER_OF(LostFocus, ICoreWebView2FocusChangedEventHandler);
FAKE_HANDLER_OF(DevToolsProtocolEventReceived, ICoreWebView2DevToolsProtocolEventReceivedEventHandler);
#undef FAKE_HANDLER_OF

// The sender type of a handler's Invoke.
template <class T>
struct InvokeOf;
// Takes the sender type out of the signature of a handler's Invoke. For GotFocus, Invoke takes an
// ICoreWebView2Controller pointer first, so Sender is the controller interface, and Fire uses that
// to choose which object to pass.
template <class C, class S, class A>
struct InvokeOf<HRESULT (STDMETHODCALLTYPE C::*)(S*, A*)> {
  using Sender = S;
};

// Unscripted methods: recorded, then refused.
#define FAKE_NOTIMPL(Name, ...) \
  HRESULT STDMETHODCALLTYPE Name(__VA_ARGS__) override { return Unscripted(#Name); }
// A method without parameters has its own macro, because before C++20 a variadic macro call had to
// pass at least one argument for the ellipsis. In both macros Unscripted is looked up in the class
// that uses them, so args objects reach the version in ArgsBase.
#define FAKE_NOTIMPL0(Name) \
  HRESULT STDMETHODCALLTYPE Name() override { return Unscripted(#Name); }

namespace detail {

using RuntimeLink = std::shared_ptr<FakeRuntime*>;

// What every fake object shares: its count in the runtime, its id as an event source, the call
// log, and the closed state of the web view it belongs to. Objects may outlive the runtime; they
// then answer E_UNEXPECTED.
class ObjectBase {
 public:
  // A copy would run the destructor's count-down without the constructor's count-up and would
  // share the id that handlers are registered under.
  ObjectBase(const ObjectBase&) = delete;
  ObjectBase& operator=(const ObjectBase&) = delete;

  int Id() const { return FId; }
  // Objects made without a flag, such as environments and event args, count as open for their
  // whole life.
  bool Closed() const { return FClosed && *FClosed; }

 protected:
  // Ids are drawn from one counter for all kinds of object, event args included, and start above
  // zero as long as the counter starts at zero; LatestSourceOf relies on zero meaning no source.
  // An object made after the runtime went is not counted and keeps id 0.
  ObjectBase(RuntimeLink link, ObjectKind kind, std::shared_ptr<bool> closed = nullptr)
      : FLink(std::move(link)), FKind(kind), FClosed(std::move(closed)) {
    if (FakeRuntime* rt = Runtime()) {
      ++rt->FCreated[FakeRuntime::Index(FKind)];
      ++rt->FAlive[FakeRuntime::Index(FKind)];
      FId = ++rt->FLastObjectId;
    }
  }
  // Runs after the derived class has released its members, so a controller that was the last owner
  // of its web view sees that web view counted out before itself. Once the runtime is gone there
  // is no count left to keep.
  ~ObjectBase() {
    if (FakeRuntime* rt = Runtime()) --rt->FAlive[FakeRuntime::Index(FKind)];
  }

  // The cell is shared by the runtime and its objects. The runtime's destructor sets the pointer
  // in it to null, so this must be read again after any call that could have destroyed the
  // runtime.
  FakeRuntime* Runtime() const { return *FLink; }
  const RuntimeLink& Link() const { return FLink; }
  const std::shared_ptr<bool>& ClosedFlag() const { return FClosed; }

  // Records the call; S_OK when it may go ahead, else what a closed or orphaned object answers.
  HRESULT Enter(std::string call) const {
    FakeRuntime* rt = Runtime();
    if (!rt) return E_UNEXPECTED;
    // Logged before the closed state is looked at, so calls made after Close still show up in the
    // log.
    rt->Calls.push_back(std::move(call));
    return Closed() ? kInvalidState : S_OK;
  }
  // The orphaned case has to return first, because the next line uses the runtime. The name goes
  // into both lists, so a test can check the one list for calls it did not expect to be made.
  HRESULT Unscripted(const char* name) const {
    const HRESULT hr = Enter(name);
    if (hr == E_UNEXPECTED) return hr;
    Runtime()->UnscriptedCalls.push_back(name);
    return FAILED(hr) ? hr : E_NOTIMPL;
  }
  // `sourceId` is passed in rather than taken from this object, because a DevTools receiver
  // registers on behalf of its web view. `detail` is empty for ordinary events and then leaves no
  // parentheses in the log entry, as in add_SourceChanged.
  HRESULT AddHandler(int sourceId, Event event, const std::string& detail, IUnknown* handler,
                     EventRegistrationToken* token) const {
    std::string call = std::string("add_") + EventName(event);
    if (!detail.empty()) call += "(" + detail + ")";
    const HRESULT hr = Enter(std::move(call));
    if (FAILED(hr)) return hr;
    return Runtime()->AddRegistration(sourceId, event, detail, handler, token);
  }
  // Needs the same source, event and detail as the matching add; RemoveRegistration compares all
  // three as well as the token. On a closed object the call is logged and refused, and the
  // registration list is not touched.
  HRESULT RemoveHandler(int sourceId, Event event, const std::string& detail, EventRegistrationToken token) const {
    std::string call = std::string("remove_") + EventName(event);
    if (!detail.empty()) call += "(" + detail + ")";
    const HRESULT hr = Enter(std::move(call));
    if (FAILED(hr)) return hr;
    return Runtime()->RemoveRegistration(sourceId, event, detail, token);
  }
  void DropHandlers() const {
    if (FakeRuntime* rt = Runtime()) rt->DropHandlers(FId);
  }
  // A getter of the object's own state, failing with `scripted` when that is a failure.
  template <class T>
  HRESULT Get(const char* name, HRESULT scripted, T* out, const T& value) const {
    // The checks run in a fixed order: orphaned or closed, null pointer, scripted failure. `*out`
    // is written only after all three pass. The scripted value is also the final result, so a
    // success code other than S_OK reaches the caller along with the value.
    const HRESULT hr = Enter(name);
    if (FAILED(hr)) return hr;
    if (!out) return E_POINTER;
    if (FAILED(scripted)) return scripted;
    *out = value;
    return scripted;
  }
  // Works as Get does, except that the pointer is set to null before a scripted failure returns,
  // so a caller that frees the text regardless frees null. A failed copy takes the place of the
  // scripted success.
  HRESULT GetText(const char* name, HRESULT scripted, LPWSTR* out, const std::string& value) const {
    const HRESULT hr = Enter(name);
    if (FAILED(hr)) return hr;
    if (!out) return E_POINTER;
    *out = nullptr;
    if (FAILED(scripted)) return scripted;
    const HRESULT copied = CopyText(value, out);
    return FAILED(copied) ? copied : scripted;
  }
  // A call whose only effect is its result.
  HRESULT Plain(std::string call, HRESULT scripted) const {
    const HRESULT hr = Enter(std::move(call));
    return FAILED(hr) ? hr : scripted;
  }

 private:
  RuntimeLink FLink;
  ObjectKind FKind;
  std::shared_ptr<bool> FClosed;  // shared by a controller, its web view and what hangs off it
  int FId = 0;
};

// The setting values are fields of the FakeSettings part, where a test can read or preset them
// without a logged call. Macros generate the getter and setter for each one under the same name as
// the field.
class SettingsObject final : public ComObject<ICoreWebView2Settings>, public FakeSettings, public ObjectBase {
 public:
  SettingsObject(RuntimeLink link, std::shared_ptr<bool> closed)
      : ObjectBase(std::move(link), ObjectKind::Settings, std::move(closed)) {}

// The arguments of Get are evaluated before its orphan check, so the getter must test for the
// runtime itself; the S_OK it then passes is not used. The setter calls Enter first and may use
// the runtime after that. A put is logged with the BOOL as a number, such as
// put_IsScriptEnabled(1), and a scripted failure leaves the field as it was.
#define FAKE_SETTING(Name)                                                                   \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL* value) override {                               \
    const HRESULT scripted = Runtime() ? Runtime()->SettingsGetResult : S_OK;                \
    return Get("get_" #Name, scripted, value, Name);                                         \
  }                                                                                          \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL value) override {                                \
    const HRESULT hr = Enter("put_" #Name "(" + std::to_string(value) + ")");                \
    if (FAILED(hr)) return hr;                                                               \
    const HRESULT scripted = Runtime()->SettingsPutResult;                                   \
    if (SUCCEEDED(scripted)) Name = value;                                                   \
    return scripted;                                                                         \
  }
  FAKE_SETTING(IsScriptEnabled)
  FAKE_SETTING(IsWebMessageEnabled)
  FAKE_SETTING(AreDefaultScriptDialogsEnabled)
  FAKE_SETTING(IsStatusBarEnabled)
  FAKE_SETTING(AreDevToolsEnabled)
  FAKE_SETTING(AreDefaultContextMenusEnabled)
  FAKE_SETTING(AreHostObjectsAllowed)
  FAKE_SETTING(IsZoomControlEnabled)
  FAKE_SETTING(IsBuiltInErrorPageEnabled)
#undef FAKE_SETTING
};

// Registers the protocol event it was asked for on its web view.
class DevToolsReceiverObject final : public ComObject<ICoreWebView2DevToolsProtocolEventReceiver>,
                                     public ObjectBase {
 public:
  // Keeps the web view's id but no reference to the web view, so a receiver that the host holds
  // does not keep the web view alive.
  DevToolsReceiverObject(RuntimeLink link, std::shared_ptr<bool> closed, int webViewId, std::string eventName)
      : ObjectBase(std::move(link), ObjectKind::DevToolsReceiver, std::move(closed)),
        FWebViewId(webViewId),
        FEventName(std::move(eventName)) {}

  HRESULT STDMETHODCALLTYPE add_DevToolsProtocolEventReceived(
      ICoreWebView2DevToolsProtocolEventReceivedEventHandler* handler, EventRegistrationToken* token) override {
    // Registered under the web view's id with the protocol event's name as the detail. Fire
    // therefore finds the handler through the web view, the handler goes when the web view closes,
    // and the registration does not depend on this receiver staying alive.
    return AddHandler(FWebViewId, Event::DevToolsProtocolEventReceived, FEventName, handler, token);
  }
  HRESULT STDMETHODCALLTYPE remove_DevToolsProtocolEventReceived(EventRegistrationToken token) override {
    return RemoveHandler(FWebViewId, Event::DevToolsProtocolEventReceived, FEventName, token);
  }

 private:
  int FWebViewId;
  std::string FEventName;
};

// add_X/remove_X of an event registered on this object.
#define FAKE_EVENT(Name)                                                                          \
  HRESULT STDMETHODCALLTYPE add_##Name(HandlerOf<Event::Name>::Type* handler,                     \
                                       EventRegistrationToken* token) override {                  \
    return AddHandler(Id(), Event::Name, std::string(), handler, token);                          \
  }                                                                                               \
  HRESULT STDMETHODCALLTYPE remove_##Name(EventRegistrationToken token) override {                \
    return RemoveHandler(Id(), Event::Name, std::string(), token);                                \
  }

// The web view's state sits in the FakeWebView part and its lifetime is tied to a controller
// through the shared closed flag. Nothing here loads pages or raises events on its own: navigation
// and script calls are logged and answered, and a test fires whatever events should follow.
class WebViewObject final : public ComObject<ICoreWebView2_4>, public FakeWebView, public ObjectBase {
 public:
  WebViewObject(RuntimeLink link, std::shared_ptr<bool> closed)
      : ObjectBase(std::move(link), ObjectKind::WebView, std::move(closed)) {
    // Built with the same flag as this object, so closing the controller makes the settings fail
    // as well, even when the host still holds them.
    FSettings = MakeCom<SettingsObject>(Link(), ClosedFlag());
    // A plain pointer to the newest web view, without a reference, so the runtime's view of it
    // does not prolong its life.
    if (FakeRuntime* rt = Runtime()) rt->FWebView = this;
  }
  ~WebViewObject() override {
    if (FakeRuntime* rt = Runtime()) {
      // A later web view may have taken the place already, and that pointer must stay.
      if (rt->FWebView == this) rt->FWebView = nullptr;
    }
    DropHandlers();
  }

  // Returns the object without adding a reference; it lives as long as this web view does.
  SettingsObject* SettingsState() const { return FSettings.get(); }

  // The newer interfaces exist only on a runtime that has them.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    // Refusing the newer interfaces lets a test run the host against an older runtime. The output
    // is set to null before E_NOINTERFACE, as COM asks of QueryInterface. With the runtime gone
    // these interfaces are refused too, while the rest go through the base class.
    const bool newer = riid == IidOf<ICoreWebView2_2>::value() || riid == IidOf<ICoreWebView2_3>::value() ||
                       riid == IidOf<ICoreWebView2_4>::value();
    if (newer && !(Runtime() && Runtime()->SupportsWebView4)) {
      if (!ppv) return E_POINTER;
      *ppv = nullptr;
      return E_NOINTERFACE;
    }
    return ComObject<ICoreWebView2_4>::QueryInterface(riid, ppv);
  }

  // --- ICoreWebView2
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    const HRESULT hr = Enter("get_Settings");
    if (FAILED(hr)) return hr;
    if (!settings) return E_POINTER;
    *settings = nullptr;
    if (FAILED(Runtime()->GetSettingsResult)) return Runtime()->GetSettingsResult;
    return HandOut(FSettings, settings);
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* uri) override {
    return GetText("get_Source", Runtime() ? Runtime()->GetSourceResult : S_OK, uri, Source);
  }
  // On success Source changes at once, without any navigation event, so get_Source returns the new
  // address right after the call. A scripted failure leaves the old one. A null address is still
  // logged before it is refused.
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    const HRESULT hr = Enter("Navigate(" + Utf8(uri) + ")");
    if (FAILED(hr)) return hr;
    if (!uri) return E_INVALIDARG;
    const HRESULT scripted = Runtime()->NavigateResult;
    if (SUCCEEDED(scripted)) Source = Utf8(uri);
    return scripted;
  }
  // Leaves Source alone; a test that needs another address after this call sets it itself.
  HRESULT STDMETHODCALLTYPE NavigateToString(LPCWSTR htmlContent) override {
    return Plain("NavigateToString(" + Utf8(htmlContent) + ")", PassThrough());
  }
  FAKE_EVENT(NavigationStarting)
  FAKE_EVENT(ContentLoading)
  FAKE_EVENT(SourceChanged)
  FAKE_EVENT(HistoryChanged)
  FAKE_EVENT(NavigationCompleted)
  FAKE_EVENT(FrameNavigationStarting)
  FAKE_EVENT(FrameNavigationCompleted)
  FAKE_EVENT(ScriptDialogOpening)
  FAKE_EVENT(PermissionRequested)
  FAKE_EVENT(ProcessFailed)
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR javaScript, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    const HRESULT hr = Enter("AddScriptToExecuteOnDocumentCreated(" + Utf8(javaScript) + ")");
    if (FAILED(hr)) return hr;
    if (!javaScript) return E_INVALIDARG;
    // Enter has succeeded, so the runtime is there and the object is open. From here on a failure
    // is returned straight away and queues nothing.
    FakeRuntime* rt = Runtime();
    if (FAILED(rt->AddScriptResult)) return rt->AddScriptResult;
    // The completion is delivered later by RunNext, so it owns all it needs: the link, a reference
    // to this web view, the text and the handler. It holds the link rather than the runtime
    // pointer, which may be stale by then.
    rt->Queue([link = Link(), self = ComPtr<WebViewObject>(this), text = Utf8(javaScript),
               completed = ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(handler)] {
      FakeRuntime* now = *link;
      if (!now) return;
      // Read at delivery, not at the call, so a test can still change the outcome while the
      // completion waits in the queue.
      const HRESULT result = now->AddScriptCompletedResult;
      WString id;
      if (SUCCEEDED(result)) {
        // The number comes from the runtime, so ids do not repeat between its web views: the first
        // is script-1, the next script-2. The script enters DocumentScripts here, which means it
        // is absent until the completion has run.
        const std::string name = "script-" + std::to_string(++now->FLastScriptId);
        self->DocumentScripts[name] = text;
        id = Wide(name);
      }
      // A caller without a handler still has its script stored; it just does not learn the id.
      if (!completed) return;
      const HRESULT returned = completed->Invoke(result, SUCCEEDED(result) ? id.c_str() : nullptr);
      // The link is read once more because the handler may have destroyed the runtime during
      // Invoke. The same pattern ends the other completions.
      if (FakeRuntime* after = *link) after->CompletionReturns.push_back(returned);
    });
    return rt->AddScriptResult;
  }
  HRESULT STDMETHODCALLTYPE RemoveScriptToExecuteOnDocumentCreated(LPCWSTR id) override {
    const HRESULT hr = Enter("RemoveScriptToExecuteOnDocumentCreated(" + Utf8(id) + ")");
    if (FAILED(hr)) return hr;
    if (!id) return E_INVALIDARG;
    const HRESULT scripted = Runtime()->RemoveScriptResult;
    // Erasing an id that is not in the map does nothing, so the scripted success is returned for
    // an unknown id as well.
    if (SUCCEEDED(scripted)) DocumentScripts.erase(Utf8(id));
    return scripted;
  }
  HRESULT STDMETHODCALLTYPE ExecuteScript(LPCWSTR javaScript, ICoreWebView2ExecuteScriptCompletedHandler* handler) override {
    const HRESULT hr = Enter("ExecuteScript(" + Utf8(javaScript) + ")");
    if (FAILED(hr)) return hr;
    if (!javaScript) return E_INVALIDARG;
    FakeRuntime* rt = Runtime();
    if (FAILED(rt->ExecuteScriptResult)) return rt->ExecuteScriptResult;
    // The script is not run; the completion hands back the JSON the test set, as it stands at
    // delivery. Without a handler there is nobody to tell and nothing is queued.
    if (handler) {
      rt->Queue([link = Link(), completed = ComPtr<ICoreWebView2ExecuteScriptCompletedHandler>(handler)] {
        FakeRuntime* now = *link;
        if (!now) return;
        const WString json = Wide(now->ExecuteScriptResultJson);
        const HRESULT returned = completed->Invoke(now->ExecuteScriptCompletedResult, json.c_str());
        if (FakeRuntime* after = *link) after->CompletionReturns.push_back(returned);
      });
    }
    return rt->ExecuteScriptResult;
  }
  HRESULT STDMETHODCALLTYPE CapturePreview(COREWEBVIEW2_CAPTURE_PREVIEW_IMAGE_FORMAT imageFormat, IStream* imageStream,
                                           ICoreWebView2CapturePreviewCompletedHandler* handler) override {
    const HRESULT hr = Enter("CapturePreview(" + std::to_string(static_cast<int>(imageFormat)) + ")");
    if (FAILED(hr)) return hr;
    // The stream must be present, but nothing is written to it and no reference is kept. Only the
    // call, its image format and the completion result are simulated.
    if (!imageStream) return E_INVALIDARG;
    FakeRuntime* rt = Runtime();
    if (FAILED(rt->CapturePreviewResult)) return rt->CapturePreviewResult;
    if (handler) {
      rt->Queue([link = Link(), completed = ComPtr<ICoreWebView2CapturePreviewCompletedHandler>(handler)] {
        FakeRuntime* now = *link;
        if (!now) return;
        const HRESULT returned = completed->Invoke(now->CapturePreviewCompletedResult);
        if (FakeRuntime* after = *link) after->CompletionReturns.push_back(returned);
      });
    }
    return rt->CapturePreviewResult;
  }
  HRESULT STDMETHODCALLTYPE Reload() override { return Plain("Reload", PassThrough()); }
  FAKE_NOTIMPL(PostWebMessageAsJson, LPCWSTR)
  FAKE_NOTIMPL(PostWebMessageAsString, LPCWSTR)
  FAKE_EVENT(WebMessageReceived)
  FAKE_NOTIMPL(CallDevToolsProtocolMethod, LPCWSTR, LPCWSTR, ICoreWebView2CallDevToolsProtocolMethodCompletedHandler*)
  HRESULT STDMETHODCALLTYPE get_BrowserProcessId(UINT32* value) override {
    // The getters and actions that have no result of their own share PassThroughResult, so one
    // setting makes the whole group fail.
    return Get("get_BrowserProcessId", PassThrough(), value, BrowserProcessId);
  }
  HRESULT STDMETHODCALLTYPE get_CanGoBack(BOOL* canGoBack) override {
    return Get("get_CanGoBack", PassThrough(), canGoBack, CanGoBack);
  }
  HRESULT STDMETHODCALLTYPE get_CanGoForward(BOOL* canGoForward) override {
    return Get("get_CanGoForward", PassThrough(), canGoForward, CanGoForward);
  }
  HRESULT STDMETHODCALLTYPE GoBack() override { return Plain("GoBack", PassThrough()); }
  HRESULT STDMETHODCALLTYPE GoForward() override { return Plain("GoForward", PassThrough()); }
  HRESULT STDMETHODCALLTYPE GetDevToolsProtocolEventReceiver(
      LPCWSTR eventName, ICoreWebView2DevToolsProtocolEventReceiver** receiver) override {
    const HRESULT hr = Enter("GetDevToolsProtocolEventReceiver(" + Utf8(eventName) + ")");
    if (FAILED(hr)) return hr;
    if (!receiver) return E_POINTER;
    *receiver = nullptr;
    if (!eventName) return E_INVALIDARG;
    if (FAILED(Runtime()->GetDevToolsReceiverResult)) return Runtime()->GetDevToolsReceiverResult;
    // Each call makes a new receiver, even for the same name. The temporary owner goes at the end
    // of the statement and leaves the caller with its own reference.
    return HandOut(MakeCom<DevToolsReceiverObject>(Link(), ClosedFlag(), Id(), Utf8(eventName)), receiver);
  }
  HRESULT STDMETHODCALLTYPE Stop() override { return Plain("Stop", PassThrough()); }
  FAKE_EVENT(NewWindowRequested)
  FAKE_EVENT(DocumentTitleChanged)
  HRESULT STDMETHODCALLTYPE get_DocumentTitle(LPWSTR* title) override {
    return GetText("get_DocumentTitle", Runtime() ? Runtime()->GetDocumentTitleResult : S_OK, title, DocumentTitle);
  }
  FAKE_NOTIMPL(AddHostObjectToScript, LPCWSTR, VARIANT*)
  FAKE_NOTIMPL(RemoveHostObjectFromScript, LPCWSTR)
  HRESULT STDMETHODCALLTYPE OpenDevToolsWindow() override { return Plain("OpenDevToolsWindow", PassThrough()); }
  FAKE_EVENT(ContainsFullScreenElementChanged)
  HRESULT STDMETHODCALLTYPE get_ContainsFullScreenElement(BOOL* containsFullScreenElement) override {
    return Get("get_ContainsFullScreenElement", Runtime() ? Runtime()->GetContainsFullScreenElementResult : S_OK,
               containsFullScreenElement, ContainsFullScreenElement);
  }
  FAKE_EVENT(WebResourceRequested)
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri,
                                                          COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override {
    // The filter is only logged. FireWebResourceRequested does not consult it, so a test that
    // depends on a filter has to look for the entry, for example
    // AddWebResourceRequestedFilter(*,0) for the pattern * and a context whose value is 0.
    return Plain("AddWebResourceRequestedFilter(" + Utf8(uri) + "," +
                     std::to_string(static_cast<int>(resourceContext)) + ")",
                 PassThrough());
  }
  HRESULT STDMETHODCALLTYPE RemoveWebResourceRequestedFilter(LPCWSTR uri,
                                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT resourceContext) override {
    return Plain("RemoveWebResourceRequestedFilter(" + Utf8(uri) + "," +
                     std::to_string(static_cast<int>(resourceContext)) + ")",
                 PassThrough());
  }
  FAKE_EVENT(WindowCloseRequested)

  // --- ICoreWebView2_2
  FAKE_NOTIMPL(add_WebResourceResponseReceived, ICoreWebView2WebResourceResponseReceivedEventHandler*,
               EventRegistrationToken*)
  FAKE_NOTIMPL(remove_WebResourceResponseReceived, EventRegistrationToken)
  FAKE_NOTIMPL(NavigateWithWebResourceRequest, ICoreWebView2WebResourceRequest*)
  FAKE_NOTIMPL(add_DOMContentLoaded, ICoreWebView2DOMContentLoadedEventHandler*, EventRegistrationToken*)
  FAKE_NOTIMPL(remove_DOMContentLoaded, EventRegistrationToken)
  FAKE_NOTIMPL(get_CookieManager, ICoreWebView2CookieManager**)
  FAKE_NOTIMPL(get_Environment, ICoreWebView2Environment**)

  // --- ICoreWebView2_3
  FAKE_NOTIMPL(TrySuspend, ICoreWebView2TrySuspendCompletedHandler*)
  FAKE_NOTIMPL0(Resume)
  FAKE_NOTIMPL(get_IsSuspended, BOOL*)
  FAKE_NOTIMPL(SetVirtualHostNameToFolderMapping, LPCWSTR, LPCWSTR, COREWEBVIEW2_HOST_RESOURCE_ACCESS_KIND)
  FAKE_NOTIMPL(ClearVirtualHostNameToFolderMapping, LPCWSTR)

  // --- ICoreWebView2_4
  FAKE_NOTIMPL(add_FrameCreated, ICoreWebView2FrameCreatedEventHandler*, EventRegistrationToken*)
  FAKE_NOTIMPL(remove_FrameCreated, EventRegistrationToken)
  FAKE_EVENT(DownloadStarting)

 private:
  // Usable as an argument to Get and Plain, which are evaluated before Enter has checked the
  // runtime. When it is gone the S_OK is dropped, since Enter answers first.
  HRESULT PassThrough() const { return Runtime() ? Runtime()->PassThroughResult : S_OK; }

  ComPtr<SettingsObject> FSettings;
};

// The controller owns its web view and is the one object that sets their shared closed flag,
// through Close or through its destructor. Bounds, zoom, visibility and parent window are plain
// state in the FakeController part.
class ControllerObject final : public ComObject<ICoreWebView2Controller>, public FakeController, public ObjectBase {
 public:
  // The web view must have been built with the same flag as the one passed here, or closing the
  // controller would leave the web view answering.
  ControllerObject(RuntimeLink link, std::shared_ptr<bool> closed, ComPtr<WebViewObject> webView, HWND parent)
      : ObjectBase(std::move(link), ObjectKind::Controller, std::move(closed)), FWebView(std::move(webView)) {
    ParentWindow = parent;
    if (FakeRuntime* rt = Runtime()) rt->FController = this;
  }
  // A controller that goes without Close closes its web view all the same, as the runtime's does.
  ~ControllerObject() override {
    if (FakeRuntime* rt = Runtime()) {
      // Cleared before the handlers are let go, so that code run by their release does not find a
      // controller that is being destroyed. As with web views, a newer controller's pointer is
      // left alone.
      if (rt->FController == this) rt->FController = nullptr;
    }
    // The web view is still owned at this point, as members are released after the body, so
    // CloseNow can use its id. If the host holds a reference to the web view, it lives on but
    // answers as closed.
    if (!Closed()) CloseNow();
    DropHandlers();
  }

  WebViewObject* WebViewState() const { return FWebView.get(); }

  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL* isVisible) override {
    return Get("get_IsVisible", S_OK, isVisible, IsVisible);
  }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL isVisible) override {
    const HRESULT hr = Enter("put_IsVisible(" + std::to_string(isVisible) + ")");
    if (FAILED(hr)) return hr;
    // State changes only when the scripted result is a success, so a test can fail a put and check
    // that the host copes with the old value still in place.
    const HRESULT scripted = Runtime()->PutIsVisibleResult;
    if (SUCCEEDED(scripted)) IsVisible = isVisible;
    return scripted;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT* bounds) override { return Get("get_Bounds", S_OK, bounds, Bounds); }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) override {
    const HRESULT hr = Enter("put_Bounds(" + RectText(bounds) + ")");
    if (FAILED(hr)) return hr;
    const HRESULT scripted = Runtime()->PutBoundsResult;
    if (SUCCEEDED(scripted)) Bounds = bounds;
    return scripted;
  }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double* zoomFactor) override {
    return Get("get_ZoomFactor", Runtime() ? Runtime()->GetZoomFactorResult : S_OK, zoomFactor, ZoomFactor);
  }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double zoomFactor) override {
    const HRESULT hr = Enter("put_ZoomFactor(" + Number(zoomFactor) + ")");
    if (FAILED(hr)) return hr;
    // Has no scripted failure: on an open controller it takes effect. No ZoomFactorChanged is
    // raised; a test fires that itself.
    ZoomFactor = zoomFactor;
    return S_OK;
  }
  FAKE_EVENT(ZoomFactorChanged)
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT bounds, double zoomFactor) override {
    const HRESULT hr = Enter("SetBoundsAndZoomFactor(" + RectText(bounds) + "," + Number(zoomFactor) + ")");
    if (FAILED(hr)) return hr;
    // Both values depend on the one result for bounds, so they change together or not at all.
    const HRESULT scripted = Runtime()->PutBoundsResult;
    if (SUCCEEDED(scripted)) {
      Bounds = bounds;
      ZoomFactor = zoomFactor;
    }
    return scripted;
  }
  HRESULT STDMETHODCALLTYPE MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON reason) override {
    return Plain("MoveFocus(" + std::to_string(static_cast<int>(reason)) + ")",
                 Runtime() ? Runtime()->MoveFocusResult : S_OK);
  }
  FAKE_EVENT(MoveFocusRequested)
  FAKE_EVENT(GotFocus)
  FAKE_EVENT(LostFocus)
  FAKE_EVENT(AcceleratorKeyPressed)
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND* parentWindow) override {
    return Get("get_ParentWindow", S_OK, parentWindow, ParentWindow);
  }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND parentWindow) override {
    // The handle is left out of the log entry; a test reads ParentWindow to see which window was
    // set.
    const HRESULT hr = Enter("put_ParentWindow");
    if (FAILED(hr)) return hr;
    ParentWindow = parentWindow;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    return Plain("NotifyParentWindowPositionChanged", S_OK);
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    const HRESULT hr = Enter("Close");
    if (FAILED(hr)) return hr;
    const HRESULT scripted = Runtime()->CloseResult;
    // A scripted failure leaves the controller open, so it can be closed again later. After a
    // success a second Close is logged but answered by Enter with the closed result.
    if (SUCCEEDED(scripted)) CloseNow();
    return scripted;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** coreWebView2) override {
    const HRESULT hr = Enter("get_CoreWebView2");
    if (FAILED(hr)) return hr;
    if (!coreWebView2) return E_POINTER;
    *coreWebView2 = nullptr;
    if (FAILED(Runtime()->GetCoreWebView2Result)) return Runtime()->GetCoreWebView2Result;
    return HandOut(FWebView, coreWebView2);
  }

 private:
  // Ends the web view: its methods fail from now on and its handlers are let go.
  void CloseNow() {
    // The flag is set before any handler is released, so code that runs during the release already
    // finds the web view, settings and receivers closed. Without a runtime the flag is all there
    // is to change, as its registrations went with it.
    if (ClosedFlag()) *ClosedFlag() = true;
    if (FakeRuntime* rt = Runtime()) {
      rt->DropHandlers(Id());
      // Handlers from DevTools receivers are registered under this id too, so they are let go here
      // as well.
      rt->DropHandlers(FWebView->Id());
    }
  }

  ComPtr<WebViewObject> FWebView;
};

// An environment has no closed state; it works until its runtime goes. Controllers do not refer
// back to it, so it may be released before them.
class EnvironmentObject final : public ComObject<ICoreWebView2Environment>, public FakeEnvironment, public ObjectBase {
 public:
  explicit EnvironmentObject(RuntimeLink link) : ObjectBase(std::move(link), ObjectKind::Environment) {
    if (FakeRuntime* rt = Runtime()) rt->FEnvironment = this;
  }
  ~EnvironmentObject() override {
    if (FakeRuntime* rt = Runtime()) {
      if (rt->FEnvironment == this) rt->FEnvironment = nullptr;
    }
  }

  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parentWindow, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    const HRESULT hr = Enter("CreateCoreWebView2Controller");
    if (FAILED(hr)) return hr;
    FakeRuntime* rt = Runtime();
    // Noted before the handler and the scripted result are checked, so a test can see the window
    // even for a call that was refused.
    rt->ControllerParentWindow = parentWindow;
    if (!handler) return E_INVALIDARG;
    if (FAILED(rt->CreateControllerResult)) return rt->CreateControllerResult;
    // The environment itself is not captured, so the controller is still made when the host lets
    // go of its environment before delivery. The handler reference lasts until the completion is
    // destroyed.
    rt->Queue([link = Link(), parentWindow,
               completed = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(handler)] {
      FakeRuntime* now = *link;
      if (!now) return;
      const HRESULT result = now->ControllerCompletedResult;
      ComPtr<ControllerObject> controller;
      if (SUCCEEDED(result)) {
        // A controller, its web view and their settings open and close together.
        auto closed = std::make_shared<bool>(false);
        // The web view is an argument, so it is built first, with its settings, and the controller
        // last. With a fresh counter, an environment with id 1 is followed by web view 2, settings
        // 3 and controller 4.
        controller = MakeCom<ControllerObject>(link, closed, MakeCom<WebViewObject>(link, closed), parentWindow);
      }
      // On a failure the handler gets a null controller. On a success the local reference ends
      // with this completion, so a handler that does not keep its own sees the controller
      // destroyed and the web view closed.
      const HRESULT returned = completed->Invoke(result, controller.get());
      if (FakeRuntime* after = *link) after->CompletionReturns.push_back(returned);
    });
    return rt->CreateControllerResult;
  }
  FAKE_NOTIMPL(CreateWebResourceResponse, IStream*, int, LPCWSTR, LPCWSTR, ICoreWebView2WebResourceResponse**)
  HRESULT STDMETHODCALLTYPE get_BrowserVersionString(LPWSTR* versionInfo) override {
    FakeRuntime* rt = Runtime();
    // The version and its result are the same ones the loader's export uses, so one setting covers
    // both ways of asking.
    return GetText("get_BrowserVersionString", rt ? rt->BrowserVersionResult : S_OK, versionInfo,
                   rt ? rt->BrowserVersion : std::string());
  }
  FAKE_NOTIMPL(add_NewBrowserVersionAvailable, ICoreWebView2NewBrowserVersionAvailableEventHandler*,
               EventRegistrationToken*)
  FAKE_NOTIMPL(remove_NewBrowserVersionAvailable, EventRegistrationToken)
};

#undef FAKE_EVENT

// --- event args

// What all args objects share: the values puts leave, the calls the handlers made, and the
// failures a test scripted by method name. Their calls do not go to FakeRuntime::Calls.
class ArgsBase : public ObjectBase {
 public:
  bool Handled = false;
  bool Cancel = false;
  std::vector<std::string> ArgsCalls;

 protected:
  explicit ArgsBase(RuntimeLink link) : ObjectBase(std::move(link), ObjectKind::Args) {}

  // An empty result means that the method should do its normal work. E_UNEXPECTED for a missing
  // runtime comes back as if it had been scripted, so callers need no separate check for args that
  // a handler kept too long.
  std::optional<HRESULT> Scripted(const char* method) const {
    FakeRuntime* rt = Runtime();
    if (!rt) return E_UNEXPECTED;
    const auto found = rt->ArgsMethodResults.find(method);
    if (found == rt->ArgsMethodResults.end()) return std::nullopt;
    return found->second;
  }
  template <class T>
  HRESULT Get(const char* method, T* out, const T& value) const {
    if (!out) return E_POINTER;
    if (const auto scripted = Scripted(method)) return *scripted;
    *out = value;
    return S_OK;
  }
  HRESULT GetText(const char* method, LPWSTR* out, const std::string& value) const {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (const auto scripted = Scripted(method)) return *scripted;
    return CopyText(value, out);
  }
  // A put or action: recorded, then applied unless a result was scripted for it.
  template <class F>
  HRESULT Put(const char* method, const std::string& argument, F apply) {
    ArgsCalls.push_back(std::string(method) + "(" + argument + ")");
    if (const auto scripted = Scripted(method)) return *scripted;
    apply();
    return S_OK;
  }
  template <class F>
  HRESULT Act(const char* method, F apply) {
    ArgsCalls.push_back(method);
    if (const auto scripted = Scripted(method)) return *scripted;
    apply();
    return S_OK;
  }
  // Hides the version in ObjectBase, so that the macros for refused methods log to this object's
  // ArgsCalls rather than to the runtime.
  HRESULT Unscripted(const char* method) {
    ArgsCalls.push_back(method);
    return E_NOTIMPL;
  }
};

}  // namespace detail

namespace {

using detail::ArgsBase;
using detail::RuntimeLink;

// Serves top-level and frame navigations alike. Setting Cancel does not stop anything by itself;
// the value travels back to the test through Collect.
class NavigationStartingArgs final : public ComObject<ICoreWebView2NavigationStartingEventArgs>, public ArgsBase {
 public:
  NavigationStartingArgs(RuntimeLink link, std::string uri, bool isUserInitiated, bool isRedirected, UINT64 navigationId)
      : ArgsBase(std::move(link)),
        FUri(std::move(uri)),
        FIsUserInitiated(isUserInitiated),
        FIsRedirected(isRedirected),
        FNavigationId(navigationId) {}

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return GetText("get_Uri", uri, FUri); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    // The type is named because the BOOL pointer and the bool field would give two different
    // deductions. The field is converted to a BOOL of 1 or 0 on the way.
    return Get<BOOL>("get_IsUserInitiated", value, FIsUserInitiated);
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override {
    return Get<BOOL>("get_IsRedirected", value, FIsRedirected);
  }
  FAKE_NOTIMPL(get_RequestHeaders, ICoreWebView2HttpRequestHeaders**)
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return Get<BOOL>("get_Cancel", cancel, Cancel); }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    // Any nonzero value counts as true. A handler that passes 2 is logged as put_Cancel(2), while
    // get_Cancel then returns 1.
    return Put("put_Cancel", std::to_string(cancel), [&] { Cancel = cancel != FALSE; });
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
    return Get("get_NavigationId", value, FNavigationId);
  }

 private:
  std::string FUri;
  bool FIsUserInitiated;
  bool FIsRedirected;
  UINT64 FNavigationId;
};

// Success flag and error status are given separately and not checked against each other, so a test
// can send combinations of its own choice.
class NavigationCompletedArgs final : public ComObject<ICoreWebView2NavigationCompletedEventArgs>, public ArgsBase {
 public:
  NavigationCompletedArgs(RuntimeLink link, bool isSuccess, COREWEBVIEW2_WEB_ERROR_STATUS status, UINT64 navigationId)
      : ArgsBase(std::move(link)), FIsSuccess(isSuccess), FStatus(status), FNavigationId(navigationId) {}

  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* isSuccess) override {
    return Get<BOOL>("get_IsSuccess", isSuccess, FIsSuccess);
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* status) override {
    return Get("get_WebErrorStatus", status, FStatus);
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
    return Get("get_NavigationId", value, FNavigationId);
  }

 private:
  bool FIsSuccess;
  COREWEBVIEW2_WEB_ERROR_STATUS FStatus;
  UINT64 FNavigationId;
};

// Tells the handler only whether the document is new. The address is read from the web view, so a
// test sets Source there before firing.
class SourceChangedArgs final : public ComObject<ICoreWebView2SourceChangedEventArgs>, public ArgsBase {
 public:
  SourceChangedArgs(RuntimeLink link, bool isNewDocument) : ArgsBase(std::move(link)), FIsNewDocument(isNewDocument) {}

  HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* value) override {
    return Get<BOOL>("get_IsNewDocument", value, FIsNewDocument);
  }

 private:
  bool FIsNewDocument;
};

// Carries its own navigation id; a test passes the same number it used for the starting event when
// the host should match the two.
class ContentLoadingArgs final : public ComObject<ICoreWebView2ContentLoadingEventArgs>, public ArgsBase {
 public:
  ContentLoadingArgs(RuntimeLink link, bool isErrorPage, UINT64 navigationId)
      : ArgsBase(std::move(link)), FIsErrorPage(isErrorPage), FNavigationId(navigationId) {}

  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) override {
    return Get<BOOL>("get_IsErrorPage", value, FIsErrorPage);
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
    return Get("get_NavigationId", value, FNavigationId);
  }

 private:
  bool FIsErrorPage;
  UINT64 FNavigationId;
};

class NewWindowRequestedArgs final : public ComObject<ICoreWebView2NewWindowRequestedEventArgs>, public ArgsBase {
 public:
  NewWindowRequestedArgs(RuntimeLink link, std::string uri, bool isUserInitiated)
      : ArgsBase(std::move(link)), FUri(std::move(uri)), FIsUserInitiated(isUserInitiated) {}

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return GetText("get_Uri", uri, FUri); }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) override {
    // The reference is held until the args go or another put replaces it. The log says only
    // whether a web view or null was passed, not which one.
    return Put("put_NewWindow", newWindow ? "web view" : "<null>", [&] { FNewWindow = ComPtr<ICoreWebView2>(newWindow); });
  }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** newWindow) override {
    if (!newWindow) return E_POINTER;
    *newWindow = nullptr;
    if (const auto scripted = Scripted("get_NewWindow")) return *scripted;
    // Hands out a reference besides the one kept here, which the caller releases like any
    // interface it gets from a getter.
    return FNewWindow.copy_to(newWindow);
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    return Put("put_Handled", std::to_string(handled), [&] { Handled = handled != FALSE; });
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override { return Get<BOOL>("get_Handled", handled, Handled); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    return Get<BOOL>("get_IsUserInitiated", value, FIsUserInitiated);
  }
  FAKE_NOTIMPL(GetDeferral, ICoreWebView2Deferral**)
  FAKE_NOTIMPL(get_WindowFeatures, ICoreWebView2WindowFeatures**)

 private:
  std::string FUri;
  bool FIsUserInitiated;
  ComPtr<ICoreWebView2> FNewWindow;
};

// Only the resource context works. Request, response and deferral calls are logged on the args and
// answered with E_NOTIMPL.
class WebResourceRequestedArgs final : public ComObject<ICoreWebView2WebResourceRequestedEventArgs>, public ArgsBase {
 public:
  WebResourceRequestedArgs(RuntimeLink link, COREWEBVIEW2_WEB_RESOURCE_CONTEXT context)
      : ArgsBase(std::move(link)), FContext(context) {}

  FAKE_NOTIMPL(get_Request, ICoreWebView2WebResourceRequest**)
  FAKE_NOTIMPL(get_Response, ICoreWebView2WebResourceResponse**)
  FAKE_NOTIMPL(put_Response, ICoreWebView2WebResourceResponse*)
  FAKE_NOTIMPL(GetDeferral, ICoreWebView2Deferral**)
  HRESULT STDMETHODCALLTYPE get_ResourceContext(COREWEBVIEW2_WEB_RESOURCE_CONTEXT* context) override {
    return Get("get_ResourceContext", context, FContext);
  }

 private:
  COREWEBVIEW2_WEB_RESOURCE_CONTEXT FContext;
};

// Prompt text runs through two separate fields: the default text the test gives and the result
// text a handler puts, which is empty until then.
class ScriptDialogOpeningArgs final : public ComObject<ICoreWebView2ScriptDialogOpeningEventArgs>, public ArgsBase {
 public:
  ScriptDialogOpeningArgs(RuntimeLink link, COREWEBVIEW2_SCRIPT_DIALOG_KIND kind, std::string uri, std::string message,
                          std::string defaultText)
      : ArgsBase(std::move(link)),
        FKind(kind),
        FUri(std::move(uri)),
        FMessage(std::move(message)),
        FDefaultText(std::move(defaultText)) {}

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return GetText("get_Uri", uri, FUri); }
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND* kind) override {
    return Get("get_Kind", kind, FKind);
  }
  HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* message) override { return GetText("get_Message", message, FMessage); }
  // There is nothing to apply, since the log entry is the whole effect; a test finds out about
  // acceptance by looking for Accept in ArgsCalls.
  HRESULT STDMETHODCALLTYPE Accept() override { return Act("Accept", [] {}); }
  HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* defaultText) override {
    return GetText("get_DefaultText", defaultText, FDefaultText);
  }
  HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR* resultText) override {
    return GetText("get_ResultText", resultText, FResultText);
  }
  HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR resultText) override {
    // Null is logged as <null> but stored as an empty string, so the placeholder does not come
    // back through get_ResultText.
    return Put("put_ResultText", Utf8(resultText), [&] { FResultText = resultText ? Utf8(resultText) : std::string(); });
  }
  FAKE_NOTIMPL(GetDeferral, ICoreWebView2Deferral**)

 private:
  COREWEBVIEW2_SCRIPT_DIALOG_KIND FKind;
  std::string FUri;
  std::string FMessage;
  std::string FDefaultText;
  std::string FResultText;
};

// The state starts as the default decision, so a handler that does nothing leaves it there. Fired
// has no state field filled by Collect, so a test reads the decision from the put_State entry,
// which ends in the enumerator's number.
class PermissionRequestedArgs final : public ComObject<ICoreWebView2PermissionRequestedEventArgs>, public ArgsBase {
 public:
  PermissionRequestedArgs(RuntimeLink link, COREWEBVIEW2_PERMISSION_KIND kind, std::string uri, bool isUserInitiated)
      : ArgsBase(std::move(link)), FKind(kind), FUri(std::move(uri)), FIsUserInitiated(isUserInitiated) {}

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return GetText("get_Uri", uri, FUri); }
  HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* kind) override {
    return Get("get_PermissionKind", kind, FKind);
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    return Get<BOOL>("get_IsUserInitiated", value, FIsUserInitiated);
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* state) override {
    return Get("get_State", state, FState);
  }
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) override {
    return Put("put_State", std::to_string(static_cast<int>(state)), [&] { FState = state; });
  }
  FAKE_NOTIMPL(GetDeferral, ICoreWebView2Deferral**)

 private:
  COREWEBVIEW2_PERMISSION_KIND FKind;
  std::string FUri;
  bool FIsUserInitiated;
  COREWEBVIEW2_PERMISSION_STATE FState = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
};

class ProcessFailedArgs final : public ComObject<ICoreWebView2ProcessFailedEventArgs>, public ArgsBase {
 public:
  ProcessFailedArgs(RuntimeLink link, COREWEBVIEW2_PROCESS_FAILED_KIND kind) : ArgsBase(std::move(link)), FKind(kind) {}

  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* kind) override {
    return Get("get_ProcessFailedKind", kind, FKind);
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND FKind;
};

class WebMessageArgs final : public ComObject<ICoreWebView2WebMessageReceivedEventArgs>, public ArgsBase {
 public:
  WebMessageArgs(RuntimeLink link, std::string json, std::string source)
      : ArgsBase(std::move(link)), FJson(std::move(json)), FSource(std::move(source)) {}

  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override { return GetText("get_Source", source, FSource); }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    return GetText("get_WebMessageAsJson", json, FJson);
  }
  // As the runtime: the text of a message posted as a string, else E_INVALIDARG.
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* text) override {
    if (!text) return E_POINTER;
    *text = nullptr;
    if (const auto scripted = Scripted("TryGetWebMessageAsString")) return *scripted;
    // The JSON "hi" with its quotes gives the text hi, while {"a":1} or a bare number is no string
    // literal and ends in E_INVALIDARG.
    const std::optional<WString> value = JsonStringValue(FJson);
    if (!value) return E_INVALIDARG;
    return CoTaskMemCopy(*value, text);
  }

 private:
  std::string FJson;
  std::string FSource;
};

// A handler can cancel the download, mark it handled or change the path. Later handlers of the
// same event get the same object and so see what earlier ones put.
class DownloadStartingArgs final : public ComObject<ICoreWebView2DownloadStartingEventArgs>, public ArgsBase {
 public:
  DownloadStartingArgs(RuntimeLink link, std::string resultFilePath)
      : ArgsBase(std::move(link)), FResultFilePath(std::move(resultFilePath)) {}

  FAKE_NOTIMPL(get_DownloadOperation, ICoreWebView2DownloadOperation**)
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return Get<BOOL>("get_Cancel", cancel, Cancel); }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    return Put("put_Cancel", std::to_string(cancel), [&] { Cancel = cancel != FALSE; });
  }
  HRESULT STDMETHODCALLTYPE get_ResultFilePath(LPWSTR* path) override {
    return GetText("get_ResultFilePath", path, FResultFilePath);
  }
  HRESULT STDMETHODCALLTYPE put_ResultFilePath(LPCWSTR path) override {
    return Put("put_ResultFilePath", Utf8(path), [&] { FResultFilePath = path ? Utf8(path) : std::string(); });
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override { return Get<BOOL>("get_Handled", handled, Handled); }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    return Put("put_Handled", std::to_string(handled), [&] { Handled = handled != FALSE; });
  }
  FAKE_NOTIMPL(GetDeferral, ICoreWebView2Deferral**)

 private:
  std::string FResultFilePath;
};

// The reason is fixed by the test; Handled is what a handler reports back.
class MoveFocusRequestedArgs final : public ComObject<ICoreWebView2MoveFocusRequestedEventArgs>, public ArgsBase {
 public:
  MoveFocusRequestedArgs(RuntimeLink link, COREWEBVIEW2_MOVE_FOCUS_REASON reason)
      : ArgsBase(std::move(link)), FReason(reason) {}

  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_MOVE_FOCUS_REASON* reason) override {
    return Get("get_Reason", reason, FReason);
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override { return Get<BOOL>("get_Handled", handled, Handled); }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    return Put("put_Handled", std::to_string(handled), [&] { Handled = handled != FALSE; });
  }

 private:
  COREWEBVIEW2_MOVE_FOCUS_REASON FReason;
};

// Key data is kept as the raw lParam of a keyboard message, and the physical key status is worked
// out from it on request, so the two cannot disagree.
class AcceleratorKeyArgs final : public ComObject<ICoreWebView2AcceleratorKeyPressedEventArgs>, public ArgsBase {
 public:
  AcceleratorKeyArgs(RuntimeLink link, COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtualKey, INT lParam)
      : ArgsBase(std::move(link)), FKind(kind), FVirtualKey(virtualKey), FLParam(lParam) {}

  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override {
    return Get("get_KeyEventKind", kind, FKind);
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* virtualKey) override {
    return Get("get_VirtualKey", virtualKey, FVirtualKey);
  }
  HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lParam) override {
    return Get("get_KeyEventLParam", lParam, FLParam);
  }
  // The fields a keyboard message's lParam packs.
  HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) override {
    // Made unsigned first, since a released key sets bit 31 and makes the INT negative; the shifts
    // then bring in zeros. For 0xC01E0001 the repeat count is 1, the scan code 0x1E, the extended
    // and menu bits 0, and the last two fields are both 1.
    const auto bits = static_cast<UINT32>(FLParam);
    COREWEBVIEW2_PHYSICAL_KEY_STATUS value{};
    value.RepeatCount = bits & 0xFFFFu;
    value.ScanCode = (bits >> 16) & 0xFFu;
    value.IsExtendedKey = (bits >> 24) & 1u;
    value.IsMenuKeyDown = (bits >> 29) & 1u;
    value.WasKeyDown = (bits >> 30) & 1u;
    value.IsKeyReleased = (bits >> 31) & 1u;
    return Get("get_PhysicalKeyStatus", status, value);
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override { return Get<BOOL>("get_Handled", handled, Handled); }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    return Put("put_Handled", std::to_string(handled), [&] { Handled = handled != FALSE; });
  }

 private:
  COREWEBVIEW2_KEY_EVENT_KIND FKind;
  UINT FVirtualKey;
  INT FLParam;
};

// The protocol event's name is not part of these args; Fire uses it beforehand to pick the
// handlers.
class DevToolsEventArgs final : public ComObject<ICoreWebView2DevToolsProtocolEventReceivedEventArgs>,
                                public ArgsBase {
 public:
  DevToolsEventArgs(RuntimeLink link, std::string json) : ArgsBase(std::move(link)), FJson(std::move(json)) {}

  HRESULT STDMETHODCALLTYPE get_ParameterObjectAsJson(LPWSTR* json) override {
    return GetText("get_ParameterObjectAsJson", json, FJson);
  }

 private:
  std::string FJson;
};

#undef FAKE_NOTIMPL
#undef FAKE_NOTIMPL0

// What the handlers left on the args.
Fired Collect(Fired fired, const ArgsBase& args) {
  // Copies the values, so the outcome remains readable after the args object is released.
  fired.Handled = args.Handled;
  fired.Cancel = args.Cancel;
  fired.ArgsCalls = args.ArgsCalls;
  return fired;
}

// The text an options getter hands out, freed as the runtime frees it.
template <class F>
std::optional<std::string> ReadOption(F getter) {
  LPWSTR text = nullptr;
  const HRESULT hr = getter(&text);
  std::optional<std::string> value;
  // A failed getter and a null text both end as no value, which keeps an unset option apart from
  // one set to an empty string. Freeing afterwards is fine in each case, as CoTaskMemFree ignores
  // null.
  if (SUCCEEDED(hr) && text) value = Utf8(text);
  CoTaskMemFree(text);
  return value;
}

}  // namespace

// --- the state classes' interfaces: every one of them is the state part of its object

ICoreWebView2Settings* FakeSettings::Interface() { return static_cast<detail::SettingsObject*>(this); }

// These casts go from the state part down to the full object, so they hold only for parts that
// belong to such an object. The pointers returned carry no added reference.
ICoreWebView2* FakeWebView::Interface() { return static_cast<detail::WebViewObject*>(this); }
FakeSettings* FakeWebView::Settings() { return static_cast<detail::WebViewObject*>(this)->SettingsState(); }
bool FakeWebView::IsClosed() const { return static_cast<const detail::WebViewObject*>(this)->Closed(); }

ICoreWebView2Controller* FakeController::Interface() { return static_cast<detail::ControllerObject*>(this); }
FakeWebView* FakeController::WebView() { return static_cast<detail::ControllerObject*>(this)->WebViewState(); }
// A closed controller remains reachable from the runtime until its last reference goes, so a test
// can ask this right after the host called Close.
bool FakeController::IsClosed() const { return static_cast<const detail::ControllerObject*>(this)->Closed(); }

ICoreWebView2Environment* FakeEnvironment::Interface() { return static_cast<detail::EnvironmentObject*>(this); }

// --- FakeRuntime

FakeRuntime::FakeRuntime() : FLink(std::make_shared<FakeRuntime*>(this)) {
  // Has to come before Install, so that an opener called from then on finds this runtime as the
  // current one.
  gInstalled.push_back(this);
  Install();
}

FakeRuntime::~FakeRuntime() {
  // Must be read before the erase changes which runtime is newest. If a newer one is still alive
  // the loader is left as it is, since that one keeps serving it.
  const bool wasCurrent = Current() == this;
  gInstalled.erase(std::find(gInstalled.begin(), gInstalled.end(), this));
  // The runtime below takes over the loader, which opens afresh; with none left, the real one.
  if (wasCurrent) {
    if (Current())
      Install();
    else
      webhost::SetLoaderOpener({});
  }
  // Undelivered completions and live registrations let their handlers go now, while the objects
  // those handlers may release can still find this runtime.
  std::deque<std::function<void()>> pending;
  // The queue is moved to a local and emptied there, so that a handler whose release touches the
  // runtime's queue does not change a container in the middle of being cleared. The registrations
  // below follow the same rule. The link is cut last, because objects released here still count
  // themselves out and drop their handlers through it.
  pending.swap(FPending);
  pending.clear();
  std::vector<Registration> registrations;
  registrations.swap(FRegistrations);
  registrations.clear();
  *FLink = nullptr;
}

void FakeRuntime::Install() {
  // The lambda captures nothing and looks up the current runtime on each call, so it holds no
  // pointer to a runtime that could be gone.
  webhost::SetLoaderOpener([]() -> std::optional<webhost::TLoaderExports> {
    FakeRuntime* rt = Current();
    if (!rt) return std::nullopt;
    // Counted before availability is checked, so attempts that fail are included and a test can
    // see whether the host tried again.
    ++rt->LoadAttempts;
    if (!rt->LoaderAvailable) return std::nullopt;
    webhost::TLoaderExports exports;
    // Leaving this one pointer unset lets a test play a loader that opens but lacks the export for
    // creating an environment.
    if (rt->LoaderHasCreateEnvironment)
      exports.CreateCoreWebView2EnvironmentWithOptions = &ExportCreateEnvironmentWithOptions;
    exports.GetCoreWebView2BrowserVersionString = &ExportGetBrowserVersionString;
    exports.CreateCoreWebView2Environment = &ExportCreateEnvironment;
    exports.CompareBrowserVersions = &ExportCompareBrowserVersions;
    return exports;
  });
}

HRESULT STDAPICALLTYPE FakeRuntime::ExportCreateEnvironmentWithOptions(
    PCWSTR browserExecutableFolder, PCWSTR userDataFolder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  FakeRuntime* rt = Current();
  if (!rt) return E_UNEXPECTED;
  return rt->CreateEnvironment(browserExecutableFolder, userDataFolder, options, handler);
}

HRESULT STDAPICALLTYPE FakeRuntime::ExportGetBrowserVersionString(PCWSTR, LPWSTR* versionInfo) {
  // An export pointer can still be in the host's hands after the runtime it came from is gone, so
  // it serves whichever runtime is newest now, or answers E_UNEXPECTED.
  FakeRuntime* rt = Current();
  if (!rt) return E_UNEXPECTED;
  rt->Calls.push_back("GetCoreWebView2BrowserVersionString");
  // Logged first, then checked like the object getters: the pointer, then the output set to null,
  // then the scripted failure.
  if (!versionInfo) return E_POINTER;
  *versionInfo = nullptr;
  if (FAILED(rt->BrowserVersionResult)) return rt->BrowserVersionResult;
  return CopyText(rt->BrowserVersion, versionInfo);
}

HRESULT STDAPICALLTYPE FakeRuntime::ExportCreateEnvironment(ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler*) {
  FakeRuntime* rt = Current();
  if (!rt) return E_UNEXPECTED;
  rt->Calls.push_back("CreateCoreWebView2Environment");
  // Listed among the unscripted calls as well, so a test that expects that list to be empty
  // notices when the host uses this export.
  rt->UnscriptedCalls.push_back("CreateCoreWebView2Environment");
  return E_NOTIMPL;
}

HRESULT STDAPICALLTYPE FakeRuntime::ExportCompareBrowserVersions(PCWSTR, PCWSTR, int*) {
  FakeRuntime* rt = Current();
  if (!rt) return E_UNEXPECTED;
  rt->Calls.push_back("CompareBrowserVersions");
  rt->UnscriptedCalls.push_back("CompareBrowserVersions");
  return E_NOTIMPL;
}

HRESULT FakeRuntime::CreateEnvironment(PCWSTR browserExecutableFolder, PCWSTR userDataFolder,
                                       ICoreWebView2EnvironmentOptions* options,
                                       ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  Calls.push_back("CreateCoreWebView2EnvironmentWithOptions");
  EnvironmentRequest request;
  // Null folders leave the field at its default instead of storing the placeholder that Utf8 gives
  // for null.
  if (browserExecutableFolder) request.BrowserExecutableFolder = Utf8(browserExecutableFolder);
  if (userDataFolder) request.UserDataFolder = Utf8(userDataFolder);
  if (options) {
    // The runtime reads the options during the call and frees the text it is given.
    request.HadOptions = true;
    request.AdditionalBrowserArguments =
        ReadOption([&](LPWSTR* out) { return options->get_AdditionalBrowserArguments(out); });
    request.Language = ReadOption([&](LPWSTR* out) { return options->get_Language(out); });
    request.TargetCompatibleBrowserVersion =
        ReadOption([&](LPWSTR* out) { return options->get_TargetCompatibleBrowserVersion(out); });
    BOOL allow = FALSE;
    // If the getter fails, the field keeps its default, so a failure is not recorded as FALSE.
    if (SUCCEEDED(options->get_AllowSingleSignOnUsingOSPrimaryAccount(&allow)))
      request.AllowSingleSignOnUsingOSPrimaryAccount = allow;
  }
  // Stored before the handler and the scripted result are checked, so refused requests can be
  // inspected too.
  EnvironmentRequests.push_back(std::move(request));
  if (!handler) return E_INVALIDARG;
  if (FAILED(CreateEnvironmentResult)) return CreateEnvironmentResult;
  // Delivered in the same way as a controller: results are read at delivery, and the environment
  // lives on only if the handler takes a reference during Invoke.
  Queue([link = FLink, completed = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(handler)] {
    FakeRuntime* now = *link;
    if (!now) return;
    const HRESULT result = now->EnvironmentCompletedResult;
    ComPtr<detail::EnvironmentObject> environment;
    if (SUCCEEDED(result)) environment = MakeCom<detail::EnvironmentObject>(link);
    const HRESULT returned = completed->Invoke(result, environment.get());
    if (FakeRuntime* after = *link) after->CompletionReturns.push_back(returned);
  });
  return CreateEnvironmentResult;
}

// Compares whole entries, arguments included: put_IsVisible(1) does not count put_IsVisible(0),
// and a name without its arguments finds only calls that are logged without any.
int FakeRuntime::Count(std::string_view call) const {
  return static_cast<int>(std::count(Calls.begin(), Calls.end(), call));
}

// Useful when the arguments do not matter. The opening parenthesis should be part of the prefix
// where names overlap, since Navigate also matches NavigateToString while Navigate( does not. An
// entry shorter than the prefix simply fails to match.
int FakeRuntime::CountPrefix(std::string_view prefix) const {
  return static_cast<int>(std::count_if(Calls.begin(), Calls.end(), [&](const std::string& entry) {
    return std::string_view(entry).substr(0, prefix.size()) == prefix;
  }));
}

// To check an order of calls, search for the second one from the index after the first. A start at
// or past the end of the log gives -1, the same as no match.
int FakeRuntime::IndexOf(std::string_view call, std::size_t from) const {
  for (std::size_t i = from; i < Calls.size(); ++i)
    if (Calls[i] == call) return static_cast<int>(i);
  return -1;
}

// Also runs what the completions queue while it works. If one waiting completion creates an
// environment and its handler asks for a controller, both are delivered in this call and the
// result is 2.
int FakeRuntime::RunPending() {
  int ran = 0;
  while (RunNext()) ++ran;
  return ran;
}

bool FakeRuntime::RunNext() {
  if (FPending.empty()) return false;
  // Popped first, so that what the completion queues goes behind the rest; its handler
  // reference goes when `next` does, right after delivery.
  std::function<void()> next = std::move(FPending.front());
  FPending.pop_front();
  next();
  return true;
}

// These point to the newest object of each kind and are null once it has been destroyed. They hold
// no reference, so a test should ask again after anything that may have released the object.
FakeEnvironment* FakeRuntime::Environment() const { return FEnvironment; }
FakeController* FakeRuntime::Controller() const { return FController; }
FakeWebView* FakeRuntime::WebView() const { return FWebView; }
FakeSettings* FakeRuntime::Settings() const { return FWebView ? FWebView->SettingsState() : nullptr; }

// Only a scripted failure stops the registration; a scripted success code is ignored. The list
// keeps the order of adding, which is also the order in which Fire calls the handlers.
HRESULT FakeRuntime::AddRegistration(int sourceId, Event event, const std::string& detail, IUnknown* handler,
                                     EventRegistrationToken* token) {
  if (!token) return E_POINTER;
  if (!handler) return E_INVALIDARG;
  const auto scripted = AddEventResults.find(event);
  if (scripted != AddEventResults.end() && FAILED(scripted->second)) return scripted->second;
  // The counter only grows, so a token is not given out twice by the same runtime, even after its
  // registration was removed.
  token->value = ++FLastToken;
  FRegistrations.push_back({sourceId, event, detail, token->value, ComPtr<IUnknown>(handler)});
  return S_OK;
}

HRESULT FakeRuntime::RemoveRegistration(int sourceId, Event event, const std::string& detail,
                                        EventRegistrationToken token) {
  const auto found = std::find_if(FRegistrations.begin(), FRegistrations.end(), [&](const Registration& r) {
    // All four must agree, so a token used on another object, another event or another protocol
    // event name counts as unmatched.
    return r.SourceId == sourceId && r.Kind == event && r.Detail == detail && r.Token == token.value;
  });
  if (found == FRegistrations.end()) {
    // As the runtime: an unknown token is no error.
    ++UnmatchedRemoves;
    return S_OK;
  }
  const ComPtr<IUnknown> handler = std::move(found->Handler);  // released after the list is consistent
  FRegistrations.erase(found);
  return S_OK;
}

void FakeRuntime::DropHandlers(int sourceId) {
  // The references are gathered here and released when the function ends. Releasing inside the
  // loop could run code that adds or removes registrations while the list is being walked. The
  // entries themselves stay, so RegistrationCount still shows those that were not removed by
  // token.
  std::vector<ComPtr<IUnknown>> dropped;
  for (Registration& r : FRegistrations)
    if (r.SourceId == sourceId && r.Handler) dropped.push_back(std::move(r.Handler));
}

// Returns references of its own, in registration order, and leaves out entries whose handler has
// been dropped.
std::vector<ComPtr<IUnknown>> FakeRuntime::HandlersOf(int sourceId, Event event, const std::string& detail) const {
  std::vector<ComPtr<IUnknown>> handlers;
  for (const Registration& r : FRegistrations)
    if (r.SourceId == sourceId && r.Kind == event && r.Detail == detail && r.Handler) handlers.push_back(r.Handler);
  return handlers;
}

// Gives the id that handlers must be registered under to receive the event, or 0 when the object
// does not exist or is closed. Only the newest web view or controller is considered, so older ones
// that are still alive get no events.
int FakeRuntime::LatestSourceOf(Event event) const {
  if (IsControllerEvent(event)) return FController && !FController->Closed() ? FController->Id() : 0;
  return FWebView && !FWebView->Closed() ? FWebView->Id() : 0;
}

// Searches with an empty detail, which fits the ordinary events. Handlers of a protocol event are
// registered under its name and are found through HasDevToolsHandler.
bool FakeRuntime::HasHandler(Event event) const {
  const int source = LatestSourceOf(event);
  return source != 0 && !HandlersOf(source, event, std::string()).empty();
}

bool FakeRuntime::HasDevToolsHandler(std::string_view eventName) const {
  const int source = LatestSourceOf(Event::DevToolsProtocolEventReceived);
  return source != 0 && !HandlersOf(source, Event::DevToolsProtocolEventReceived, std::string(eventName)).empty();
}

// Counts over all sources, including older and closed ones, unlike HasHandler, which looks at the
// newest open source.
int FakeRuntime::RegistrationCount(Event event) const {
  return static_cast<int>(std::count_if(FRegistrations.begin(), FRegistrations.end(),
                                        [&](const Registration& r) { return r.Kind == event; }));
}

int FakeRuntime::RegistrationCount() const { return static_cast<int>(FRegistrations.size()); }

template <Event E, class TArgs>
Fired FakeRuntime::Fire(const std::string& detail, TArgs* args) {
  using THandler = typename HandlerOf<E>::Type;
  using TSender = typename InvokeOf<decltype(&THandler::Invoke)>::Sender;
  // With no open source this goes back as it was made, so a test can tell from Handlers that
  // nobody was called.
  Fired fired;
  const int source = LatestSourceOf(E);
  if (source == 0) return fired;
  // Held for the whole delivery: a handler may close and release the sender.
  ComPtr<TSender> sender;
  // The sender type comes from the handler's signature, while the id above came from
  // IsControllerEvent. The two must agree for each event, because the id check is what ensures
  // that the pointer used here is not null.
  if constexpr (std::is_same_v<TSender, ICoreWebView2Controller>)
    sender = ComPtr<TSender>(FController->Interface());
  else
    sender = ComPtr<TSender>(FWebView->Interface());
  // On a copy of the list, so that handlers may add and remove registrations.
  for (const ComPtr<IUnknown>& handler : HandlersOf(source, E, detail)) {
    // The cast back is valid because the event's add method accepted exactly this handler type
    // before it was stored as IUnknown. Result keeps what the last handler returned. A handler
    // removed by an earlier one during the same delivery is still called, as the copy holds it.
    fired.Result = static_cast<THandler*>(handler.get())->Invoke(sender.get(), args);
    ++fired.Handlers;
  }
  return fired;
}

namespace {
// The events that carry no args get null, as from the runtime.
constexpr IUnknown* kNoArgs = nullptr;
}  // namespace

Fired FakeRuntime::FireNavigationStarting(const std::string& uri, bool isUserInitiated, bool isRedirected,
                                          UINT64 navigationId) {
  // Made with the runtime's link, so handlers can keep the args and still get a defined answer
  // after the runtime has gone.
  auto args = MakeCom<NavigationStartingArgs>(FLink, uri, isUserInitiated, isRedirected, navigationId);
  // The args are passed to Collect by reference and read inside it, after Fire has returned, so it
  // sees what the handlers left whatever order the two arguments are evaluated in.
  return Collect(Fire<Event::NavigationStarting>({}, args.get()), *args.get());
}

Fired FakeRuntime::FireNavigationCompleted(bool isSuccess, COREWEBVIEW2_WEB_ERROR_STATUS status, UINT64 navigationId) {
  auto args = MakeCom<NavigationCompletedArgs>(FLink, isSuccess, status, navigationId);
  return Collect(Fire<Event::NavigationCompleted>({}, args.get()), *args.get());
}

Fired FakeRuntime::FireSourceChanged(bool isNewDocument) {
  auto args = MakeCom<SourceChangedArgs>(FLink, isNewDocument);
  return Collect(Fire<Event::SourceChanged>({}, args.get()), *args.get());
}

// The constant's type makes TArgs an IUnknown, which is what Invoke takes for events without args;
// a bare nullptr would give the template nothing to deduce from. There is nothing to collect, so
// Fired carries just the handler count and the last result.
Fired FakeRuntime::FireHistoryChanged() { return Fire<Event::HistoryChanged>({}, kNoArgs); }

Fired FakeRuntime::FireContentLoading(bool isErrorPage, UINT64 navigationId) {
  auto args = MakeCom<ContentLoadingArgs>(FLink, isErrorPage, navigationId);
  return Collect(Fire<Event::ContentLoading>({}, args.get()), *args.get());
}

Fired FakeRuntime::FireDocumentTitleChanged() { return Fire<Event::DocumentTitleChanged>({}, kNoArgs); }

Fired FakeRuntime::FireDocumentTitleChanged(const std::string& title) {
  // The title is changed before the event, so a handler that calls get_DocumentTitle reads the new
  // one. The overload without a title fires with the state as it is.
  if (FWebView) FWebView->DocumentTitle = title;
  return FireDocumentTitleChanged();
}

Fired FakeRuntime::FireNewWindowRequested(const std::string& uri, bool isUserInitiated) {
  auto args = MakeCom<NewWindowRequestedArgs>(FLink, uri, isUserInitiated);
  return Collect(Fire<Event::NewWindowRequested>({}, args.get()), *args.get());
}

Fired FakeRuntime::FireFrameNavigationStarting(const std::string& uri, bool isUserInitiated, bool isRedirected,
                                               UINT64 navigationId) {
  // Shares the args class with top-level navigations; only the Event value given to Fire sends it
  // to the frame handlers.
  auto args = MakeCom<NavigationStartingArgs>(FLink, uri, isUserInitiated, isRedirected, navigationId);
  return Collect(Fire<Event::FrameNavigationStarting>({}, args.get()), *args.get());
}

Fired FakeRuntime::FireFrameNavigationCompleted(bool isSuccess, COREWEBVIEW2_WEB_ERROR_STATUS status,
                                                UINT64 navigationId) {
  auto args = MakeCom<NavigationCompletedArgs>(FLink, isSuccess, status, navigationId);
  return Collect(Fire<Event::FrameNavigationCompleted>({}, args.get()), *args.get());
}

// Fires whatever filters the host has added; matching them is left to the test.
Fired FakeRuntime::FireWebResourceRequested(COREWEBVIEW2_WEB_RESOURCE_CONTEXT context) {
  auto args = MakeCom<WebResourceRequestedArgs>(FLink, context);
  return Collect(Fire<Event::WebResourceRequested>({}, args.get()), *args.get());
}

Fired FakeRuntime::FireScriptDialogOpening(COREWEBVIEW2_SCRIPT_DIALOG_KIND kind, const std::string& uri,
                                           const std::string& message, const std::string& defaultText) {
  auto args = MakeCom<ScriptDialogOpeningArgs>(FLink, kind, uri, message, defaultText);
  return Collect(Fire<Event::ScriptDialogOpening>({}, args.get()), *args.get());
}

Fired FakeRuntime::FirePermissionRequested(COREWEBVIEW2_PERMISSION_KIND kind, const std::string& uri,
                                           bool isUserInitiated) {
  auto args = MakeCom<PermissionRequestedArgs>(FLink, kind, uri, isUserInitiated);
  return Collect(Fire<Event::PermissionRequested>({}, args.get()), *args.get());
}

Fired FakeRuntime::FireProcessFailed(COREWEBVIEW2_PROCESS_FAILED_KIND kind) {
  auto args = MakeCom<ProcessFailedArgs>(FLink, kind);
  return Collect(Fire<Event::ProcessFailed>({}, args.get()), *args.get());
}

// `json` is passed on as given, so a message posted as a string must include its quotes for
// TryGetWebMessageAsString to accept it.
Fired FakeRuntime::FireWebMessage(const std::string& json, const std::string& source) {
  auto args = MakeCom<WebMessageArgs>(FLink, json, source);
  return Collect(Fire<Event::WebMessageReceived>({}, args.get()), *args.get());
}

Fired FakeRuntime::FireContainsFullScreenElementChanged() {
  return Fire<Event::ContainsFullScreenElementChanged>({}, kNoArgs);
}

Fired FakeRuntime::FireWindowCloseRequested() { return Fire<Event::WindowCloseRequested>({}, kNoArgs); }

Fired FakeRuntime::FireDownloadStarting(const std::string& resultFilePath) {
  auto args = MakeCom<DownloadStartingArgs>(FLink, resultFilePath);
  return Collect(Fire<Event::DownloadStarting>({}, args.get()), *args.get());
}

Fired FakeRuntime::FireZoomFactorChanged() { return Fire<Event::ZoomFactorChanged>({}, kNoArgs); }

Fired FakeRuntime::FireZoomFactorChanged(double zoomFactor) {
  // Sets the factor before firing, so that get_ZoomFactor called from a handler already returns
  // it. This bypasses put_ZoomFactor and leaves no entry in the call log.
  if (FController) FController->ZoomFactor = zoomFactor;
  return FireZoomFactorChanged();
}

Fired FakeRuntime::FireMoveFocusRequested(COREWEBVIEW2_MOVE_FOCUS_REASON reason) {
  auto args = MakeCom<MoveFocusRequestedArgs>(FLink, reason);
  return Collect(Fire<Event::MoveFocusRequested>({}, args.get()), *args.get());
}

// The key code and `lParam` are independent inputs, so a test that reads the physical key status
// must pack the scan code and flags into `lParam` itself.
Fired FakeRuntime::FireAcceleratorKey(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtualKey, INT lParam) {
  auto args = MakeCom<AcceleratorKeyArgs>(FLink, kind, virtualKey, lParam);
  return Collect(Fire<Event::AcceleratorKeyPressed>({}, args.get()), *args.get());
}

Fired FakeRuntime::FireGotFocus() { return Fire<Event::GotFocus>({}, kNoArgs); }

Fired FakeRuntime::FireLostFocus() { return Fire<Event::LostFocus>({}, kNoArgs); }

Fired FakeRuntime::FireDevToolsProtocolEvent(const std::string& eventName, const std::string& parameterJson) {
  auto args = MakeCom<DevToolsEventArgs>(FLink, parameterJson);
  // Here the detail is the protocol event's name, so only handlers added through a receiver for
  // exactly that name are called.
  return Collect(Fire<Event::DevToolsProtocolEventReceived>(eventName, args.get()), *args.get());
}

}  // namespace fake

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif
