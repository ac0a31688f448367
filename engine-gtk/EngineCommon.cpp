#include "EngineCommon.h"

#include <glib.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <new>

namespace engine {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string Utf16ToUtf8(const WCHAR* text, std::size_t length) {
  std::string out;
  out.reserve(length);
  for (std::size_t i = 0; i < length; ++i) {
    const char32_t unit = static_cast<char16_t>(text[i]);
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < length) {
      const char32_t next = static_cast<char16_t>(text[i + 1]);
      if (next >= 0xDC00 && next <= 0xDFFF) {
        AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
        ++i;
        continue;
      }
    }
    AppendUtf8(out, (unit >= 0xD800 && unit <= 0xDFFF) ? kReplacement : unit);
  }
  return out;
}

}  // namespace

std::string ToUtf8(const WCHAR* text) {
  if (!text) return {};
  std::size_t length = 0;
  while (text[length]) ++length;
  return Utf16ToUtf8(text, length);
}

std::string ToUtf8(const WString& text) { return Utf16ToUtf8(text.data(), text.size()); }

WString ToUtf16(const char* text) {
  if (!text) return {};
  return ToUtf16(std::string(text));
}

namespace {

// Decodes UTF-8 and hands each UTF-16 unit to `emit`; malformed bytes give U+FFFD.
template <class Emit>
void DecodeUtf8(const char* data, std::size_t n, Emit&& emit) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  std::size_t i = 0;
  while (i < n) {
    const unsigned char lead = p[i];
    int extra = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (lead < 0x80) {
      emit(static_cast<WCHAR>(lead));
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, cp = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, cp = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, cp = lead & 0x07, min = 0x10000;
    } else {
      emit(static_cast<WCHAR>(kReplacement));
      ++i;
      continue;
    }
    std::size_t j = 1;
    for (; j <= static_cast<std::size_t>(extra) && i + j < n && (p[i + j] & 0xC0) == 0x80; ++j)
      cp = (cp << 6) | (p[i + j] & 0x3F);
    if (j != static_cast<std::size_t>(extra) + 1 || cp < min || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF)) {
      emit(static_cast<WCHAR>(kReplacement));
      i += j;  // skip the broken sequence as far as it went
      continue;
    }
    if (cp < 0x10000) {
      emit(static_cast<WCHAR>(cp));
    } else {
      cp -= 0x10000;
      emit(static_cast<WCHAR>(0xD800 + (cp >> 10)));
      emit(static_cast<WCHAR>(0xDC00 + (cp & 0x3FF)));
    }
    i += j;
  }
}

}  // namespace

WString ToUtf16(const std::string& text) {
  WString out;
  out.reserve(text.size());
  DecodeUtf8(text.data(), text.size(), [&out](WCHAR unit) { out += unit; });
  return out;
}

HRESULT ReturnUtf8(const char* data, std::size_t size, LPWSTR* out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  // Measure, then convert straight into the caller's buffer: no text-sized copy in between.
  std::size_t units = 0;
  DecodeUtf8(data, size, [&units](WCHAR) { ++units; });
  if (units >= (std::size_t(-1) / sizeof(WCHAR)) - 1) return E_OUTOFMEMORY;
  auto* buffer = static_cast<LPWSTR>(CoTaskMemAlloc((units + 1) * sizeof(WCHAR)));
  if (!buffer) return E_OUTOFMEMORY;
  std::size_t at = 0;
  DecodeUtf8(data, size, [buffer, &at](WCHAR unit) { buffer[at++] = unit; });
  buffer[at] = 0;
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
  } catch (...) {
  }
  return G_SOURCE_REMOVE;
}
void DeletePosted(gpointer data) { delete static_cast<std::function<void()>*>(data); }
}  // namespace

void PostToMainLoop(std::function<void()> work) {
  auto* heap = new std::function<void()>(std::move(work));
  g_idle_add_full(G_PRIORITY_DEFAULT, RunPosted, heap, DeletePosted);
}

INT64 NextToken() {
  static std::atomic<INT64> next{1};
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace engine
