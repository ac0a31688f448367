# Writes OUTPUT: the program's resource script. ENTRIES is NAME=path|NAME=path... as for the
# Linux table: each script becomes an RT_RCDATA resource of that name, its bytes as they are in
# the file; every file must exist. MANIFEST is the application manifest; ICON the program's icon
# (none when empty), put as resource 1, the file's only icon, which the shell shows for it and its
# window takes; VERSION the program's version (major.minor.patch).
string(REPLACE "|" ";" entries "${ENTRIES}")
string(REPLACE "." ";" parts "${VERSION}")
list(APPEND parts 0 0 0 0)
list(GET parts 0 major)
list(GET parts 1 minor)
list(GET parts 2 patch)
set(numeric "${major},${minor},${patch},0")
set(dotted "${major}.${minor}.${patch}.0")

# The resource compiler reads names in double quotes with C escapes: forward slashes need none.
function(rc_path out path)
  file(TO_CMAKE_PATH "${path}" path)
  string(REPLACE "\"" "\"\"" path "${path}")
  set(${out} "\"${path}\"" PARENT_SCOPE)
endfunction()

set(data "")
foreach(entry IN LISTS entries)
  string(REGEX MATCH "^[^=]*" name "${entry}")
  string(REGEX REPLACE "^[^=]*=" "" file "${entry}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "the page script ${name} is missing: ${file}")
  endif()
  rc_path(quoted "${file}")
  string(APPEND data "${name} RCDATA ${quoted}\n")
endforeach()
rc_path(manifest "${MANIFEST}")
set(icon_line "")
if(ICON)
  rc_path(icon "${ICON}")
  set(icon_line "1 ICON ${icon}\n")
endif()

file(WRITE "${OUTPUT}.tmp" "// Generated at build time from the page scripts; do not edit.
#include <winver.h>

// Slovak (Slovakia), 1051: the language the page scripts have always been stored under. A lookup
// by type and name finds them whatever the language.
LANGUAGE 0x1B, 0x01
${data}
LANGUAGE 0x09, 0x01
1 24 ${manifest}
${icon_line}
1 VERSIONINFO
FILEVERSION ${numeric}
PRODUCTVERSION ${numeric}
FILEFLAGSMASK 0x3fL
FILEFLAGS 0x0L
FILEOS VOS_NT_WINDOWS32
FILETYPE VFT_APP
FILESUBTYPE VFT2_UNKNOWN
BEGIN
  BLOCK \"StringFileInfo\"
  BEGIN
    BLOCK \"040904B0\"
    BEGIN
      VALUE \"CompanyName\", \"Quorvex\"
      VALUE \"FileDescription\", \"Brisvane\"
      VALUE \"FileVersion\", \"${dotted}\"
      VALUE \"InternalName\", \"brisvane\"
      VALUE \"OriginalFilename\", \"brisvane.exe\"
      VALUE \"ProductName\", \"Brisvane\"
      VALUE \"ProductVersion\", \"${dotted}\"
    END
  END
  BLOCK \"VarFileInfo\"
  BEGIN
    VALUE \"Translation\", 0x409, 1200
  END
END
")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
