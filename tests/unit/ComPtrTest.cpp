// Reference counting and interface lookup of our COM helpers.
#include "abi/ComPtr.h"
#include "abi/WebView2.h"

#include <gtest/gtest.h>

namespace {

// Number of TFakeView objects now alive, shared by the tests. Each test has to bring it back to 0,
// or the counts in the next one are off.
int gAlive = 0;

// Implements the newest web view interface it is asked for and a handler, so
// lookups along an inheritance chain and across unrelated interfaces both run.
class TFakeView final : public ComObject<ICoreWebView2DocumentTitleChangedEventHandler,
                                         ICoreWebView2Settings2> {
 public:
  TFakeView() { ++gAlive; }
  ~TFakeView() override { --gAlive; }
  HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2*, IUnknown*) override { return S_OK; }
// Writes the getter and setter of one property. The settings methods exist only to make the class
// concrete, so they all answer E_NOTIMPL.
#define FAKE_BOOL(Name)                                                          \
  HRESULT STDMETHODCALLTYPE get_##Name(BOOL*) override { return E_NOTIMPL; } \
  HRESULT STDMETHODCALLTYPE put_##Name(BOOL) override { return E_NOTIMPL; }
  FAKE_BOOL(IsScriptEnabled)
  FAKE_BOOL(IsWebMessageEnabled)
  FAKE_BOOL(AreDefaultScriptDialogsEnabled)
  FAKE_BOOL(IsStatusBarEnabled)
  FAKE_BOOL(AreDevToolsEnabled)
  FAKE_BOOL(AreDefaultContextMenusEnabled)
  FAKE_BOOL(AreHostObjectsAllowed)
  FAKE_BOOL(IsZoomControlEnabled)
  FAKE_BOOL(IsBuiltInErrorPageEnabled)
#undef FAKE_BOOL
  HRESULT STDMETHODCALLTYPE get_UserAgent(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_UserAgent(LPCWSTR) override { return E_NOTIMPL; }
};

// Reads the count without changing it: with two holders AddRef makes 3 and Release returns 2. The
// caller must hold a reference, or the Release would delete the object.
ULONG CountOf(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

TEST(ComObject, LastReleaseDeletesAndCopiesShareOneCount) {
  {
    ComPtr<TFakeView> view = MakeCom<TFakeView>();
    ASSERT_TRUE(view);
    EXPECT_EQ(gAlive, 1);
    // The cast picks one of the two interfaces, as each brings its own IUnknown base and a direct
    // conversion would be ambiguous.
    EXPECT_EQ(CountOf(static_cast<ICoreWebView2Settings*>(view.get())), 1u);
    ComPtr<TFakeView> copy = view;
    EXPECT_EQ(CountOf(static_cast<ICoreWebView2Settings*>(view.get())), 2u);
    // A move hands over the reference, so the count stays at 2 and the source is left empty.
    ComPtr<TFakeView> moved = std::move(copy);
    EXPECT_FALSE(copy);
    EXPECT_EQ(CountOf(static_cast<ICoreWebView2Settings*>(view.get())), 2u);
    moved = nullptr;
    EXPECT_EQ(CountOf(static_cast<ICoreWebView2Settings*>(view.get())), 1u);
  }
  EXPECT_EQ(gAlive, 0);
}

TEST(ComObject, AnswersListedInterfacesTheirBasesAndIUnknownOnly) {
  ComPtr<TFakeView> view = MakeCom<TFakeView>();
  auto settings = view.query<ICoreWebView2Settings>();
  auto settings2 = view.query<ICoreWebView2Settings2>();
  auto handler = view.query<ICoreWebView2DocumentTitleChangedEventHandler>();
  ASSERT_TRUE(settings && settings2 && handler);
  EXPECT_EQ(static_cast<ICoreWebView2Settings*>(settings2.get()), settings.get());
  // Every route to IUnknown gives the same identity pointer.
  EXPECT_EQ(settings.query<IUnknown>(), handler.query<IUnknown>());
  // Refused lookups must add no reference; the count of 4 below depends on that.
  EXPECT_FALSE(view.query<ICoreWebView2>());
  EXPECT_FALSE(view.query<ICoreWebView2ExecuteScriptCompletedHandler>());
  EXPECT_EQ(CountOf(settings.get()), 4u);  // view, settings, settings2, handler

  // Starts as a non-null value so that the test can see a failed lookup clear it.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(settings->QueryInterface(IID_ICoreWebView2, &out), E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(settings->QueryInterface(IID_ICoreWebView2Settings, nullptr), E_POINTER);
}

TEST(ComPtr, PutReleasesTheOldObjectAndDetachHandsOverTheReference) {
  ComPtr<TFakeView> view = MakeCom<TFakeView>();
  ComPtr<ICoreWebView2Settings> slot;
  ASSERT_EQ(view->QueryInterface(IID_ICoreWebView2Settings, slot.put_void()), S_OK);
  EXPECT_EQ(CountOf(slot.get()), 2u);
  // Asking for the address drops the reference held so far, since the callee would overwrite the
  // pointer and leak it. The count falls from 2 to 1.
  ICoreWebView2Settings** again = slot.put();
  EXPECT_EQ(*again, nullptr);
  EXPECT_EQ(CountOf(static_cast<ICoreWebView2Settings*>(view.get())), 1u);

  // The single reference now belongs to raw, which nothing releases by itself. attach takes it
  // over without AddRef, so the count is 1 and reset deletes the object.
  TFakeView* raw = view.detach();
  EXPECT_FALSE(view);
  EXPECT_EQ(gAlive, 1);
  ComPtr<TFakeView> adopted;
  adopted.attach(raw);
  EXPECT_EQ(CountOf(static_cast<ICoreWebView2Settings*>(adopted.get())), 1u);
  adopted.reset();
  EXPECT_EQ(gAlive, 0);
}

// WCHAR text: wchar_t on Windows, char16_t elsewhere.
#ifdef _WIN32
#define WIDE(literal) L##literal
#else
#define WIDE(literal) u##literal
#endif

TEST(CoTaskMem, CopiesTextWithTerminatorAndHolderFreesIt) {
  // The last text ends in a character that takes two UTF-16 units, so lengths must count units,
  // not characters.
  const WString cases[] = {WString(), WIDE("a"), WIDE("h\u00e9llo \U0001F600")};
  for (const auto& text : cases) {
    CoTaskMemString held;
    ASSERT_EQ(CoTaskMemCopy(text, held.put()), S_OK);
    ASSERT_TRUE(held);
    EXPECT_EQ(held.str(), text);
    EXPECT_EQ(held.get()[text.size()], 0);
  }
  EXPECT_EQ(CoTaskMemCopy(WIDE("x"), 1, nullptr), E_POINTER);
}

}  // namespace
