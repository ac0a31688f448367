// Event-argument objects handed to the host's handlers. Each is a plain
// value holder; what the host writes back (Cancel, Handled, ...) is read by
// the engine after the handlers have returned. They are named TCore... after
// the interfaces they implement, apart from the control's wrappers of them.
#pragma once

#include "EngineCommon.h"
#include "PageChannel.h"

#include <functional>
#include <string>
#include <utility>

namespace engine {

// Lets a handler finish its decision later. Complete runs the pending action
// once; a second Complete fails as the runtime's does.
class TDeferral final : public ComObject<ICoreWebView2Deferral> {
 public:
  // Holds only the closure, not the args object it came from, so whatever the action reads must be
  // kept alive by its captures. If the host releases the deferral without calling Complete, the
  // action is destroyed unrun.
  explicit TDeferral(std::function<void()> apply) : FApply(std::move(apply)) {}
  HRESULT STDMETHODCALLTYPE Complete() override {
    if (!FApply) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    // Emptied before the call, so a Complete made from inside the action gets ERROR_INVALID_STATE
    // instead of running it again. The local copy also lets the captures go when this method
    // returns.
    auto apply = std::exchange(FApply, nullptr);
    try {
      apply();
    } catch (...) {
      // A throwing action still counts as used up: FApply is already empty, so another Complete
      // does not retry it.
      return E_UNEXPECTED;
    }
    return S_OK;
  }

 private:
  // Being empty is the only record that Complete was called.
  std::function<void()> FApply;
};

// Shared by the args that support deferral: Settle() applies the decision at
// once unless a handler took a deferral, in which case its Complete() does.
class TDeferrable {
 public:
  // Has to be called before the handlers run: without a decision TakeDeferral fails and Settle
  // does nothing.
  void SetDecision(std::function<void()> apply) { FApply = std::move(apply); }
  // Moves the pending action out of this object into a new TDeferral, which is what makes the
  // later Settle a no-op. For example, after SetDecision(f) a handler takes a deferral, Settle()
  // finds FApply empty and returns, and f runs when the host calls Complete().
  HRESULT TakeDeferral(ICoreWebView2Deferral** deferral) {
    if (!deferral) return E_POINTER;
    *deferral = nullptr;
    // Refuses when no decision was set, when Settle has already run it, or when a deferral was
    // handed out before. With several handlers, only the first to ask gets one.
    if (!FApply || FDeferred) return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
    FDeferred = true;
    auto deferralObject = MakeCom<TDeferral>(std::exchange(FApply, nullptr));
    if (!deferralObject) return E_OUTOFMEMORY;
    *deferral = deferralObject.detach();
    return S_OK;
  }
  // Empties FApply before running it, so a second or nested Settle does nothing. Unlike Complete,
  // it catches nothing: an exception from the action reaches the caller.
  void Settle() {
    if (FApply) std::exchange(FApply, nullptr)();
  }

 private:
  // The decision stays here until Settle or TakeDeferral moves it out; the one that does so first
  // is the one that gets it run.
  std::function<void()> FApply;
  // Is not reset, so even a new SetDecision does not allow a second deferral from the same args.
  bool FDeferred = false;
};

// Handlers given the same object see each other's choice through get_Cancel, and the last
// put_Cancel stands. Without one, Cancelled() answers false and the navigation is not vetoed.
class TCoreNavigationStartingEventArgs final
    : public ComObject<ICoreWebView2NavigationStartingEventArgs> {
 public:
  TCoreNavigationStartingEventArgs(std::string uri, bool userInitiated, bool redirected, UINT64 id)
      : FUri(std::move(uri)), FUserInitiated(userInitiated), FRedirected(redirected), FId(id) {}
  bool Cancelled() const { return FCancel; }

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return ReturnString(FUri, uri); }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    return Out(value, ToBool(FUserInitiated));
  }
  HRESULT STDMETHODCALLTYPE get_IsRedirected(BOOL* value) override {
    return Out(value, ToBool(FRedirected));
  }
  HRESULT STDMETHODCALLTYPE get_RequestHeaders(ICoreWebView2HttpRequestHeaders** headers) override {
    // Clears the result even though the call fails, so a caller that overlooks E_NOTIMPL finds
    // null rather than an uninitialised pointer.
    if (headers) *headers = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_Cancel(BOOL* cancel) override { return Out(cancel, ToBool(FCancel)); }
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    // Every nonzero BOOL counts as true and is read back as TRUE: put_Cancel(2) makes get_Cancel
    // return 1.
    FCancel = cancel != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* id) override { return Out(id, FId); }

 private:
  // T is deduced from both arguments and must come out the same, which is why bool fields pass
  // through ToBool before they meet a BOOL*.
  template <class T>
  static HRESULT Out(T* out, T value) {
    if (!out) return E_POINTER;
    *out = value;
    return S_OK;
  }
  std::string FUri;
  bool FUserInitiated;
  bool FRedirected;
  UINT64 FId;
  bool FCancel = false;
};

// Success flag and error status are stored as given and not checked against each other, so whoever
// builds the object must pass a pair that agrees.
class TCoreNavigationCompletedEventArgs final
    : public ComObject<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  TCoreNavigationCompletedEventArgs(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status, UINT64 id)
      : FSuccess(success), FStatus(status), FId(id) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = ToBool(FSuccess);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebErrorStatus(COREWEBVIEW2_WEB_ERROR_STATUS* value) override {
    if (!value) return E_POINTER;
    *value = FStatus;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
    if (!value) return E_POINTER;
    *value = FId;
    return S_OK;
  }

 private:
  bool FSuccess;
  COREWEBVIEW2_WEB_ERROR_STATUS FStatus;
  UINT64 FId;
};

class TCoreSourceChangedEventArgs final : public ComObject<ICoreWebView2SourceChangedEventArgs> {
 public:
  explicit TCoreSourceChangedEventArgs(bool isNewDocument) : FIsNewDocument(isNewDocument) {}
  HRESULT STDMETHODCALLTYPE get_IsNewDocument(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = ToBool(FIsNewDocument);
    return S_OK;
  }

 private:
  bool FIsNewDocument;
};

// Both values are fixed at construction, so a host that keeps a reference can still read them
// after the event is over.
class TCoreContentLoadingEventArgs final : public ComObject<ICoreWebView2ContentLoadingEventArgs> {
 public:
  TCoreContentLoadingEventArgs(bool isErrorPage, UINT64 id) : FIsErrorPage(isErrorPage), FId(id) {}
  HRESULT STDMETHODCALLTYPE get_IsErrorPage(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = ToBool(FIsErrorPage);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NavigationId(UINT64* value) override {
    if (!value) return E_POINTER;
    *value = FId;
    return S_OK;
  }

 private:
  bool FIsErrorPage;
  UINT64 FId;
};

class TCoreWebMessageReceivedEventArgs final
    : public ComObject<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  // The message stays as the page channel delivered it (UTF-8 JSON); each getter converts it
  // once, straight into the text it returns.
  TCoreWebMessageReceivedEventArgs(std::string source, TBytes json)
      : FSource(std::move(source)), FJson(std::move(json)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* value) override { return ReturnString(FSource, value); }
  // Passes the length explicitly, so the JSON needs no terminating zero. Each call makes a new
  // buffer, which the caller frees with CoTaskMemFree.
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* value) override {
    return ReturnUtf8(FJson.Data(), FJson.Size(), value);
  }
  // Gives the same stored JSON to ReturnJsonString and passes its result on unchanged, so that
  // function decides what a message that is not a string yields.
  HRESULT STDMETHODCALLTYPE TryGetWebMessageAsString(LPWSTR* value) override {
    return ReturnJsonString(FJson, value);
  }

 private:
  std::string FSource;
  TBytes FJson;
};

class TCoreProcessFailedEventArgs final : public ComObject<ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit TCoreProcessFailedEventArgs(COREWEBVIEW2_PROCESS_FAILED_KIND kind) : FKind(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(COREWEBVIEW2_PROCESS_FAILED_KIND* value) override {
    if (!value) return E_POINTER;
    *value = FKind;
    return S_OK;
  }

 private:
  COREWEBVIEW2_PROCESS_FAILED_KIND FKind;
};

// Handlers answer in two independent ways: put_NewWindow supplies a view and put_Handled marks the
// request as dealt with. Neither sets the other, so the engine has to look at both NewWindow() and
// Handled().
class TCoreNewWindowRequestedEventArgs final
    : public ComObject<ICoreWebView2NewWindowRequestedEventArgs> {
 public:
  TCoreNewWindowRequestedEventArgs(std::string uri, bool userInitiated)
      : FUri(std::move(uri)), FUserInitiated(userInitiated) {}
  bool Handled() const { return FHandled; }
  // A borrowed pointer: no reference is added for the caller, who must take one to use the view
  // beyond the life of these args or past another put_NewWindow.
  ICoreWebView2* NewWindow() const { return FNewWindow.get(); }

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return ReturnString(FUri, uri); }
  HRESULT STDMETHODCALLTYPE put_NewWindow(ICoreWebView2* newWindow) override {
    // Replaces whatever view an earlier handler had set; the last one stands.
    FNewWindow = ComPtr<ICoreWebView2>(newWindow);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_NewWindow(ICoreWebView2** newWindow) override {
    return FNewWindow.copy_to(newWindow);
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    FHandled = handled != FALSE;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    if (!handled) return E_POINTER;
    *handled = ToBool(FHandled);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = ToBool(FUserInitiated);
    return S_OK;
  }
  // WebKit wants the new view before the signal returns, so the decision
  // cannot be deferred.
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    if (deferral) *deferral = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE get_WindowFeatures(ICoreWebView2WindowFeatures** value) override {
    // As with GetDeferral, the out pointer is nulled before the refusal, and a null argument is
    // tolerated.
    if (value) *value = nullptr;
    return E_NOTIMPL;
  }

 private:
  std::string FUri;
  bool FUserInitiated;
  bool FHandled = false;
  ComPtr<ICoreWebView2> FNewWindow;
};

// Starts out as not accepted with an empty result. Handlers change that through Accept and
// put_ResultText, and the closure given to SetDecision can read Accepted() and ResultText() when
// Settle or the deferral's Complete runs it.
class TCoreScriptDialogOpeningEventArgs final
    : public ComObject<ICoreWebView2ScriptDialogOpeningEventArgs>,
      public TDeferrable {
 public:
  TCoreScriptDialogOpeningEventArgs(std::string uri, COREWEBVIEW2_SCRIPT_DIALOG_KIND kind,
                                std::string message, std::string defaultText)
      : FUri(std::move(uri)), FKind(kind), FMessage(std::move(message)),
        FDefaultText(std::move(defaultText)) {}
  bool Accepted() const { return FAccepted; }
  // Refers to the member itself, so it is valid only while the args live and changes with a later
  // put_ResultText.
  const std::string& ResultText() const { return FResultText; }

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return ReturnString(FUri, uri); }
  HRESULT STDMETHODCALLTYPE get_Kind(COREWEBVIEW2_SCRIPT_DIALOG_KIND* kind) override {
    if (!kind) return E_POINTER;
    *kind = FKind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Message(LPWSTR* message) override {
    return ReturnString(FMessage, message);
  }
  // Works one way: no method withdraws an acceptance, so one accepting handler is enough whatever
  // the others do.
  HRESULT STDMETHODCALLTYPE Accept() override {
    FAccepted = true;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_DefaultText(LPWSTR* text) override {
    return ReturnString(FDefaultText, text);
  }
  HRESULT STDMETHODCALLTYPE get_ResultText(LPWSTR* text) override {
    return ReturnString(FResultText, text);
  }
  HRESULT STDMETHODCALLTYPE put_ResultText(LPCWSTR text) override {
    try {
      // A null text becomes an empty result. The conversion allocates and may throw, which must
      // not cross the COM boundary; in that case the assignment is not reached and the former text
      // stays.
      FResultText = ToUtf8(text);
    } catch (...) {
      return E_OUTOFMEMORY;
    }
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    return TakeDeferral(deferral);
  }

 private:
  std::string FUri;
  COREWEBVIEW2_SCRIPT_DIALOG_KIND FKind;
  std::string FMessage;
  std::string FDefaultText;
  // Not prefilled from FDefaultText: a prompt accepted without put_ResultText has an empty result,
  // so a host that wants the default must copy it over.
  std::string FResultText;
  bool FAccepted = false;
};

// The state stays at DEFAULT until a handler sets another, which lets the decision tell an
// unanswered request from an explicit allow or deny.
class TCorePermissionRequestedEventArgs final
    : public ComObject<ICoreWebView2PermissionRequestedEventArgs>,
      public TDeferrable {
 public:
  TCorePermissionRequestedEventArgs(std::string uri, COREWEBVIEW2_PERMISSION_KIND kind,
                                bool userInitiated)
      : FUri(std::move(uri)), FKind(kind), FUserInitiated(userInitiated) {}
  COREWEBVIEW2_PERMISSION_STATE State() const { return FState; }

  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override { return ReturnString(FUri, uri); }
  HRESULT STDMETHODCALLTYPE get_PermissionKind(COREWEBVIEW2_PERMISSION_KIND* kind) override {
    if (!kind) return E_POINTER;
    *kind = FKind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_IsUserInitiated(BOOL* value) override {
    if (!value) return E_POINTER;
    *value = ToBool(FUserInitiated);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_State(COREWEBVIEW2_PERMISSION_STATE* state) override {
    if (!state) return E_POINTER;
    *state = FState;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_State(COREWEBVIEW2_PERMISSION_STATE state) override {
    // Relies on DEFAULT being the lowest and DENY the highest enumerator: 0, 1 and 2 pass, while 3
    // is refused and leaves the earlier state in place.
    if (state < COREWEBVIEW2_PERMISSION_STATE_DEFAULT || state > COREWEBVIEW2_PERMISSION_STATE_DENY)
      return E_INVALIDARG;
    FState = state;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDeferral(ICoreWebView2Deferral** deferral) override {
    // put_State keeps working while the deferral is pending, so the host can settle on an answer
    // later and then call Complete.
    return TakeDeferral(deferral);
  }

 private:
  std::string FUri;
  COREWEBVIEW2_PERMISSION_KIND FKind;
  bool FUserInitiated;
  COREWEBVIEW2_PERMISSION_STATE FState = COREWEBVIEW2_PERMISSION_STATE_DEFAULT;
};

// A snapshot of one key event in which only FHandled changes after construction. The lParam and
// the physical key status are stored separately and neither is derived from the other, so the
// creator must fill them consistently.
class TCoreAcceleratorKeyPressedEventArgs final
    : public ComObject<ICoreWebView2AcceleratorKeyPressedEventArgs> {
 public:
  TCoreAcceleratorKeyPressedEventArgs(COREWEBVIEW2_KEY_EVENT_KIND kind, UINT virtualKey, INT lParam,
                                  COREWEBVIEW2_PHYSICAL_KEY_STATUS status)
      : FKind(kind), FVirtualKey(virtualKey), FLParam(lParam), FStatus(status) {}
  // There is no deferral for keys: a handler has to call put_Handled before it returns for the
  // engine to see it here.
  bool Handled() const { return FHandled; }

  HRESULT STDMETHODCALLTYPE get_KeyEventKind(COREWEBVIEW2_KEY_EVENT_KIND* kind) override {
    if (!kind) return E_POINTER;
    *kind = FKind;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_VirtualKey(UINT* key) override {
    if (!key) return E_POINTER;
    *key = FVirtualKey;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_KeyEventLParam(INT* lParam) override {
    if (!lParam) return E_POINTER;
    *lParam = FLParam;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_PhysicalKeyStatus(COREWEBVIEW2_PHYSICAL_KEY_STATUS* status) override {
    if (!status) return E_POINTER;
    *status = FStatus;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    if (!handled) return E_POINTER;
    *handled = ToBool(FHandled);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    FHandled = handled != FALSE;
    return S_OK;
  }

 private:
  COREWEBVIEW2_KEY_EVENT_KIND FKind;
  UINT FVirtualKey;
  INT FLParam;
  COREWEBVIEW2_PHYSICAL_KEY_STATUS FStatus;
  bool FHandled = false;
};

// The reason is fixed, and FHandled starts false, so a request that no handler answers reads as
// unhandled. As with keys, the answer cannot be deferred.
class TCoreMoveFocusRequestedEventArgs final
    : public ComObject<ICoreWebView2MoveFocusRequestedEventArgs> {
 public:
  explicit TCoreMoveFocusRequestedEventArgs(COREWEBVIEW2_MOVE_FOCUS_REASON reason) : FReason(reason) {}
  bool Handled() const { return FHandled; }
  HRESULT STDMETHODCALLTYPE get_Reason(COREWEBVIEW2_MOVE_FOCUS_REASON* reason) override {
    if (!reason) return E_POINTER;
    *reason = FReason;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Handled(BOOL* handled) override {
    if (!handled) return E_POINTER;
    *handled = ToBool(FHandled);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) override {
    // A later handler may also pass FALSE and take back what an earlier one claimed.
    FHandled = handled != FALSE;
    return S_OK;
  }

 private:
  COREWEBVIEW2_MOVE_FOCUS_REASON FReason;
  bool FHandled = false;
};

}  // namespace engine
