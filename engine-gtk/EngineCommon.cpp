// Hands strings to callers as CoTaskMemAlloc buffers, queues closures on the GLib main loop and
// numbers event registrations. A posted closure is moved to the heap, run once by RunPosted and
// freed by DeletePosted. Whatever it throws ends there as a warning.
#define G_LOG_DOMAIN "brisvane-engine"
#include "EngineCommon.h"

#include <glib.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

namespace engine {

HRESULT ReturnUtf8(const char* data, std::size_t size, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Measure, then convert straight into the caller's buffer: no text-sized copy in between.
  const std::string_view utf8(data, size);
  const std::size_t units = text::Utf8ToUtf16(utf8, static_cast<WCHAR*>(nullptr));
  // Keeps (units + 1) * sizeof(WCHAR) from wrapping round to a small allocation.
  if (units >= (std::size_t(-1) / sizeof(WCHAR)) - 1) return E_OUTOFMEMORY;
  auto* buffer = static_cast<LPWSTR>(CoTaskMemAlloc((units + 1) * sizeof(WCHAR)));
  if (!buffer) return E_OUTOFMEMORY;
  // The second pass returns the units written, which is the terminator's index: 1 for a lone
  // two-byte é.
  buffer[text::Utf8ToUtf16(utf8, buffer)] = 0;
  *out = buffer;
  return S_OK;
}

HRESULT ReturnString(const std::string& utf8, LPWSTR* out) { return ReturnUtf8(utf8.data(), utf8.size(), out); }

HRESULT ReturnString(const WString& text, LPWSTR* out) { return CoTaskMemCopy(text, out); }

namespace {
gboolean RunPosted(gpointer data) {
  auto* work = static_cast<std::function<void()>*>(data);
  try {
    (*work)();
  } catch (const std::exception& e) {
    g_warning("work posted to the main loop threw (%s)", e.what());
  } catch (...) {
    g_warning("work posted to the main loop threw an exception of unknown type");
  }
  return G_SOURCE_REMOVE;
}
void DeletePosted(gpointer data) { delete static_cast<std::function<void()>*>(data); }
}  // namespace

void PostToMainLoop(std::function<void()> work) {
  auto* heap = new std::function<void()>(std::move(work));
  // Default priority, so the work does not wait behind other sources as ordinary idle work does.
  g_idle_add_full(G_PRIORITY_DEFAULT, RunPosted, heap, DeletePosted);
}

void WarnHandlerThrew(const char* event, const char* what) {
  g_warning("a handler of %s threw (%s); the engine went on with the next", event, what);
}

INT64 NextToken() {
  // Starts at 1, so the 0 that Add writes on failure matches no registration.
  static std::atomic<INT64> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace engine
