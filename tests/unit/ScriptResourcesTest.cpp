// The page scripts as built into the program: each resource is its file, decoded, and the
// bundles are joined exactly.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/ScriptResources.h"
#include "platform/System.h"

namespace {

platform::String File(const char* relative) {
  std::ifstream in(std::string(BRISVANE_SOURCE_DIR) + "/" + relative, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return platform::FromUtf8(bytes.str());
}

TEST(ScriptResources, EachResourceIsItsScriptFileDecoded) {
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
    const platform::String expected = File(c.file);
    if (expected.empty()) {
      // Not written yet: the program is built without it and says so by name.
      EXPECT_THROW(app::LoadScriptResource(platform::FromUtf8(c.name)), app::EResourceNotFound);
      continue;
    }
    const platform::String text = app::LoadScriptResource(platform::FromUtf8(c.name));
    EXPECT_EQ(text, expected);
    EXPECT_EQ(text.front(), UTF16('(')) << "one self-invoking function";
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
