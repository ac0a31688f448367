// Ownership helpers for COM objects: a reference-counting pointer, a holder
// for runtime-allocated text, and a base that implements IUnknown.
#pragma once

#include "ComBase.h"

#include <atomic>
#include <cstring>
#include <new>
#include <tuple>
#include <type_traits>
#include <utility>

template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}
  // Shares p: takes a reference of its own.
  explicit ComPtr(T* p) noexcept : p_(p) {
    if (p_) p_->AddRef();
  }
  ComPtr(const ComPtr& other) noexcept : ComPtr(other.p_) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(const ComPtr<U>& other) noexcept : ComPtr(static_cast<T*>(other.get())) {}
  ComPtr(ComPtr&& other) noexcept : p_(other.detach()) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  ComPtr(ComPtr<U>&& other) noexcept : p_(other.detach()) {}
  ~ComPtr() { reset(); }

  ComPtr& operator=(const ComPtr& other) noexcept {
    ComPtr(other).swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).swap(*this);
    return *this;
  }
  ComPtr& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  // For out-parameters: drops the current object first.
  T** put() noexcept {
    reset();
    return &p_;
  }
  void** put_void() noexcept { return reinterpret_cast<void**>(put()); }

  void reset() noexcept {
    if (T* old = std::exchange(p_, nullptr)) old->Release();
  }
  // Takes over a reference the caller already owns.
  void attach(T* p) noexcept {
    reset();
    p_ = p;
  }
  // Gives the reference to the caller.
  [[nodiscard]] T* detach() noexcept { return std::exchange(p_, nullptr); }
  void swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

  // Hands out a new reference through an out-parameter.
  HRESULT copy_to(T** out) const noexcept {
    if (!out) return E_POINTER;
    *out = p_;
    if (p_) p_->AddRef();
    return S_OK;
  }

  // The same object as interface U, or null when it does not support U.
  template <class U>
  ComPtr<U> query() const noexcept {
    ComPtr<U> result;
    if (p_ && FAILED(p_->QueryInterface(IidOf<U>::value(), result.put_void()))) result.reset();
    return result;
  }

  friend bool operator==(const ComPtr& a, const ComPtr& b) noexcept { return a.p_ == b.p_; }
  friend bool operator!=(const ComPtr& a, const ComPtr& b) noexcept { return a.p_ != b.p_; }
  friend bool operator==(const ComPtr& a, std::nullptr_t) noexcept { return !a.p_; }
  friend bool operator!=(const ComPtr& a, std::nullptr_t) noexcept { return a.p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Text the runtime returned through an LPWSTR* out-parameter; freed with
// CoTaskMemFree.
class CoTaskMemString {
 public:
  CoTaskMemString() noexcept = default;
  explicit CoTaskMemString(LPWSTR adopted) noexcept : p_(adopted) {}
  CoTaskMemString(const CoTaskMemString&) = delete;
  CoTaskMemString& operator=(const CoTaskMemString&) = delete;
  CoTaskMemString(CoTaskMemString&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  CoTaskMemString& operator=(CoTaskMemString&& other) noexcept {
    if (this != &other) {
      reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ~CoTaskMemString() { reset(); }

  LPWSTR* put() noexcept {
    reset();
    return &p_;
  }
  LPCWSTR get() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }
  // A copy of the text; empty when there is none.
  WString str() const { return p_ ? WString(p_) : WString(); }
  void reset() noexcept {
    if (LPWSTR old = std::exchange(p_, nullptr)) CoTaskMemFree(old);
  }
  [[nodiscard]] LPWSTR detach() noexcept { return std::exchange(p_, nullptr); }

 private:
  LPWSTR p_ = nullptr;
};

// Copies text into a new CoTaskMemAlloc block, as the runtime's out-parameters
// expect. An empty text gives a lone terminator.
inline HRESULT CoTaskMemCopy(const WCHAR* text, std::size_t length, LPWSTR* out) noexcept {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (length > (static_cast<std::size_t>(-1) / sizeof(WCHAR)) - 1) return E_OUTOFMEMORY;
  void* block = CoTaskMemAlloc((length + 1) * sizeof(WCHAR));
  if (!block) return E_OUTOFMEMORY;
  LPWSTR copy = static_cast<LPWSTR>(block);
  if (length) std::memcpy(copy, text, length * sizeof(WCHAR));
  copy[length] = 0;
  *out = copy;
  return S_OK;
}
inline HRESULT CoTaskMemCopy(const WString& text, LPWSTR* out) noexcept {
  return CoTaskMemCopy(text.data(), text.size(), out);
}

#if defined(__GNUC__)
#pragma GCC diagnostic push
// The interfaces have no virtual destructor by design; ComObject adds one.
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// Implements IUnknown for an object exposing Ifaces: the count starts at one
// (the creator's reference), the last Release deletes, QueryInterface answers
// IUnknown, each listed interface and every interface it derives from.
template <class... Ifaces>
class ComObject : public Ifaces... {
  static_assert(sizeof...(Ifaces) > 0, "list at least one interface");

 public:
  ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;
  virtual ~ComObject() = default;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (riid == IidOf<IUnknown>::value())
      *ppv = static_cast<IUnknown*>(static_cast<First*>(this));
    else
      (Match<Ifaces, Ifaces>(riid, ppv) || ...);
    if (!*ppv) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override {
    return count_.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 private:
  using First = std::tuple_element_t<0, std::tuple<Ifaces...>>;

  // Walks Top's inheritance chain (Top, its base, ...) looking for riid.
  template <class Top, class I>
  bool Match(REFIID riid, void** ppv) {
    if constexpr (std::is_void_v<I> || std::is_same_v<I, IUnknown>) {
      return false;
    } else {
      if (riid == IidOf<I>::value()) {
        *ppv = static_cast<I*>(static_cast<Top*>(this));
        return true;
      }
      return Match<Top, typename IidOf<I>::Base>(riid, ppv);
    }
  }

  std::atomic<ULONG> count_{1};
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// Creates a ComObject-derived T and adopts its initial reference.
template <class T, class... Args>
ComPtr<T> MakeCom(Args&&... args) {
  ComPtr<T> p;
  p.attach(new (std::nothrow) T(std::forward<Args>(args)...));
  return p;
}
