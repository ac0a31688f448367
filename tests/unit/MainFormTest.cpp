// The main window's protocol with the page, against the scriptable engine.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/MainForm.h"
#include "app/PageProtocol.h"
#include "app/ScriptResources.h"
#include "fake/FakeEngine.h"
#include "platform/System.h"

using app::TMainForm;
using fake::FakeRuntime;

namespace {

std::string Utf8(const platform::String& text) { return platform::ToUtf8(text); }
platform::String U(const std::string& text) { return platform::FromUtf8(text); }
// Asked of the form instead of spelled out, so the URLs built below always carry the domain the
// form itself looks for.
const std::string kDomain = Utf8(TMainForm::PuzzleSiteDomain());

// Small stand-ins for the page scripts: each shows a decoding rule.
const unsigned char kI18n[] = "(i18n \xC3\xA9\xC3\xBC)\n";            // accented letters
const unsigned char kCore[] = "(core)\n";
const unsigned char kSolver[] = "(solver \xF0\x9F\xA7\xA9)";          // one character outside the BMP
// The bundle expected in the mode tests is "(helper\r\nline)": decoding drops the mark and leaves
// the line break as it is.
const unsigned char kHelper[] = "\xEF\xBB\xBF(helper\r\nline)";         // a byte-order mark and CR LF
// Each size leaves out the terminating zero that a string literal adds, so the decoded text ends
// with the script's own last character.
const platform::TDataResource kScripts[] = {
    {"I18N", kI18n, sizeof kI18n - 1},
    {"CORE", kCore, sizeof kCore - 1},
    {"SOLVER", kSolver, sizeof kSolver - 1},
    {"JIGIDIHELPER", kHelper, sizeof kHelper - 1},
};
// The comma expression runs the registration during static initialization, before any test builds
// a form. It comes after kScripts in the file because it uses it, and the count of 4 must follow
// the table's length.
const bool kRegistered = (platform::RegisterDataResources(kScripts, 4), true);

struct Box {
  // True when the box was shown with an owner window. Start-up failures are expected without one,
  // later failures with one.
  bool owned;
  std::string text;
  std::string caption;
};

// The program as started with `url`, with boxes captured instead of shown.
struct Program {
  // A member, so it exists before the constructor body builds the form and is destroyed after the
  // destructor body has freed it. The form thus has a runtime for its whole life.
  FakeRuntime runtime;
  std::vector<Box> boxes;
  TMainForm* form = nullptr;

  // With `withArgument` false the command line holds the program name alone, which is a different
  // case from passing an empty URL.
  explicit Program(const std::string& url, bool withArgument = true) {
    std::vector<std::string> args = {"brisvane"};
    if (withArgument) args.push_back(url);
    platform::SetCommandLine(args);
    // The handler captures `this`, which is why Program cannot be copied and why the destructor
    // takes the handler away again.
    platform::SetMessageBoxHandler([this](platform::TWinControl* owner, const platform::String& text,
                                          const platform::String& caption, unsigned) {
      boxes.push_back({owner != nullptr, Utf8(text), Utf8(caption)});
      return 1;
    });
    // Built last: the command line, the box handler and the runtime must be in place for whatever
    // the form does while it is created.
    form = new TMainForm(nullptr);
  }
  ~Program() {
    // The form goes first, while the handler can still capture a box shown during its destruction.
    platform::FreeComponent(form);
    platform::SetMessageBoxHandler(nullptr);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  std::string Caption() const { return Utf8(form->Caption()); }
  // Delivers completions and posted messages until nothing is left.
  void Settle() {
    // A completion may post a message and a message may start a new request, so both queues are
    // run in turn and the count is read after the messages. The limit of 20 rounds keeps a test
    // from hanging if work keeps creating work.
    for (int i = 0; i < 20; ++i) {
      runtime.RunPending();
      platform::ProcessMessages();
      if (runtime.PendingCount() == 0) break;
    }
  }
  // Queues nothing itself: the message event is fired at once, and work the form posts in answer
  // waits for Settle. Without a source the message comes from a page on the puzzle site.
  void Message(const std::string& json, const std::string& source = "") {
    runtime.FireWebMessage(json, source.empty() ? "http://" + kDomain + ":8000/puzzle/" : source);
  }
  int Navigations() const { return runtime.CountPrefix("Navigate("); }
};

// The caption is the text from "Part" up to the next ".json". For the last case the first "_Part"
// and the first ".json" after it count, giving "Part7" and not "Part8". A "_Part" with no ".json"
// behind it gives an empty caption, while a URL without "_Part" keeps the program's name.
TEST(LaunchUrl, RouteCaptionFollowsThePartAndJsonMarkers) {
  struct {
    const char* url;
    const char* caption;
  } cases[] = {
      {"http://127.0.0.1/trips/Autumn_Part2.json&n=Anna|Ben+Carter", "Part2"},
      {"http://127.0.0.1/x_Part.json", "Part"},
      {"http://127.0.0.1/a.json_Part3", ""},        // ".json" before "_Part"
      {"http://127.0.0.1/trips/Autumn_Part2", ""},  // no ".json"
      {"http://127.0.0.1/plain.json", "Brisvane"},  // no "_Part": unchanged
      {"http://127.0.0.1/_Part7.json_Part8.json", "Part7"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Program program(c.url);
    program.Settle();
    EXPECT_EQ(program.Caption(), c.caption);
    EXPECT_EQ(program.runtime.Count(std::string("Navigate(") + c.url + ")"), 1) << "the whole URL is loaded";
    // None of these URLs contains the puzzle site's domain, so no detector script is registered.
    EXPECT_EQ(program.runtime.CountPrefix("AddScriptToExecuteOnDocumentCreated("), 0);
  }
}

TEST(LaunchUrl, WithoutAnArgumentTheControlIsAskedToLoadNothing) {
  Program program("", false);
  program.Settle();
  EXPECT_EQ(program.Caption(), "Brisvane");
  // The navigation is still requested, with an empty address, and the failure of that request
  // shows no box.
  EXPECT_EQ(program.runtime.Count("Navigate()"), 1);
  EXPECT_TRUE(program.boxes.empty());
}

TEST(LaunchUrl, PuzzleSiteRegistersTheDetectorBeforeTheFirstNavigation) {
  std::string upper = kDomain;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char may hold.
  for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // The three URLs show how loosely the launch URL is matched: letter case does not matter, and
  // the domain may stand anywhere, even in the query of a page on another host.
  for (const std::string& url : {"http://" + kDomain + ":8000/puzzle/", "HTTP://" + upper + ":8000/Puzzle/",
                                "http://127.0.0.1/go?to=" + kDomain}) {
    SCOPED_TRACE(url);
    Program program(url);
    // Completions are run one at a time here, because Settle would run past the moment to be
    // checked: detector requested, its registration not yet completed, nothing loaded.
    program.runtime.RunNext();  // environment
    program.runtime.RunNext();  // controller: the creation handler registers the detector
    EXPECT_EQ(program.runtime.CountPrefix("AddScriptToExecuteOnDocumentCreated((function () {"), 1);
    EXPECT_EQ(program.Navigations(), 0) << "nothing is loaded before the registration completes";
    program.Settle();
    EXPECT_EQ(program.runtime.Count("Navigate(" + url + ")"), 1);
    EXPECT_EQ(Utf8(program.form->DetectorScriptId()), "script-1");
    EXPECT_EQ(program.Caption(), "Brisvane");
  }
}

TEST(LaunchUrl, FailuresShowTheirBoxesWithoutAnOwner) {
  struct {
    const char* name;
    // A lambda without captures converts to this plain function pointer, so each row can set up
    // its own failure on the runtime.
    void (*arrange)(FakeRuntime&);
    // Null marks the row that expects no box: the registration was accepted and only its
    // completion fails, so the page is loaded all the same, without a detector id.
    const char* text;
    int navigations;
  } cases[] = {
      {"engine cannot start", [](FakeRuntime& r) { r.LoaderAvailable = false; },
       "WebView2 initialization failed. HRESULT = 0x80004005", 0},
      {"controller fails", [](FakeRuntime& r) { r.ControllerCompletedResult = static_cast<HRESULT>(0x8007000E); },
       "WebView2 initialization failed. HRESULT = 0x8007000E", 0},
      {"detector refused", [](FakeRuntime& r) { r.AddScriptResult = E_ACCESSDENIED; },
       "AddScriptToExecuteOnDocumentCreated error: 0x80070005", 0},
      {"detector registration fails later", [](FakeRuntime& r) { r.AddScriptCompletedResult = E_FAIL; }, nullptr, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Program is not used here because its constructor builds the form at once, leaving no point
    // at which to arrange the failure.
    FakeRuntime runtime;
    c.arrange(runtime);
    // The runtime must be in place before the window is built, as at start-up.
    std::vector<Box> boxes;
    platform::SetMessageBoxHandler([&](platform::TWinControl* owner, const platform::String& text,
                                       const platform::String& caption, unsigned) {
      boxes.push_back({owner != nullptr, Utf8(text), Utf8(caption)});
      return 1;
    });
    platform::SetCommandLine({"brisvane", "http://" + kDomain + "/puzzle/"});
    auto* form = new TMainForm(nullptr);
    // Five rounds cover the chain of environment, controller and script registration, each of
    // which is requested by the completion before it.
    for (int i = 0; i < 5; ++i) runtime.RunPending();
    if (c.text) {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].text, c.text);
      EXPECT_EQ(boxes[0].caption, "Brisvane");
      EXPECT_FALSE(boxes[0].owned);
    } else {
      EXPECT_TRUE(boxes.empty());
      EXPECT_TRUE(form->DetectorScriptId().empty());
    }
    EXPECT_EQ(runtime.CountPrefix("Navigate("), c.navigations);
    EXPECT_EQ(form->JigidiMode(), 0);
    platform::FreeComponent(form);
    platform::SetMessageBoxHandler(nullptr);
  }
}

TEST(ModeSwitch, FirstReportFromThePuzzleSiteChoosesTheBundleAndReloads) {
  struct {
    const char* report;
    int mode;
    // A member gets the helper alone. A guest gets three scripts joined by CR LF; the first two
    // also end in their own line feed, hence "\n\r\n" between them.
    std::string bundle;
  } cases[] = {
      {"\"JIGIDI_MODE=member\"", 1, "(helper\r\nline)"},
      {"\"JIGIDI_MODE=memberX\"", 1, "(helper\r\nline)"},
      {"\"JIGIDI_MODE=guest\"", 2, "(i18n \xC3\xA9\xC3\xBC)\n\r\n(core)\n\r\n(solver \xF0\x9F\xA7\xA9)"},
      {"\"JIGIDI_MODE=guests\"", 2, "(i18n \xC3\xA9\xC3\xBC)\n\r\n(core)\n\r\n(solver \xF0\x9F\xA7\xA9)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.report);
    const std::string url = "http://" + kDomain + ":8000/puzzle/?id=1";
    Program program(url);
    program.Settle();
    program.Message(c.report);
    // The report is matched by its beginning, so "memberX" counts as member and "guests" as guest.
    // Mode and bundle are set while the message is handled; replacing the scripts waits for the
    // posted switch, which Settle runs later.
    EXPECT_EQ(program.form->JigidiMode(), c.mode);
    EXPECT_EQ(Utf8(program.form->PendingJigidiJS()), c.bundle);
    EXPECT_EQ(program.runtime.CountPrefix("RemoveScriptToExecuteOnDocumentCreated("), 0) << "the switch is posted";

    // Must not change the choice: the mode and the bundle of the first report stand, and the
    // script is removed and added once. The message still reaches the caption, as the last check
    // shows.
    program.Message("\"JIGIDI_MODE=guest\"");  // a second report before the switch runs
    program.Settle();
    EXPECT_EQ(program.form->JigidiMode(), c.mode);
    EXPECT_EQ(program.runtime.Count("RemoveScriptToExecuteOnDocumentCreated(script-1)"), 1);
    EXPECT_EQ(program.runtime.Count("AddScriptToExecuteOnDocumentCreated(" + c.bundle + ")"), 1);
    EXPECT_TRUE(program.form->PendingJigidiJS().empty());
    EXPECT_TRUE(program.form->DetectorScriptId().empty());
    // The fake numbers registrations in order: the detector was script-1, so the bundle is
    // script-2.
    EXPECT_EQ(Utf8(program.form->ModeScriptId()), "script-2");
    EXPECT_EQ(program.runtime.Count("Navigate(" + url + ")"), 2) << "the launch URL is reloaded";
    // Takes off the JSON string's surrounding quotes, as the caption shows the message without
    // them.
    const std::string report = std::string(c.report).substr(1, std::string(c.report).size() - 2);
    EXPECT_EQ(program.Caption(), "Brisvane: " + report + ": JIGIDI_MODE=guest");
  }
}

TEST(ModeSwitch, OtherMessagesAndForeignReportsOnlyExtendTheCaption) {
  struct {
    const char* json;
    const char* source;
    const char* shown;
  } cases[] = {
      {"\"JIGIDI_MODE=unknown\"", nullptr, "JIGIDI_MODE=unknown"},
      {"\"jigidi_mode=member\"", nullptr, "jigidi_mode=member"},
      {"\"JIGIDI_MODE=guest\"", "http://127.0.0.1:8000/route", "JIGIDI_MODE=guest"},
      {"\"JIGIDI_MODE=member\"", "http://evil.example/?" , "JIGIDI_MODE=member"},
      {"\"say \\\"hi\\\"\"", nullptr, "say \\hi\\"},  // an escaped quote leaves its backslash
      {"\"a\\nb\"", nullptr, "a\\nb"},               // \n stays two characters
      {"\"\"", nullptr, ""},
      {"{\"k\":1}", nullptr, "{k:1}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    Program program("http://" + kDomain + "/puzzle/");
    program.Settle();
    // A null source becomes an empty string, for which Message fills in the puzzle site's own
    // address. Those rows fail to switch because of their text, the two with a foreign source
    // because of where they come from.
    program.Message(c.json, c.source ? c.source : "");
    program.Settle();
    // Double quotes are dropped wherever they stand, not just at the ends, so {"k":1} is shown as
    // {k:1}.
    EXPECT_EQ(program.Caption(), std::string("Brisvane: ") + c.shown);
    EXPECT_EQ(program.form->JigidiMode(), 0);
    EXPECT_EQ(program.runtime.CountPrefix("RemoveScriptToExecuteOnDocumentCreated("), 0);
  }
}

TEST(ModeSwitch, ASubdomainOfThePuzzleSiteMayReport) {
  Program program("http://" + kDomain + "/puzzle/");
  program.Settle();
  // The host may be the domain itself or end with a dot and the domain. The lookalike below ends
  // in the same letters with no dot before them, so its report must leave the mode at 0.
  program.Message("\"JIGIDI_MODE=guest\"", "https://www." + kDomain + "/solve/x");
  EXPECT_EQ(program.form->JigidiMode(), 2);
  Program lookalike("http://" + kDomain + "/puzzle/");
  lookalike.Settle();
  lookalike.Message("\"JIGIDI_MODE=guest\"", "https://not" + kDomain + "/solve/x");
  EXPECT_EQ(lookalike.form->JigidiMode(), 0);
}

TEST(ModeSwitch, RefusedRegistrationShowsAnOwnedBoxAndKeepsTheBundlePending) {
  Program program("http://" + kDomain + "/puzzle/");
  program.Settle();
  // Set after the first Settle, so the detector has been registered normally and the refusal meets
  // the bundle alone.
  program.runtime.AddScriptResult = static_cast<HRESULT>(0x8007000E);
  program.Message("\"JIGIDI_MODE=member\"");
  program.Settle();
  ASSERT_EQ(program.boxes.size(), 1u);
  EXPECT_EQ(program.boxes[0].text, "Jigidi AddScript error: 0x8007000E");
  EXPECT_EQ(program.boxes[0].caption, "Brisvane");
  EXPECT_TRUE(program.boxes[0].owned);
  // The bundle is cleared only when its registration is accepted; compare the successful switch,
  // where it is empty afterwards.
  EXPECT_EQ(Utf8(program.form->PendingJigidiJS()), "(helper\r\nline)");
  EXPECT_TRUE(program.form->DetectorScriptId().empty()) << "the detector is gone all the same";
  EXPECT_EQ(program.Navigations(), 1) << "no reload";
}

TEST(ModeSwitch, FailedRegistrationCompletionStillReloads) {
  Program program("http://" + kDomain + "/puzzle/");
  program.Settle();
  // Unlike a refusal, this lets the request through and fails its completion. The page is reloaded
  // without a box, and the missing script shows only in the empty id.
  program.runtime.AddScriptCompletedResult = E_FAIL;
  program.Message("\"JIGIDI_MODE=guest\"");
  program.Settle();
  EXPECT_EQ(program.Navigations(), 2);
  EXPECT_TRUE(program.form->ModeScriptId().empty());
  EXPECT_TRUE(program.boxes.empty());
}

TEST(Caption, StaysWithinItsBoundKeepingTheBaseAndTheNewestMessages) {
  Program program("http://127.0.0.1/trips/Autumn_Part2.json");
  program.Settle();
  // No Settle is needed between messages, since the caption changes while each one is handled.
  for (int i = 0; i < 400; ++i) program.Message("\"message " + std::to_string(i) + "\"");
  const platform::String caption = program.form->Caption();
  EXPECT_LE(caption.size(), app::kCaptionLimit);
  EXPECT_EQ(Utf8(caption.substr(0, 5)), "Part2");
  // The 13 characters are ": " and the 11 of "message 399". With the base still in front and
  // message 0 gone, it is the oldest messages that make room.
  EXPECT_EQ(Utf8(caption.substr(caption.size() - 13)), ": message 399");
  EXPECT_EQ(Utf8(caption).find(": message 0:"), std::string::npos);

  // A long message of characters outside the BMP is cut between pairs, never inside one.
  std::string emoji;
  // 600 characters of two UTF-16 units each are 1200 units, more than the limit of 1000. After
  // "Part2: " 993 units remain, an odd number, so a plain cut at the limit would split a pair.
  for (int i = 0; i < 600; ++i) emoji += "\xF0\x9F\xA7\xA9";
  program.Message("\"" + emoji + "\"");
  const platform::String cut = program.form->Caption();
  EXPECT_LE(cut.size(), app::kCaptionLimit);
  const auto last = cut.back();
  EXPECT_FALSE(last >= 0xD800 && last <= 0xDBFF) << "a lone high surrogate at the end";
  EXPECT_EQ(Utf8(cut.substr(0, 7)), "Part2: ");
}

TEST(Caption, ShowsWhatHidesOrReordersTextAsEscapes) {
  // The JSON text as the engine hands it: controls below 0x20 arrive escaped already, the rest raw.
  struct {
    // Some literals are split after a \x escape because such an escape takes in every hex digit
    // that follows: "\xAE" and "0.01" written together would read as one number too large for a
    // char.
    const char* json;
    const char* shown;
    int mode;
  } cases[] = {
      {"\"price \xE2\x80\xAE" "0.01\"", "price \\u202e0.01", 0},
      {"\"\xE2\x81\xA6" "abc\xE2\x81\xA9 \xE2\x80\x8F\"", "\\u2066abc\\u2069 \\u200f", 0},
      {"\"a\x7F\xC2\x85" "b\xE2\x80\xA8" "c\"", "a\\u007f\\u0085b\\u2028c", 0},
      {"\"tab\\tand\\u0001\"", "tab\\tand\\u0001", 0},  // escapes as they come
      {"\"JIGIDI_MODE=member\xE2\x80\xAE\"", "JIGIDI_MODE=member\\u202e", 1},  // still a member report
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    Program program("http://" + kDomain + "/puzzle/");
    program.Settle();
    program.Message(c.json);
    EXPECT_EQ(program.Caption(), std::string("Brisvane: ") + c.shown);
    // The last row is shown with an escape at its end and still switches to mode 1, because a
    // report is matched by its beginning.
    EXPECT_EQ(program.form->JigidiMode(), c.mode);
  }

  // The base taken from the URL is escaped by the same rule as messages. Adding "Anna" must not
  // escape it again, so the backslash stays single.
  Program route("http://127.0.0.1/trips/x_Part\xE2\x80\xAE" "2.json");
  route.Settle();
  EXPECT_EQ(route.Caption(), "Part\\u202e2");
  route.Message("\"Anna\"");
  EXPECT_EQ(route.Caption(), "Part\\u202e2: Anna");
}

TEST(Caption, RouteCaptionFromALongUrlIsBounded) {
  std::string stretch;
  for (int i = 0; i < 700; ++i) stretch += "\xF0\x9F\xA7\xA9";  // 1400 units of pairs
  Program program("http://127.0.0.1/trips/x_Part" + stretch + ".json");
  program.Settle();
  const platform::String caption = program.form->Caption();
  // "Part" takes 4 units and 498 pairs take 996, which makes exactly 1000. Here the room left is
  // even, so the cut can use the whole limit.
  EXPECT_EQ(caption.size(), app::kCaptionLimit) << "\"Part\" and 498 whole pairs";
  EXPECT_EQ(Utf8(caption.substr(0, 4)), "Part");
  EXPECT_TRUE(caption.back() >= 0xDC00 && caption.back() <= 0xDFFF) << "ends with a whole pair";
  program.Message("\"Anna\"");
  EXPECT_LE(program.form->Caption().size(), app::kCaptionLimit);
}

// The arguments of the latest rename script run: what follows the script's closing line "})".
std::string RenameArguments(const FakeRuntime& runtime) {
  // Stays empty when no rename script has run. Each later run overwrites it, so the last one
  // counts.
  std::string arguments;
  for (const auto& entry : runtime.Calls) {
    // rfind with position 0 looks at the start of the entry only, which makes it a prefix test.
    if (entry.rfind("ExecuteScript((function (urlNames, urlOrigin) {", 0) != 0) continue;
    const size_t close = entry.find("\n})");
    // Searching from the closing line skips the parentheses within the script, so the result
    // starts at the "(" that opens the arguments and runs to the end of the call.
    arguments = close == std::string::npos ? "" : entry.substr(entry.find('(', close));
  }
  return arguments;
}

TEST(Rename, TimerRestartsOnSuccessOnlyAndRunsTheScriptWithTheUrlNames) {
  Program program("http://127.0.0.1/trips/Autumn_Part2.json&n=Anna|Ben+Carter|Zo%C3%AB|%E2%82|\"</script>");
  program.Settle();
  program.runtime.FireNavigationCompleted(false);
  EXPECT_FALSE(program.form->Timer()->Enabled()) << "a failed navigation starts nothing";
  program.runtime.FireNavigationCompleted(true);
  EXPECT_TRUE(program.form->Timer()->Enabled());
  EXPECT_EQ(program.form->Timer()->Interval(), 1200u);
  program.runtime.FireNavigationCompleted(false);
  EXPECT_TRUE(program.form->Timer()->Enabled()) << "nor stops a running countdown";

  // Calls the handler directly instead of waiting 1200 ms. It must switch the timer off, so that
  // one finished navigation leads to one run.
  program.form->Timer()->OnTimer(program.form->Timer());
  EXPECT_FALSE(program.form->Timer()->Enabled());
  ASSERT_EQ(program.runtime.CountPrefix("ExecuteScript((function (urlNames, urlOrigin) {"), 1);
  // Names are split at "|" and decoded: "+" becomes a space and %C3%AB one letter, while %E2%82
  // stays as written because it is not complete UTF-8. The quote and the angle brackets are
  // escaped for use inside script text.
  EXPECT_EQ(RenameArguments(program.runtime),
            "([\"Anna\",\"Ben Carter\",\"Zo\xC3\xAB\",\"%E2%82\",\"\\\"\\u003c/script\\u003e\"],\"http://127.0.0.1\");)");
}

// The launch URL's names go to documents on the launch URL's origin only; every document still
// gets the script, and with it the origin the script checks again where it runs.
TEST(Rename, TheUrlNamesStayOnTheLaunchUrlsOrigin) {
  const std::string names = "[\"Anna\",\"Ben\"]";
  // Origins are compared as scheme, host and port. Letter case, user info, path and a default port
  // make no difference, so port 0443 equals plain https. A different port, scheme or host leaves
  // the name list empty, but the launch origin is still passed.
  struct Case {
    const char* launch;
    const char* shown;  // the document the host sees when the timer fires
    std::string arguments;
  } cases[] = {
      {"http://127.0.0.1:8000/trips/A_Part1.json&n=Anna|Ben", "http://127.0.0.1:8000/trips/other", "(" + names + ",\"http://127.0.0.1:8000\");)"},
      {"HTTP://Trips.Example:80/A&n=Anna|Ben", "http://trips.example/B", "(" + names + ",\"http://trips.example\");)"},
      {"https://trips.example:0443/A&n=Anna|Ben", "https://user@trips.example/B?x#y", "(" + names + ",\"https://trips.example\");)"},
      {"http://127.0.0.1:8000/A&n=Anna|Ben", "http://127.0.0.1:8001/A", "([],\"http://127.0.0.1:8000\");)"},
      {"http://127.0.0.1:8000/A&n=Anna|Ben", "https://127.0.0.1:8000/A", "([],\"http://127.0.0.1:8000\");)"},
      {"http://trips.example/A&n=Anna|Ben", "http://trips.example.evil.test/A", "([],\"http://trips.example\");)"},
      {"http://trips.example/A&n=Anna|Ben", "http://evil.test/trips.example/A", "([],\"http://trips.example\");)"},
      {"http://trips.example/A&n=Anna|Ben", "about:blank", "([],\"http://trips.example\");)"},
      // No origin a document could read back: nobody gets the names.
      {"data:text/html,<h4>&n=Anna|Ben", "data:text/html,<h4>&n=Anna|Ben", "([],\"\");)"},
  };
  for (const Case& c : cases) {
    Program program(c.launch);
    program.Settle();
    // Set on the view directly, without a navigation, so the document shown can differ from the
    // one launched.
    program.runtime.WebView()->Source = c.shown;
    program.runtime.FireNavigationCompleted(true);
    program.form->Timer()->OnTimer(program.form->Timer());
    EXPECT_EQ(RenameArguments(program.runtime), c.arguments) << c.launch << " showing " << c.shown;
  }
}

TEST(PageProtocol, RouteNamesAndTheirJsonForm) {
  using app::RouteNames;
  // No "&n=" and nothing behind it both mean no names, whereas a lone "|" separates two empty
  // ones.
  EXPECT_TRUE(RouteNames(U("http://x/a_Part1.json")).empty());
  EXPECT_TRUE(RouteNames(U("http://x/a.json&n=")).empty());
  EXPECT_EQ(RouteNames(U("http://x/a.json&n=|")), (std::vector<platform::String>{U(""), U("")}));
  // Only the first "&n=" starts the list; a later one is part of a name. In the next line %41
  // decodes to "A" and the malformed escapes stay as they are.
  EXPECT_EQ(RouteNames(U("http://x/&n=a&n=b")), std::vector<platform::String>{U("a&n=b")});
  EXPECT_EQ(RouteNames(U("http://x/&n=%41%zz%4")), std::vector<platform::String>{U("A%zz%4")});
  // U+2028 is written as an escape because older JavaScript engines treat it as a line end inside
  // a string literal.
  EXPECT_EQ(Utf8(app::JsonStringArray({U("a\\b"), U("\xE2\x80\xA8")})), "[\"a\\\\b\",\"\\u2028\"]");
}

}  // namespace
