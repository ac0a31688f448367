# Writes OUTPUT: a header holding the host's fixed page scripts as UTF-8 text. SCRIPTS is
# Name=path|Name=path...
string(REPLACE "|" ";" scripts "${SCRIPTS}")
set(body "")
foreach(entry IN LISTS scripts)
  string(REGEX MATCH "^[^=]*" name "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" file "${entry}")
  file(READ "${file}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n    " bytes "${bytes}")
  string(APPEND body "inline constexpr char k${name}[] = {\n    ${bytes}0};\n\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated at build time from the scripts in app/; do not edit.
#pragma once

namespace app::scripts {

${body}}  // namespace app::scripts
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
