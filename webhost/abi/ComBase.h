// The COM basics that the web engine's interfaces are written against.
// On Windows these come from the system headers; elsewhere we define the
// small subset the program and the Linux engine need, with the same sizes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "text/Ascii.h"

#if defined(_WIN32)

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>
#if __has_include(<EventToken.h>)
#include <EventToken.h>
#elif __has_include(<eventtoken.h>)
#include <eventtoken.h>
#else
typedef struct EventRegistrationToken {
  __int64 value;
} EventRegistrationToken;
#endif

#ifndef STDAPICALLTYPE
#define STDAPICALLTYPE __stdcall
#endif

#else  // !_WIN32

#include <cstdlib>

#define STDMETHODCALLTYPE
#define STDAPICALLTYPE

using HRESULT = std::int32_t;
using ULONG = std::uint32_t;
using LONG = std::int32_t;
using DWORD = std::uint32_t;
using INT = std::int32_t;
using UINT = std::uint32_t;
using INT32 = std::int32_t;
using UINT32 = std::uint32_t;
using INT64 = std::int64_t;
using UINT64 = std::uint64_t;
using BYTE = std::uint8_t;
using USHORT = std::uint16_t;
using BOOL = int;
using WCHAR = char16_t;
using LPWSTR = WCHAR*;
using LPCWSTR = const WCHAR*;
using PCWSTR = const WCHAR*;

#ifndef TRUE
#define TRUE 1
#endif
#ifndef FALSE
#define FALSE 0
#endif

struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};
using IID = GUID;
using REFIID = const IID&;
using REFGUID = const GUID&;

constexpr bool operator==(const GUID& a, const GUID& b) {
  if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
  for (int i = 0; i < 8; ++i)
    if (a.Data4[i] != b.Data4[i]) return false;
  return true;
}
constexpr bool operator!=(const GUID& a, const GUID& b) { return !(a == b); }

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001u);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002u);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003u);
constexpr HRESULT E_ABORT = static_cast<HRESULT>(0x80004004u);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
constexpr HRESULT E_ACCESSDENIED = static_cast<HRESULT>(0x80070005u);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_PATH_NOT_FOUND = 3;
constexpr DWORD ERROR_ACCESS_DENIED = 5;
constexpr DWORD ERROR_NOT_SUPPORTED = 50;
constexpr DWORD ERROR_INVALID_STATE = 5023;

constexpr HRESULT HRESULT_FROM_WIN32(unsigned long x) {
  // Win32 codes live in facility 7 with the failure bit set; 0 stays success.
  return static_cast<HRESULT>(x) <= 0
             ? static_cast<HRESULT>(x)
             : static_cast<HRESULT>((static_cast<std::uint32_t>(x) & 0x0000FFFFu) |
                                    (7u << 16) | 0x80000000u);
}
constexpr bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
constexpr bool FAILED(HRESULT hr) { return hr < 0; }

struct RECT {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
};
struct POINT {
  LONG x;
  LONG y;
};

// Opaque window handle. On Linux the engine reads it as a GtkWidget*.
struct HWND__;
using HWND = HWND__*;

struct EventRegistrationToken {
  INT64 value;
};

// Only ever passed by pointer; never inspected here.
struct VARIANT;

struct LARGE_INTEGER {
  std::int64_t QuadPart;
};
struct ULARGE_INTEGER {
  std::uint64_t QuadPart;
};
struct STATSTG;

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// COM objects are destroyed through Release, never through delete on an
// interface pointer, so interfaces carry no virtual destructor (that would
// add a vtable slot and break the layout).
struct IUnknown {
  virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
  virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
  virtual ULONG STDMETHODCALLTYPE Release() = 0;
};

struct ISequentialStream : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Read(void* pv, ULONG cb, ULONG* pcbRead) = 0;
  virtual HRESULT STDMETHODCALLTYPE Write(const void* pv, ULONG cb, ULONG* pcbWritten) = 0;
};

struct IStream : ISequentialStream {
  virtual HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER dlibMove, DWORD dwOrigin,
                                         ULARGE_INTEGER* plibNewPosition) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER libNewSize) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyTo(IStream* pstm, ULARGE_INTEGER cb,
                                           ULARGE_INTEGER* pcbRead,
                                           ULARGE_INTEGER* pcbWritten) = 0;
  virtual HRESULT STDMETHODCALLTYPE Commit(DWORD grfCommitFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Revert() = 0;
  virtual HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb,
                                               DWORD dwLockType) = 0;
  virtual HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER libOffset, ULARGE_INTEGER cb,
                                                 DWORD dwLockType) = 0;
  virtual HRESULT STDMETHODCALLTYPE Stat(STATSTG* pstatstg, DWORD grfStatFlag) = 0;
  virtual HRESULT STDMETHODCALLTYPE Clone(IStream** ppstm) = 0;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

constexpr DWORD STREAM_SEEK_SET = 0;
constexpr DWORD STREAM_SEEK_CUR = 1;
constexpr DWORD STREAM_SEEK_END = 2;

inline void* CoTaskMemAlloc(std::size_t cb) { return std::malloc(cb); }
inline void CoTaskMemFree(void* pv) { std::free(pv); }

#endif  // _WIN32

// Host text is UTF-16 on both platforms.
using WString = std::basic_string<WCHAR>;

// Builds a GUID from its registry text "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx"
// at compile time, so IIDs are written as they are published.
namespace abi_detail {
constexpr unsigned HexDigit(char c) {
  return text::HexDigitValue(c) >= 0 ? static_cast<unsigned>(text::HexDigitValue(c)) : throw "bad hex digit in GUID";
}
constexpr unsigned long long Hex(const char* s, int pos, int count) {
  unsigned long long v = 0;
  for (int i = 0; i < count; ++i) v = (v << 4) | HexDigit(s[pos + i]);
  return v;
}
}  // namespace abi_detail

template <std::size_t N>
constexpr GUID GuidFromString(const char (&s)[N]) {
  static_assert(N == 37, "GUID text must be 36 characters");
  GUID g{};
  g.Data1 = static_cast<decltype(g.Data1)>(abi_detail::Hex(s, 0, 8));
  g.Data2 = static_cast<decltype(g.Data2)>(abi_detail::Hex(s, 9, 4));
  g.Data3 = static_cast<decltype(g.Data3)>(abi_detail::Hex(s, 14, 4));
  constexpr int kBytePos[8] = {19, 21, 24, 26, 28, 30, 32, 34};
  for (int i = 0; i < 8; ++i)
    g.Data4[i] = static_cast<unsigned char>(abi_detail::Hex(s, kBytePos[i], 2));
  return g;
}

// IidOf<T>::value() is the IID of interface T; Base names the interface it
// derives from (void for IUnknown), so an object implementing ICoreWebView2_4
// can answer for every interface of its chain.
template <class T>
struct IidOf;

#if defined(_WIN32)
template <>
struct IidOf<IUnknown> {
  using Base = void;
  static const IID& value() { return IID_IUnknown; }
};
template <>
struct IidOf<IStream> {
  using Base = IUnknown;
  static const IID& value() { return IID_IStream; }
};
#else
inline constexpr IID IID_IUnknown = GuidFromString("00000000-0000-0000-c000-000000000046");
inline constexpr IID IID_ISequentialStream =
    GuidFromString("0c733a30-2a1c-11ce-ade5-00aa0044773d");
inline constexpr IID IID_IStream = GuidFromString("0000000c-0000-0000-c000-000000000046");
template <>
struct IidOf<IUnknown> {
  using Base = void;
  static constexpr const IID& value() { return IID_IUnknown; }
};
template <>
struct IidOf<ISequentialStream> {
  using Base = IUnknown;
  static constexpr const IID& value() { return IID_ISequentialStream; }
};
template <>
struct IidOf<IStream> {
  using Base = ISequentialStream;
  static constexpr const IID& value() { return IID_IStream; }
};
#endif

// Declares IID_<Iface> and the IidOf trait for an interface deriving from BaseIface.
#define BRISVANE_IID(Iface, BaseIface, text)                                 \
  inline constexpr IID IID_##Iface = GuidFromString(text);                  \
  template <>                                                                \
  struct IidOf<Iface> {                                                      \
    using Base = BaseIface;                                                  \
    static constexpr const IID& value() { return IID_##Iface; }              \
  }
