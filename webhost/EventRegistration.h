#pragma once
// Subscriptions to the runtime's events, kept so that they cannot drift from what was added:
// each is one object that knows its source, its remove call and its token, and the control keeps
// them in one list that hands every token back together when the web view closes.

#include <functional>
#include <utility>
#include <vector>

#include "abi/ComPtr.h"
#include "abi/WebView2.h"

namespace webhost {

namespace detail {
// Keeps a parameter out of template argument deduction.
template <class T>
struct TNonDeduced {
  using Type = T;
};
}  // namespace detail

// One subscription. Move-only; it hands its token back exactly once, when Remove is called or
// when it is destroyed, and holds its source until then.
class TEventRegistration {
 public:
  TEventRegistration() = default;
  template <class TSource>
  TEventRegistration(TSource* source, HRESULT (STDMETHODCALLTYPE TSource::*remove)(EventRegistrationToken),
                     EventRegistrationToken token)
      : FRemove([source = ComPtr<TSource>(source), remove, token] { (source.get()->*remove)(token); }) {}
  TEventRegistration(TEventRegistration&& other) noexcept : FRemove(std::exchange(other.FRemove, nullptr)) {}
  TEventRegistration& operator=(TEventRegistration&& other) noexcept {
    if (this != &other) {
      Remove();
      FRemove = std::exchange(other.FRemove, nullptr);
    }
    return *this;
  }
  TEventRegistration(const TEventRegistration&) = delete;
  TEventRegistration& operator=(const TEventRegistration&) = delete;
  ~TEventRegistration() { Remove(); }

  // The runtime's answer is not looked at: the registration is gone either way.
  void Remove() noexcept {
    if (auto remove = std::exchange(FRemove, nullptr)) remove();
  }
  explicit operator bool() const noexcept { return static_cast<bool>(FRemove); }

 private:
  std::function<void()> FRemove;
};

// The subscriptions of one web view, in the order they were made.
class TEventRegistrationList {
 public:
  // Subscribes `handler` with the source's add call and keeps the registration when the runtime
  // accepts it. Returns the add call's result.
  template <class TSource, class THandler>
  HRESULT Add(TSource* source, HRESULT (STDMETHODCALLTYPE TSource::*add)(THandler*, EventRegistrationToken*),
              HRESULT (STDMETHODCALLTYPE TSource::*remove)(EventRegistrationToken),
              typename detail::TNonDeduced<THandler>::Type* handler) {
    if (!source) return E_POINTER;
    EventRegistrationToken token{};
    const HRESULT hr = (source->*add)(handler, &token);
    if (SUCCEEDED(hr)) FItems.emplace_back(source, remove, token);
    return hr;
  }

  // Hands every token back, in the order of subscription. A remove call that subscribes again
  // leaves its new registration in the list.
  void RemoveAll() noexcept {
    std::vector<TEventRegistration> items = std::exchange(FItems, {});
    for (auto& item : items) item.Remove();
  }

  std::size_t Size() const noexcept { return FItems.size(); }

 private:
  std::vector<TEventRegistration> FItems;
};

}  // namespace webhost
