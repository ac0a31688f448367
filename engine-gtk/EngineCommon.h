// Shared plumbing of the Linux web engine: text handed over, main-loop
// posting, event registration lists and GObject ownership.
#pragma once

#include "abi/ComPtr.h"
#include "abi/WebView2.h"
#include "text/Unicode.h"

#include <glib-object.h>

#include <exception>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// UTF-16 <-> UTF-8 by the shared rules: unpaired surrogates and malformed bytes become U+FFFD,
// so text from a page or the host never makes a conversion fail. A null text is empty.
inline std::string ToUtf8(const WString& utf16) { return text::Utf16ToUtf8(utf16); }
inline std::string ToUtf8(const WCHAR* utf16) { return utf16 ? text::Utf16ToUtf8(utf16) : std::string(); }
inline WString ToUtf16(const std::string& utf8) { return text::Utf8ToUtf16(utf8); }
inline WString ToUtf16(const char* utf8) { return utf8 ? text::Utf8ToUtf16(utf8) : WString(); }

// Hands text to the caller as a CoTaskMemAlloc copy.
HRESULT ReturnString(const std::string& utf8, LPWSTR* out);
HRESULT ReturnString(const WString& text, LPWSTR* out);
HRESULT ReturnUtf8(const char* data, std::size_t size, LPWSTR* out);

inline BOOL ToBool(bool value) { return value ? TRUE : FALSE; }

// Runs work later from the GTK main loop, never inside the caller. Whatever
// the closure captures (ComPtrs) stays alive until it has run.
void PostToMainLoop(std::function<void()> work);

// Next registration token; unique across all events of the process.
INT64 NextToken();

// Says on stderr that a host's handler of `event` threw, and what.
void WarnHandlerThrew(const char* event, const char* what);

// The handlers registered for one event. Fire calls them in registration
// order on a copy of the list, so a handler may add or remove registrations
// (its own included) while being called, and catches whatever a handler
// throws, saying so: no exception may escape into GTK's C code, nor keep the
// later handlers from their call.
template <class Handler>
class TEventList {
 public:
  explicit TEventList(const char* event) : FEvent(event) {}

  HRESULT Add(Handler* handler, EventRegistrationToken* token) {
    if (!token) return E_POINTER;
    token->value = 0;
    if (!handler) return E_INVALIDARG;
    const INT64 value = NextToken();
    FEntries.push_back({value, ComPtr<Handler>(handler)});
    token->value = value;
    return S_OK;
  }
  // Removing a token that is not registered here is harmless.
  HRESULT Remove(EventRegistrationToken token) {
    for (auto it = FEntries.begin(); it != FEntries.end(); ++it) {
      if (it->Token == token.value) {
        FEntries.erase(it);
        break;
      }
    }
    return S_OK;
  }
  bool Empty() const { return FEntries.empty(); }
  void Clear() { std::vector<TEntry>().swap(FEntries); }

  template <class... Args>
  void Fire(Args... args) {
    const std::vector<TEntry> snapshot = FEntries;
    for (const auto& entry : snapshot) {
      try {
        entry.Callee->Invoke(args...);
      } catch (const std::exception& e) {
        WarnHandlerThrew(FEvent, e.what());
      } catch (...) {
        WarnHandlerThrew(FEvent, "an exception of unknown type");
      }
    }
  }

 private:
  struct TEntry {
    INT64 Token;
    ComPtr<Handler> Callee;
  };
  const char* FEvent;
  std::vector<TEntry> FEntries;
};

// Owns one reference to a GObject.
template <class T>
class TGObjectPtr {
 public:
  TGObjectPtr() = default;
  // Adopts a reference the caller owns (a "transfer full" return value).
  static TGObjectPtr Adopt(T* object) {
    TGObjectPtr p;
    p.FObject = object;
    return p;
  }
  // Takes a reference of its own.
  static TGObjectPtr Share(T* object) {
    if (object) g_object_ref(object);
    return Adopt(object);
  }
  TGObjectPtr(const TGObjectPtr& other) : FObject(other.FObject) {
    if (FObject) g_object_ref(FObject);
  }
  TGObjectPtr(TGObjectPtr&& other) noexcept : FObject(std::exchange(other.FObject, nullptr)) {}
  TGObjectPtr& operator=(TGObjectPtr other) noexcept {
    std::swap(FObject, other.FObject);
    return *this;
  }
  ~TGObjectPtr() { reset(); }
  void reset() {
    if (T* old = std::exchange(FObject, nullptr)) g_object_unref(old);
  }
  T* get() const { return FObject; }
  explicit operator bool() const { return FObject != nullptr; }

 private:
  T* FObject = nullptr;
};

// Frees a g_malloc'ed string.
struct TGFree {
  void operator()(void* p) const { g_free(p); }
};

}  // namespace engine

// Every COM method and C callback body runs inside this guard.
#define ENGINE_TRY try {
#define ENGINE_CATCH_HR \
  }                     \
  catch (const std::bad_alloc&) { return E_OUTOFMEMORY; } \
  catch (...) { return E_UNEXPECTED; }
