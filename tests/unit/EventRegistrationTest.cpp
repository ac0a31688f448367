// Subscriptions to runtime events: each hands its token back exactly once, to the source it
// came from, and a list hands them all back together.
#include "EventRegistration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using webhost::TEventRegistration;
using webhost::TEventRegistrationList;

#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
#endif

// An event source that logs what it is asked and refuses subscriptions while `Refuse` is set.
class TSource final : public ComObject<IUnknown> {
 public:
  // The log is borrowed and shared: several sources write to one vector, which is how a test
  // compares order across them, so the vector must outlive each source.
  explicit TSource(std::string name, std::vector<std::string>* log) : FName(std::move(name)), FLog(log) {}
  HRESULT STDMETHODCALLTYPE add_Thing(IUnknown* handler, EventRegistrationToken* token) {
    if (Refuse) return E_ACCESSDENIED;
    if (!handler || !token) return E_POINTER;
    // Tokens count from 1 for each source. A refused or invalid call returns earlier, so it uses
    // up no number and logs nothing.
    token->value = ++FNext;
    FLog->push_back(FName + " add " + std::to_string(token->value));
    return S_OK;
  }
  // The token is not checked against those given out, so a test can build a registration around 7
  // or 8 without subscribing first.
  HRESULT STDMETHODCALLTYPE remove_Thing(EventRegistrationToken token) {
    FLog->push_back(FName + " remove " + std::to_string(token.value));
    return S_OK;
  }
  bool Refuse = false;

 private:
  std::string FName;
  std::vector<std::string>* FLog;
  INT64 FNext = 0;
};

#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

// COM offers no way to read a count, but Release returns the new one. After the extra AddRef that
// equals the count before the call.
ULONG CountOf(IUnknown* p) {
  p->AddRef();
  return p->Release();
}

TEST(EventRegistration, HandsItsTokenBackOnceWhereverItIsMoved) {
  std::vector<std::string> log;
  auto source = MakeCom<TSource>("view", &log);
  {
    TEventRegistration first(source.get(), &TSource::remove_Thing, EventRegistrationToken{7});
    EXPECT_EQ(CountOf(source.get()), 2u) << "the registration holds its source";
    TEventRegistration second = std::move(first);
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    TEventRegistration third;
    third = std::move(second);
    EXPECT_TRUE(log.empty()) << "moving removes nothing";
    third.Remove();
    // The second call must find nothing to do; the comparison below fails if the token went back
    // twice.
    third.Remove();
    EXPECT_EQ(log, std::vector<std::string>{"view remove 7"});
    EXPECT_EQ(CountOf(source.get()), 1u) << "removed, it lets go of its source";
  }
  EXPECT_EQ(log.size(), 1u) << "destroying a removed registration removes nothing more";

  { TEventRegistration dropped(source.get(), &TSource::remove_Thing, EventRegistrationToken{8}); }
  EXPECT_EQ(log.back(), "view remove 8") << "destruction removes";

  // Assigning over a live registration removes it first.
  TEventRegistration kept(source.get(), &TSource::remove_Thing, EventRegistrationToken{9});
  // The temporary holds token 10 and is emptied by the move. Were it not, its destruction would
  // log "view remove 10" after the 9 expected next.
  kept = TEventRegistration(source.get(), &TSource::remove_Thing, EventRegistrationToken{10});
  EXPECT_EQ(log.back(), "view remove 9");
  kept.Remove();
  EXPECT_EQ(log.back(), "view remove 10");
}

TEST(EventRegistrationList, RemovesEverySubscriptionTogetherInTheOrderMade) {
  std::vector<std::string> log;
  auto view = MakeCom<TSource>("view", &log);
  auto controller = MakeCom<TSource>("controller", &log);
  auto handler = MakeCom<TSource>("handler", &log);
  TEventRegistrationList list;
  EXPECT_EQ(list.Add(view.get(), &TSource::add_Thing, &TSource::remove_Thing, static_cast<IUnknown*>(handler.get())), S_OK);
  EXPECT_EQ(list.Add(controller.get(), &TSource::add_Thing, &TSource::remove_Thing, static_cast<IUnknown*>(handler.get())),
            S_OK);
  EXPECT_EQ(list.Add(view.get(), &TSource::add_Thing, &TSource::remove_Thing, static_cast<IUnknown*>(handler.get())), S_OK);
  // A refused subscription has no token to hand back.
  view->Refuse = true;
  EXPECT_EQ(list.Add(view.get(), &TSource::add_Thing, &TSource::remove_Thing, static_cast<IUnknown*>(handler.get())),
            E_ACCESSDENIED);
  // The refused fourth call handed its HRESULT straight back and left no entry, so three remain.
  EXPECT_EQ(list.Size(), 3u);
  list.RemoveAll();
  // Token numbers repeat between sources, so the name tells them apart. Removal follows the order
  // of the Add calls and is not grouped by source: view 1, controller 1, view 2.
  EXPECT_EQ(log, (std::vector<std::string>{"view add 1", "controller add 1", "view add 2", "view remove 1",
                                           "controller remove 1", "view remove 2"}));
  EXPECT_EQ(list.Size(), 0u);
  list.RemoveAll();
  EXPECT_EQ(log.size(), 6u) << "a second close removes nothing";
  // Only the test's own pointer is left, so the list kept no reference after RemoveAll.
  EXPECT_EQ(CountOf(view.get()), 1u);
  EXPECT_EQ(CountOf(controller.get()), 1u);
}

}  // namespace
