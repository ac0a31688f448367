// The page scripts as built into the program: each resource is its file, decoded, and the
// bundles are joined exactly.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/MainForm.h"
#include "app/ScriptResources.h"
#include "platform/System.h"

namespace {

const platform::String kDomainSlot = UTF16("@BRISVANE_PUZZLE_DOMAIN@");

platform::String File(const char* relative) {
  std::ifstream in(std::string(BRISVANE_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return platform::FromUtf8(bytes.str());
}

// The script file as the build carries it: the host's puzzle-site domain in each place that
// names the setting.
platform::String Built(const char* relative) {
  platform::String text = File(relative);
  const platform::String& domain = app::TMainForm::PuzzleSiteDomain();
  for (size_t at = text.find(kDomainSlot); at != platform::String::npos; at = text.find(kDomainSlot, at + domain.size())) {
    text.replace(at, kDomainSlot.size(), domain);
  }
  return text;
}

TEST(ScriptResources, EachResourceIsItsScriptFileDecodedWithTheBuildsSettings) {
  struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"I18N", "scripts/solver/i18n.js"},
      {"CORE", "scripts/solver/core.js"},
      {"SOLVER", "scripts/solver/solver.js"},
      {"JIGIDIHELPER", "scripts/helper/helper.js"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const platform::String expected = Built(c.file);
    if (expected.empty()) {
      // Not written yet: the program is built without it and says so by name.
      EXPECT_THROW(app::LoadScriptResource(platform::FromUtf8(c.name)), app::EResourceNotFound);
      continue;
    }
    const platform::String text = app::LoadScriptResource(platform::FromUtf8(c.name));
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.front(), UTF16('(')) << "one self-invoking function";
    EXPECT_EQ(text.find(kDomainSlot), platform::String::npos) << "a setting left unwritten";
  }
}

TEST(ScriptResources, TheHelperKnowsThePuzzleSiteByTheHostsOwnSetting) {
  const platform::String source = File("scripts/helper/helper.js");
  if (source.empty()) GTEST_SKIP() << "the helper is not written yet";
  const platform::String text = app::LoadScriptResource(UTF16("JIGIDIHELPER"));
  const platform::String& domain = app::TMainForm::PuzzleSiteDomain();
  // One domain, named once, in the one constant the host check reads; the source names only the
  // setting, so no other site can be built in beside it.
  EXPECT_NE(text.find(UTF16("const PUZZLE_DOMAIN = '") + domain + UTF16("';")), platform::String::npos);
  EXPECT_EQ(source.find(UTF16("const PUZZLE_DOMAIN = '") + kDomainSlot + UTF16("';")), source.find(UTF16("const PUZZLE_DOMAIN")));
  size_t slots = 0;
  for (size_t at = source.find(kDomainSlot); at != platform::String::npos; at = source.find(kDomainSlot, at + 1)) ++slots;
  EXPECT_EQ(slots, 1u);
  for (const platform::Char* other : {UTF16("jigidi.com"), UTF16("localhost"), UTF16("127.0.0.1")}) {
    if (domain == other) continue;
    EXPECT_EQ(text.find(other), platform::String::npos) << "a second domain in the built helper";
  }
}

TEST(ScriptResources, GuestBundleJoinsTheThreeWithCrLfAndNothingElse) {
  const platform::String i18n = File("scripts/solver/i18n.js");
  const platform::String core = File("scripts/solver/core.js");
  const platform::String solver = File("scripts/solver/solver.js");
  if (solver.empty()) GTEST_SKIP() << "the solver is not written yet";
  const platform::String bundle = app::GuestBundle();
  EXPECT_EQ(bundle, i18n + UTF16("\r\n") + core + UTF16("\r\n") + solver);
  EXPECT_EQ(bundle.size(), i18n.size() + core.size() + solver.size() + 4);
  EXPECT_NE(bundle.find(UTF16("\n\r\n")), platform::String::npos) << "each joint reads LF CR LF";
}

TEST(ScriptResources, MissingResourceIsNamedInTheError) {
  try {
    app::LoadScriptResource(UTF16("NOSUCHSCRIPT"));
    FAIL() << "no error";
  } catch (const app::EResourceNotFound& error) {
    EXPECT_NE(std::string(error.what()).find("NOSUCHSCRIPT"), std::string::npos);
  }
}

}  // namespace
