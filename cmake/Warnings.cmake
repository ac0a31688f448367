# brisvane_warnings(target): the project's warning set, fatal when BRISVANE_WERROR is on (CI).
function(brisvane_warnings target)
  if(MSVC)
    target_compile_options(${target} PRIVATE /W4 $<$<BOOL:${BRISVANE_WERROR}>:/WX>)
  else()
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow
      -Wnon-virtual-dtor -Wcast-align -Woverloaded-virtual
      $<$<BOOL:${BRISVANE_WERROR}>:-Werror>)
  endif()
endfunction()
