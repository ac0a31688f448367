#define G_LOG_DOMAIN "brisvane-engine"
#include "Texts.h"

#include <dlfcn.h>

#include <memory>
#include <string>

#include "EngineCommon.h"

// Set by packaging/, which decides where the library and the translations are installed.
#ifndef BRISVANE_LOCALE_FROM_LIBRARY
#error "BRISVANE_LOCALE_FROM_LIBRARY: the installed translations' folder relative to the installed library"
#endif

namespace engine {

namespace {

// Where the translations are: "locale" beside the library in the build tree; installed,
// BRISVANE_LOCALE_FROM_LIBRARY away from the library's folder.
std::string LocaleFolder() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void*>(&BindTexts), &info) || !info.dli_fname) return {};
  std::unique_ptr<char, TGFree> library(g_canonicalize_filename(info.dli_fname, nullptr));
  std::unique_ptr<char, TGFree> folder(g_path_get_dirname(library.get()));
  std::unique_ptr<char, TGFree> built(g_build_filename(folder.get(), "locale", nullptr));
  if (g_file_test(built.get(), G_FILE_TEST_IS_DIR)) return built.get();
  std::unique_ptr<char, TGFree> installed(g_canonicalize_filename(BRISVANE_LOCALE_FROM_LIBRARY, folder.get()));
  return installed.get();
}

}  // namespace

void BindTexts() {
  static const bool bound = [] {
    const std::string folder = LocaleFolder();
    if (!folder.empty()) bindtextdomain(GETTEXT_PACKAGE, folder.c_str());
    // GTK takes UTF-8 whatever the locale's character set.
    bind_textdomain_codeset(GETTEXT_PACKAGE, "UTF-8");
    return true;
  }();
  (void)bound;
}

}  // namespace engine
