#pragma once
// The engine's own texts (the permission prompt, the page shown when a page's process ends) in
// the user's language: glib's _() and N_() over gettext, in the text domain GETTEXT_PACKAGE,
// which follows the locale as GTK does (LANGUAGE, then LC_ALL, LC_MESSAGES and LANG).
#include <glib/gi18n-lib.h>

namespace engine {

// Binds the text domain, once, to the translations beside this library: the build's locale
// folder beside it, or the installed share/locale. Later calls do nothing.
void BindTexts();

}  // namespace engine
