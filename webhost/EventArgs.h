#pragma once
// Wrappers that hand one runtime event's args to a program handler. The control makes one per
// event and releases it as soon as the handler returns, so handlers read what they need during
// the call and keep no reference.

#include <atomic>

#include "abi/ComPtr.h"
#include "abi/WebView2.h"

namespace webhost {

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

template <class TArgs>
class TEventArgsWrapper : public IUnknown {
 public:
  using TArgsInterface = TArgs;
  explicit TEventArgsWrapper(TArgs* args) : FArgsInterface(args) {}
  virtual ~TEventArgsWrapper() = default;
  TEventArgsWrapper(const TEventArgsWrapper&) = delete;
  TEventArgsWrapper& operator=(const TEventArgsWrapper&) = delete;

  TArgs* ArgsInterface() const { return FArgsInterface.get(); }

  // A query for the runtime's args interface answers with the held one.
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IidOf<IUnknown>::value()) {
      *ppv = static_cast<IUnknown*>(this);
      AddRef();
      return S_OK;
    }
    if (riid == IidOf<TArgs>::value() && FArgsInterface) {
      return FArgsInterface.copy_to(reinterpret_cast<TArgs**>(ppv));
    }
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++FRefCount; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --FRefCount;
    if (left == 0) delete this;
    return left;
  }

 private:
  ComPtr<TArgs> FArgsInterface;
  std::atomic<ULONG> FRefCount{1};
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#define BRISVANE_ARGS_WRAPPER(Name, Args)                          \
  class Name : public TEventArgsWrapper<Args> {                    \
   public:                                                         \
    explicit Name(Args* args) : TEventArgsWrapper<Args>(args) {}   \
  };

BRISVANE_ARGS_WRAPPER(TNavigationStartingEventArgs, ICoreWebView2NavigationStartingEventArgs)
BRISVANE_ARGS_WRAPPER(TNewWindowRequestedEventArgs, ICoreWebView2NewWindowRequestedEventArgs)
BRISVANE_ARGS_WRAPPER(TWebResourceRequestedEventArgs, ICoreWebView2WebResourceRequestedEventArgs)
BRISVANE_ARGS_WRAPPER(TScriptDialogOpeningEventArgs, ICoreWebView2ScriptDialogOpeningEventArgs)
BRISVANE_ARGS_WRAPPER(TPermissionRequestedEventArgs, ICoreWebView2PermissionRequestedEventArgs)
BRISVANE_ARGS_WRAPPER(TDownloadStartingEventArgs, ICoreWebView2DownloadStartingEventArgs)
BRISVANE_ARGS_WRAPPER(TWebMessageReceivedEventArgs, ICoreWebView2WebMessageReceivedEventArgs)

#undef BRISVANE_ARGS_WRAPPER

}  // namespace webhost
