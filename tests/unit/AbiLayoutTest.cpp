// Checks our COM declarations against the published binary interface: the
// vtable slot each method lands in, IID values, and the sizes of the types
// that cross the boundary by value.
#include "abi/ComPtr.h"
#include "abi/WebView2.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// A fake object whose vtable is an array of stubs, stub k recording k. Calling
// a method through our declaration reveals which slot it compiles to. The stubs
// ignore their arguments, which is harmless where the caller cleans the stack
// (x86-64, ARM64); on 32-bit x86 stdcall it is not, so the probe is skipped.
#if defined(__x86_64__) || defined(__aarch64__) || defined(_M_X64) || defined(_M_ARM64)
constexpr bool kProbeSupported = true;
#else
constexpr bool kProbeSupported = false;
#endif

// Must stay above the highest slot probed below, now 115: a call through a later slot would read
// past the table.
constexpr int kProbeSlots = 128;
// Written by whichever stub ran last and read by SlotOf; -1 means that no stub has run.
int gLastSlot = -1;

// One separate function per K, because a stub has no other way to know which slot it was called
// through. The zero it returns reads as S_OK where a method returns an HRESULT.
template <int K>
long Stub(void*) {
  gLastSlot = K;
  return 0;
}

// Expands the sequence 0, 1, 2 and so on into the addresses of Stub<0>, Stub<1>, Stub<2>, so that
// the index in the table and the number a stub records are the same.
template <int... K>
constexpr std::array<void*, sizeof...(K)> MakeStubTable(std::integer_sequence<int, K...>) {
  return {{reinterpret_cast<void*>(&Stub<K>)...}};
}

const std::array<void*, kProbeSlots> kStubTable =
    MakeStubTable(std::make_integer_sequence<int, kProbeSlots>{});

// Stands in for a COM object, whose first word points to its vtable. The pointer must stay the
// first member, since a call through an interface pointer loads the table from the start of the
// object.
struct Probe {
  const void* const* vtable = kStubTable.data();
};

template <class I>
int SlotOf(const std::function<void(I*)>& call) {
  Probe probe;
  // Without this reset, a call that reached no stub would report the slot of the case before it.
  gLastSlot = -1;
  call(reinterpret_cast<I*>(&probe));
  return gLastSlot;
}

// Holds the measurement as a plain function returning int, which hides the interface type and lets
// cases for different interfaces share one vector.
struct SlotCase {
  const char* method;
  int expected;
  std::function<int()> measure;
};

template <class I>
SlotCase Slot(const char* method, int expected, std::function<void(I*)> call) {
  // Captures call by value, since the parameter is gone by the time measure() runs.
  return {method, expected, [call] { return SlotOf<I>(call); }};
}

EventRegistrationToken* const kTok = nullptr;
// Tokens and rectangles are passed by value, so these need to exist but their contents do not
// matter to a stub.
const EventRegistrationToken kToken{};
const RECT kRect{};

// Slots count from 0 with inherited methods first, so a method added or left out anywhere before a
// listed one shifts it. Settings shows the chain: three IUnknown methods and nine get/put pairs
// fill slots 0 to 20, putting put_IsBuiltInErrorPageEnabled at 20. Settings2 adds a pair at 21 and
// 22, and Settings3 one at 23 and 24. Probing a late method of an interface therefore also checks
// the number of methods ahead of it.
TEST(AbiLayout, MethodsSitInTheirPublishedSlots) {
  // Leaves the test at once, so that no stub is ever called with a mismatched stack.
  if (!kProbeSupported) GTEST_SKIP() << "slot probe needs a caller-cleans calling convention";
  const std::vector<SlotCase> cases = {
      Slot<IUnknown>("IUnknown::Release", 2, [](auto* p) { p->Release(); }),
      Slot<ICoreWebView2Environment>("Environment::CreateCoreWebView2Controller", 3,
                                     [](auto* p) { p->CreateCoreWebView2Controller(nullptr, nullptr); }),
      Slot<ICoreWebView2Environment>("Environment::remove_NewBrowserVersionAvailable", 7,
                                     [](auto* p) { p->remove_NewBrowserVersionAvailable(kToken); }),
      Slot<ICoreWebView2Environment6>("Environment6::CreatePrintSettings", 14,
                                      [](auto* p) { p->CreatePrintSettings(nullptr); }),
      Slot<ICoreWebView2EnvironmentOptions>("EnvironmentOptions::get_Language", 5,
                                            [](auto* p) { p->get_Language(nullptr); }),
      Slot<ICoreWebView2EnvironmentOptions>(
          "EnvironmentOptions::put_AllowSingleSignOnUsingOSPrimaryAccount", 10,
          [](auto* p) { p->put_AllowSingleSignOnUsingOSPrimaryAccount(TRUE); }),
      Slot<ICoreWebView2Controller>("Controller::put_Bounds", 6,
                                    [](auto* p) { p->put_Bounds(kRect); }),
      Slot<ICoreWebView2Controller>("Controller::SetBoundsAndZoomFactor", 11,
                                    [](auto* p) { p->SetBoundsAndZoomFactor(kRect, 1.0); }),
      Slot<ICoreWebView2Controller>("Controller::MoveFocus", 12, [](auto* p) {
        p->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
      }),
      Slot<ICoreWebView2Controller>("Controller::remove_AcceleratorKeyPressed", 20,
                                    [](auto* p) { p->remove_AcceleratorKeyPressed(kToken); }),
      Slot<ICoreWebView2Controller>("Controller::Close", 24, [](auto* p) { p->Close(); }),
      Slot<ICoreWebView2Controller>("Controller::get_CoreWebView2", 25,
                                    [](auto* p) { p->get_CoreWebView2(nullptr); }),
      Slot<ICoreWebView2Controller2>("Controller2::put_DefaultBackgroundColor", 27,
                                     [](auto* p) { p->put_DefaultBackgroundColor({}); }),
      Slot<ICoreWebView2>("CoreWebView2::get_Settings", 3, [](auto* p) { p->get_Settings(nullptr); }),
      Slot<ICoreWebView2>("CoreWebView2::Navigate", 5, [](auto* p) { p->Navigate(nullptr); }),
      Slot<ICoreWebView2>("CoreWebView2::add_NavigationCompleted", 15,
                          [](auto* p) { p->add_NavigationCompleted(nullptr, kTok); }),
      Slot<ICoreWebView2>("CoreWebView2::AddScriptToExecuteOnDocumentCreated", 27,
                          [](auto* p) { p->AddScriptToExecuteOnDocumentCreated(nullptr, nullptr); }),
      Slot<ICoreWebView2>("CoreWebView2::ExecuteScript", 29,
                          [](auto* p) { p->ExecuteScript(nullptr, nullptr); }),
      Slot<ICoreWebView2>("CoreWebView2::add_WebMessageReceived", 34,
                          [](auto* p) { p->add_WebMessageReceived(nullptr, kTok); }),
      Slot<ICoreWebView2>("CoreWebView2::get_ContainsFullScreenElement", 54,
                          [](auto* p) { p->get_ContainsFullScreenElement(nullptr); }),
      Slot<ICoreWebView2>("CoreWebView2::remove_WindowCloseRequested", 60,
                          [](auto* p) { p->remove_WindowCloseRequested(kToken); }),
      Slot<ICoreWebView2_3>("CoreWebView2_3::get_IsSuspended", 70,
                            [](auto* p) { p->get_IsSuspended(nullptr); }),
      Slot<ICoreWebView2_4>("CoreWebView2_4::add_DownloadStarting", 75,
                            [](auto* p) { p->add_DownloadStarting(nullptr, kTok); }),
      Slot<ICoreWebView2_7>("CoreWebView2_7::PrintToPdf", 80,
                            [](auto* p) { p->PrintToPdf(nullptr, nullptr, nullptr); }),
      Slot<ICoreWebView2_9>("CoreWebView2_9::put_DefaultDownloadDialogMargin", 96,
                            [](auto* p) { p->put_DefaultDownloadDialogMargin({}); }),
      Slot<ICoreWebView2_16>("CoreWebView2_16::PrintToPdfStream", 115,
                             [](auto* p) { p->PrintToPdfStream(nullptr, nullptr); }),
      Slot<ICoreWebView2Settings>("Settings::put_IsBuiltInErrorPageEnabled", 20,
                                  [](auto* p) { p->put_IsBuiltInErrorPageEnabled(FALSE); }),
      Slot<ICoreWebView2Settings2>("Settings2::put_UserAgent", 22,
                                   [](auto* p) { p->put_UserAgent(nullptr); }),
      Slot<ICoreWebView2Settings3>("Settings3::put_AreBrowserAcceleratorKeysEnabled", 24,
                                   [](auto* p) { p->put_AreBrowserAcceleratorKeysEnabled(FALSE); }),
      Slot<ICoreWebView2NewWindowRequestedEventArgs>("NewWindowRequestedEventArgs::put_NewWindow", 4,
                                                     [](auto* p) { p->put_NewWindow(nullptr); }),
      Slot<ICoreWebView2NewWindowRequestedEventArgs>("NewWindowRequestedEventArgs::get_Handled", 7,
                                                     [](auto* p) { p->get_Handled(nullptr); }),
      Slot<ICoreWebView2AcceleratorKeyPressedEventArgs>(
          "AcceleratorKeyPressedEventArgs::put_Handled", 8, [](auto* p) { p->put_Handled(TRUE); }),
      Slot<ICoreWebView2WebMessageReceivedEventArgs>("WebMessageReceivedEventArgs::TryGetWebMessageAsString",
                                                     5, [](auto* p) { p->TryGetWebMessageAsString(nullptr); }),
      Slot<ICoreWebView2WebMessageReceivedEventArgs2>("WebMessageReceivedEventArgs2::get_AdditionalObjects",
                                                      6, [](auto* p) { p->get_AdditionalObjects(nullptr); }),
      Slot<ICoreWebView2PrintSettings2>("PrintSettings2::put_PrinterName", 44,
                                        [](auto* p) { p->put_PrinterName(nullptr); }),
      Slot<ICoreWebView2DownloadOperation>("DownloadOperation::get_CanResume", 21,
                                           [](auto* p) { p->get_CanResume(nullptr); }),
      Slot<ICoreWebView2ExecuteScriptCompletedHandler>("ExecuteScriptCompletedHandler::Invoke", 3,
                                                       [](auto* p) { p->Invoke(S_OK, nullptr); }),
      Slot<ICoreWebView2FocusChangedEventHandler>("FocusChangedEventHandler::Invoke", 3,
                                                  [](auto* p) { p->Invoke(nullptr, nullptr); }),
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method);
    // Expects rather than asserts, so one run lists every shifted method; where the wrong numbers
    // begin shows where a declaration went astray.
    EXPECT_EQ(c.measure(), c.expected);
  }
}

struct IidCase {
  const char* name;
  IID actual;
  IID expected;
};

// QueryInterface finds an interface by its IID alone, so one wrong digit makes a lookup fail even
// when the vtable layout is right. The slot test cannot notice that, as it never looks at an IID.
TEST(AbiLayout, IidsMatchThePublishedValues) {
  // Most entries read the named constant; the frame-created handler goes through IidOf, so that
  // route to an IID is checked as well.
  const IidCase cases[] = {
      {"IUnknown", IID_IUnknown,
       {0x00000000, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}}},
      {"ICoreWebView2Environment", IID_ICoreWebView2Environment,
       {0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}}},
      {"ICoreWebView2Controller", IID_ICoreWebView2Controller,
       {0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}}},
      {"ICoreWebView2", IID_ICoreWebView2,
       {0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}}},
      {"ICoreWebView2_4", IID_ICoreWebView2_4,
       {0x20d02d59, 0x6df2, 0x42dc, {0xbd, 0x06, 0xf9, 0x8a, 0x69, 0x4b, 0x13, 0x02}}},
      {"ICoreWebView2EnvironmentOptions", IID_ICoreWebView2EnvironmentOptions,
       {0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}}},
      {"ICoreWebView2WebMessageReceivedEventHandler", IID_ICoreWebView2WebMessageReceivedEventHandler,
       {0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}}},
      {"ICoreWebView2FrameCreatedEventHandler", IidOf<ICoreWebView2FrameCreatedEventHandler>::value(),
       {0x38059770, 0x9baa, 0x11eb, {0xa8, 0xb3, 0x02, 0x42, 0xac, 0x13, 0x00, 0x03}}},
      {"ICoreWebView2Settings3", IID_ICoreWebView2Settings3,
       {0xfdb5ab74, 0xaf33, 0x4854, {0x84, 0xf0, 0x0a, 0x63, 0x1d, 0xeb, 0x5e, 0xba}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A failure here says only that the comparison was false, so the trace above has to name the
    // interface.
    EXPECT_TRUE(c.actual == c.expected);
  }
  // Guards the loop above: a comparison that called any two IIDs equal would pass every case
  // there.
  EXPECT_FALSE(IID_ICoreWebView2 == IID_ICoreWebView2_2);
}

// A type of the wrong size would be passed differently by caller and callee, or make a write
// through an out pointer overrun or underfill the caller's variable.
TEST(AbiLayout, ValueTypesHaveTheirPublishedSizes) {
  // A four-byte integer, not the C++ bool, which usually takes one byte.
  EXPECT_EQ(sizeof(BOOL), 4u);
  // An alias for long would fail here on 64-bit Linux and macOS, where long takes eight bytes;
  // likewise wchar_t is four bytes there and would not do for WCHAR.
  EXPECT_EQ(sizeof(HRESULT), 4u);
  EXPECT_EQ(sizeof(WCHAR), 2u);
  EXPECT_EQ(sizeof(GUID), 16u);
  EXPECT_EQ(sizeof(EventRegistrationToken), 8u);
  EXPECT_EQ(alignof(EventRegistrationToken), 8u);
  EXPECT_EQ(sizeof(RECT), 16u);
  EXPECT_EQ(sizeof(POINT), 8u);
  EXPECT_EQ(sizeof(HWND), sizeof(void*));
  EXPECT_EQ(sizeof(COREWEBVIEW2_WEB_ERROR_STATUS), 4u);
  EXPECT_EQ(sizeof(COREWEBVIEW2_COLOR), 4u);
  // Swapping the alpha channel with a colour would leave the size at four, so its place is checked
  // on its own.
  EXPECT_EQ(offsetof(COREWEBVIEW2_COLOR, A), 0u);
  // Six four-byte fields. IsExtendedKey is the third, at 2 * 4 = 8, and IsKeyReleased the last, at
  // 5 * 4 = 20. One-byte flags would keep the first offset but break the second and the size.
  EXPECT_EQ(sizeof(COREWEBVIEW2_PHYSICAL_KEY_STATUS), 24u);
  EXPECT_EQ(offsetof(COREWEBVIEW2_PHYSICAL_KEY_STATUS, IsExtendedKey), 8u);
  EXPECT_EQ(offsetof(COREWEBVIEW2_PHYSICAL_KEY_STATUS, IsKeyReleased), 20u);
}

// Each constant's value equals the number of constants before it, so leaving one out lowers all
// that follow. Checking a constant far down the list, such as the download reason at 29, covers
// the count of everything above it.
TEST(AbiLayout, EnumConstantsCountFromZeroInPublishedOrder) {
  EXPECT_EQ(COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED, 9);
  EXPECT_EQ(COREWEBVIEW2_WEB_ERROR_STATUS_HOST_NAME_NOT_RESOLVED, 13);
  EXPECT_EQ(COREWEBVIEW2_WEB_ERROR_STATUS_VALID_PROXY_AUTHENTICATION_REQUIRED, 18);
  EXPECT_EQ(COREWEBVIEW2_KEY_EVENT_KIND_SYSTEM_KEY_UP, 3);
  EXPECT_EQ(COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED, 1);
  EXPECT_EQ(COREWEBVIEW2_PERMISSION_KIND_CLIPBOARD_READ, 6);
  EXPECT_EQ(COREWEBVIEW2_DOWNLOAD_INTERRUPT_REASON_DOWNLOAD_PROCESS_CRASHED, 29);
}

TEST(AbiLayout, ErrorCodesHaveTheirWindowsValues) {
  // HRESULT is signed and failure codes have the top bit set, so they are negative; the cast lets
  // them be compared with the usual hexadecimal form.
  EXPECT_EQ(static_cast<unsigned>(E_FAIL), 0x80004005u);
  EXPECT_EQ(static_cast<unsigned>(E_NOTIMPL), 0x80004001u);
  EXPECT_EQ(static_cast<unsigned>(E_NOINTERFACE), 0x80004002u);
  EXPECT_EQ(static_cast<unsigned>(E_INVALIDARG), 0x80070057u);
  // The Windows error code goes in the low 16 bits under 0x80070000: file not found is 2, giving
  // 0x80070002.
  EXPECT_EQ(static_cast<unsigned>(HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)), 0x80070002u);
  // Zero must pass through unchanged; adding the failure bits to it would turn success into
  // 0x80070000.
  EXPECT_EQ(HRESULT_FROM_WIN32(0), S_OK);
  // S_FALSE is 1, not 0: success means not negative, so comparing with S_OK is no substitute for
  // SUCCEEDED.
  EXPECT_TRUE(SUCCEEDED(S_FALSE));
  EXPECT_TRUE(FAILED(E_ABORT));
}

}  // namespace
