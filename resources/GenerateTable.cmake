# Writes OUTPUT: a C++ table of the page scripts that registers itself with the platform layer.
# ENTRIES is NAME=path|NAME=path...; every file must exist.
string(REPLACE "|" ";" entries "${ENTRIES}")
set(arrays "")
set(rows "")
set(index 0)
foreach(entry IN LISTS entries)
  string(REGEX MATCH "^[^=]*" name "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" file "${entry}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "the page script ${name} is missing: ${file}")
  endif()
  file(READ "${file}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(REGEX REPLACE "((0x..,){24})" "\\1\n  " bytes "${bytes}")
  string(APPEND arrays "const unsigned char kData${index}[] = {\n  ${bytes}0};\n\n")
  string(APPEND rows "    {\"${name}\", kData${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
if(index EQUAL 0)
  set(arrays "")
  set(rows "    {\"\", nullptr, 0},\n")
endif()
file(WRITE "${OUTPUT}.tmp" "// Generated at build time from the page scripts; do not edit.
#include \"platform/System.h\"

namespace {

${arrays}const platform::TDataResource kTable[] = {
${rows}};

const bool kRegistered = (platform::RegisterDataResources(kTable, ${index}), true);

}  // namespace
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
