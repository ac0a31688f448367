# Writes OUTPUT: the page script INPUT as the program carries it, with the build's settings
# written in where the script names them: "@BRISVANE_PUZZLE_DOMAIN@" becomes PUZZLE_DOMAIN.
# Every build of the scripts (the generated table, the Windows resource script) and the page
# tests that load a script run this one step, so they cannot differ in how it is done.
#   cmake -DINPUT=helper.js -DOUTPUT=out.js -DPUZZLE_DOMAIN=localhost -P ScriptText.cmake
if(NOT DEFINED INPUT OR NOT DEFINED OUTPUT OR NOT DEFINED PUZZLE_DOMAIN)
  message(FATAL_ERROR "ScriptText.cmake needs INPUT, OUTPUT and PUZZLE_DOMAIN")
endif()
# A lower-case host name: nothing that could end the script's string literal or change its code.
if(NOT PUZZLE_DOMAIN MATCHES "^[a-z0-9]([a-z0-9.-]*[a-z0-9])?$")
  message(FATAL_ERROR "PUZZLE_DOMAIN \"${PUZZLE_DOMAIN}\" is not a lower-case host name")
endif()
# The bytes are handled as hex pairs: reading a file as text would drop its carriage returns.
# Each pair is followed by a comma, so a match can only start on a byte.
file(READ "${INPUT}" hex HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\1," bytes "${hex}")
if(bytes MATCHES "(^|,)00,")
  message(FATAL_ERROR "${INPUT} holds a NUL byte")
endif()
foreach(setting IN ITEMS "@BRISVANE_PUZZLE_DOMAIN@=${PUZZLE_DOMAIN}")
  string(REGEX MATCH "^[^=]*" slot "${setting}")
  string(REGEX REPLACE "^[^=]*=" "" value "${setting}")
  string(HEX "${slot}" slot)
  string(HEX "${value}" value)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\1," slot "${slot}")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\1," value "${value}")
  string(REPLACE "${slot}" "${value}" bytes "${bytes}")
endforeach()
# Back to bytes: one variable per byte value, and the pairs turned into references to them,
# expanded by evaluation (an expansion's result is never read as code again), a slice at a time
# as the evaluator bounds the length of what it expands.
foreach(code RANGE 1 255)
  string(ASCII ${code} char)
  string(HEX "${char}" pair)
  set(byte_${pair} "${char}")
endforeach()
set(text "")
string(LENGTH "${bytes}" length)
set(slice 6000) # 2000 bytes
set(at 0)
while(at LESS length)
  string(SUBSTRING "${bytes}" ${at} ${slice} part)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])," "\${byte_\\1}" references "${part}")
  cmake_language(EVAL CODE "string(APPEND text \"${references}\")")
  math(EXPR at "${at} + ${slice}")
endwhile()
file(WRITE "${OUTPUT}.tmp" "${text}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
