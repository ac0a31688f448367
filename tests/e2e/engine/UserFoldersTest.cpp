// The engine's per-user folders and download names, without a display.
#include "UserFolders.h"
#include "text/XdgFolders.h"

#include <gtest/gtest.h>

#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <string>

namespace {

std::string TempFolder() {
  char* path = g_dir_make_tmp("user-folders-XXXXXX", nullptr);
  std::string out = path ? path : "/tmp";
  g_free(path);
  return out;
}

// Both slash kinds separate folders and only the last part is kept. Dots and spaces at the ends
// go, control characters become underscores, and a name with nothing left becomes "download". The
// limit is 240 bytes: 239 letters plus a two-byte character would make 241, so the whole character
// is dropped.
TEST(SafeFileName, KeepsTheNameAndNothingThatCouldLeaveTheFolder) {
  struct {
    std::string suggested;
    std::string expected;
  } cases[] = {
      {"victim.txt", "victim.txt"},
      {"../../victim.txt", "victim.txt"},
      {"/etc/passwd", "passwd"},
      {"dir\\sub\\victim.txt", "victim.txt"},
      {".bashrc", "bashrc"},
      {"..", "download"},
      {"", "download"},
      {"dir/", "download"},
      {" report. ", "report"},
      {"a\nb\tc.txt", "a_b_c.txt"},
      {std::string(300, 'x') + ".txt", std::string(240, 'x')},
      {std::string(239, 'x') + "\xC3\xA9", std::string(239, 'x')},  // never half a character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.suggested);
    EXPECT_EQ(engine::SafeFileName(c.suggested), c.expected);
  }
}

// The number goes before the last extension and counts up until a name is free: with "v.txt" and
// "v (1).txt" present the result is "v (2).txt". The call also creates the file, so the name is
// taken when it returns.
TEST(ReserveNewFile, NeverTakesANameThatIsThere) {
  const std::string folder = TempFolder();
  auto put = [&](const std::string& name) { ASSERT_TRUE(g_file_set_contents((folder + "/" + name).c_str(), "x", -1, nullptr)); };
  put("v.txt");
  put("v (1).txt");
  put("README");
  put("a.tar.gz");
  // An existence test that follows links would report this name as free, yet creating it would
  // write to the link's target. The name must count as taken.
  ASSERT_EQ(symlink((folder + "/nowhere").c_str(), (folder + "/link.txt").c_str()), 0);  // dangling
  struct {
    const char* name;
    const char* expected;
  } cases[] = {
      {"new.txt", "new.txt"},
      {"v.txt", "v (2).txt"},
      {"README", "README (1)"},
      {"a.tar.gz", "a.tar (1).gz"},
      {"link.txt", "link (1).txt"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = engine::ReserveNewFile(folder, c.name);
    EXPECT_EQ(path, folder + "/" + c.expected);
    // The files put there beforehand hold "x", so empty content shows that none of them was handed
    // back.
    gchar* content = nullptr;
    ASSERT_TRUE(g_file_get_contents(path.c_str(), &content, nullptr, nullptr));
    EXPECT_STREQ(content, "");  // a new, empty file
    g_free(content);
  }
  EXPECT_FALSE(g_file_test((folder + "/nowhere").c_str(), G_FILE_TEST_EXISTS)) << "the link was followed";
  // A folder that does not exist yields an empty path.
  EXPECT_EQ(engine::ReserveNewFile(folder + "/missing", "x.txt"), "");
}

// Falls back to Downloads under the home folder when the entry is absent, relative, or names the
// home folder itself.
TEST(DownloadFolder, ComesFromUserDirsOrIsDownloadsInTheHomeFolder) {
  const std::string config = TempFolder();
  const std::string home = g_get_home_dir();
  struct {
    const char* configHome;  // where user-dirs.dirs is looked for
    const char* line;        // its content; null: no file
    std::string expected;
  } cases[] = {
      {config.c_str(), "XDG_DOWNLOAD_DIR=\"$HOME/Fetched\"\n", home + "/Fetched"},
      {config.c_str(), "# a comment\nXDG_DOWNLOAD_DIR=\"/srv/in coming\"\n", "/srv/in coming"},
      {config.c_str(), "XDG_DOWNLOAD_DIR=\"$HOME/\"\n", home + "/Downloads"},  // switched off
      {config.c_str(), "XDG_DOWNLOAD_DIR=\"relative/dl\"\n", home + "/Downloads"},
      {config.c_str(), "XDG_MUSIC_DIR=\"$HOME/Music\"\n", home + "/Downloads"},
      {config.c_str(), nullptr, home + "/Downloads"},
      // A relative config folder is ignored: its file is not read.
      {"relative-config", "XDG_DOWNLOAD_DIR=\"/srv/never\"\n", home + "/Downloads"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.configHome) + ": " + (c.line ? c.line : "(no file)"));
    // Set before each call, so the cases also need the function to read the environment afresh
    // rather than keep its first answer.
    g_setenv("XDG_CONFIG_HOME", c.configHome, TRUE);
    const std::string file = std::string(c.configHome) + "/user-dirs.dirs";
    g_mkdir_with_parents(c.configHome, 0700);
    if (c.line) {
      ASSERT_TRUE(g_file_set_contents(file.c_str(), c.line, -1, nullptr));
    } else {
      // The rows share one folder, so the file left by the row before must go for the "no file"
      // case to be real.
      g_unlink(file.c_str());
    }
    EXPECT_EQ(engine::DownloadFolder(), c.expected);
    // This row's file was really written, under the current directory, so the expected fallback
    // proves it was ignored. It is removed here because it lies outside the temporary folder.
    if (std::string(c.configHome) == "relative-config") {
      g_unlink(file.c_str());
      g_rmdir(c.configHome);
    }
  }
  // The environment belongs to the whole process, so the setting would otherwise reach tests that
  // run later.
  g_unsetenv("XDG_CONFIG_HOME");
}

TEST(XdgDataHome, IgnoresARelativeXdgDataHome) {
  const std::string home = g_get_home_dir();
  g_setenv("XDG_DATA_HOME", "/srv/data", TRUE);
  EXPECT_EQ(text::XdgDataHome(), "/srv/data");
  // A relative value must give the same answer as an unset variable, which the last expectation
  // checks.
  g_setenv("XDG_DATA_HOME", "relative-data", TRUE);
  EXPECT_EQ(text::XdgDataHome(), home + "/.local/share");
  g_unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(text::XdgDataHome(), home + "/.local/share");
}

}  // namespace
