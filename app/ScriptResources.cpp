/*
 * Loads embedded page scripts by name and joins them into the member or guest bundle; a missing
 * resource throws instead of yielding a partial bundle.
 */
#include "ScriptResources.h"

#include "platform/System.h"

namespace app {

EResourceNotFound::EResourceNotFound(const platform::String& name)
    : std::runtime_error("Resource " + platform::ToUtf8(name) + " not found") {}

platform::String LoadScriptResource(const platform::String& name) {
  const auto data = platform::FindDataResource(name);
  if (!data) throw EResourceNotFound(name);
  std::string_view bytes = *data;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return platform::FromUtf8(bytes);
}

platform::String MemberBundle() { return LoadScriptResource(UTF16("JIGIDIHELPER")); }

platform::String GuestBundle() {
  // The line break keeps a line comment ending one script from swallowing the next one's start.
  const platform::String joint = UTF16("\r\n");
  platform::String bundle = LoadScriptResource(UTF16("I18N"));
  bundle += joint;
  bundle += LoadScriptResource(UTF16("CORE"));
  bundle += joint;
  bundle += LoadScriptResource(UTF16("SOLVER"));
  return bundle;
}

}  // namespace app
