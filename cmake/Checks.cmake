# brisvane_require_files(what file...): stops the configuration when a file the build or a test
# names is missing, so that a suite, tool or page script that has gone is an error, not a test or
# resource that quietly stops existing.
function(brisvane_require_files what)
  foreach(file IN LISTS ARGN)
    if(NOT EXISTS ${file})
      message(FATAL_ERROR "${what} is missing: ${file}")
    endif()
  endforeach()
endfunction()

# brisvane_require_glob(out what pattern): the files matching `pattern` (re-globbed at each build),
# which must be at least one.
function(brisvane_require_glob out what pattern)
  file(GLOB found CONFIGURE_DEPENDS ${pattern})
  if(NOT found)
    message(FATAL_ERROR "${what} are missing: nothing matches ${pattern}")
  endif()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The test programs of every directory labelled `unit` (a directory's labels hold for its
# subdirectories too), gathered below `dir`.
function(brisvane_unit_programs dir inherited out)
  get_property(labels DIRECTORY ${dir} PROPERTY LABELS)
  list(APPEND labels ${inherited})
  set(found)
  if("unit" IN_LIST labels)
    get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        list(APPEND found ${target})
      endif()
    endforeach()
  endif()
  get_property(subdirectories DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    brisvane_unit_programs(${subdirectory} "${labels}" below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# unit_suites: builds what `ctest -L unit` runs and nothing more (the sanitizer build in CI).
function(brisvane_unit_suites_target)
  brisvane_unit_programs(${PROJECT_SOURCE_DIR} "" programs)
  add_custom_target(unit_suites)
  if(programs)
    add_dependencies(unit_suites ${programs})
  endif()
endfunction()
