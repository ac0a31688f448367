#pragma once
// The page scripts embedded in the program, and the two bundles made from them.

#include <stdexcept>

#include "platform/Text.h"

namespace app {

// Raised when the program was built without one of its page scripts.
class EResourceNotFound : public std::runtime_error {
 public:
  explicit EResourceNotFound(const platform::String& name);
};

// The named resource decoded from UTF-8 (a leading byte-order mark skipped), read afresh at
// every call.
platform::String LoadScriptResource(const platform::String& name);

// "JIGIDIHELPER" alone.
platform::String MemberBundle();
// "I18N", CR LF, "CORE", CR LF, "SOLVER".
platform::String GuestBundle();

}  // namespace app
