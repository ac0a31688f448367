# Windows: the program and the loader it finds beside itself, in one folder with the licence,
# packed by CPack as an NSIS installer (a licence page, Program Files\Brisvane, a Start-menu
# shortcut, an uninstall entry) and as a portable zip of the same files: `cpack --preset windows`.
install(TARGETS brisvane RUNTIME DESTINATION .)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)

set(BRISVANE_WEBVIEW2_LOADER "" CACHE FILEPATH
    "Microsoft's WebView2Loader.dll (x64) to ship instead of ours; empty ships ours")
if(BRISVANE_WEBVIEW2_LOADER)
  if(NOT EXISTS "${BRISVANE_WEBVIEW2_LOADER}")
    message(FATAL_ERROR "BRISVANE_WEBVIEW2_LOADER: no file ${BRISVANE_WEBVIEW2_LOADER}")
  endif()
  install(FILES "${BRISVANE_WEBVIEW2_LOADER}" DESTINATION . RENAME WebView2Loader.dll)
else()
  # The library alone: its import library is for nobody, since the program loads it by name.
  install(TARGETS webview2_loader RUNTIME DESTINATION . ARCHIVE DESTINATION lib EXCLUDE_FROM_ALL)
endif()

# Shipped without the debugging information the build keeps (where the toolchain has a strip).
# strip stamps a PE file with the time of day unless given one; a fixed stamp makes every
# package's copy the same bytes. Microsoft's loader is signed, and shipped as it comes.
set(shipped brisvane.exe)
if(NOT BRISVANE_WEBVIEW2_LOADER)
  list(APPEND shipped WebView2Loader.dll)
endif()
if(CMAKE_STRIP)
  foreach(file IN LISTS shipped)
    install(CODE "execute_process(COMMAND \${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=0 \"${CMAKE_STRIP}\"
                                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${file}\" RESULT_VARIABLE failed)
                  if(failed)
                    message(FATAL_ERROR \"strip failed on ${file}\")
                  endif()")
  endforeach()
endif()

set(version ${PROJECT_VERSION})
# Values reach the NSIS script as written here, quotes and backslashes included.
set(CPACK_VERBATIM_VARIABLES ON)
set(CPACK_GENERATOR NSIS ZIP)
set(CPACK_PACKAGE_NAME Brisvane)
set(CPACK_PACKAGE_VENDOR Quorvex)
set(CPACK_PACKAGE_VERSION ${version})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Shows one web page, with page scripts for puzzles and route pages")
set(CPACK_PACKAGE_FILE_NAME brisvane-${version}-win64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY Brisvane)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Brisvane)

set(CPACK_NSIS_PACKAGE_NAME Brisvane)
set(CPACK_NSIS_DISPLAY_NAME Brisvane)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
if(BRISVANE_WINDOWS_ICON)
  set(CPACK_NSIS_MUI_ICON ${BRISVANE_WINDOWS_ICON})
  set(CPACK_NSIS_MUI_UNIICON ${BRISVANE_WINDOWS_ICON})
endif()
set(CPACK_NSIS_INSTALLED_ICON_NAME brisvane.exe)
set(CPACK_NSIS_MENU_LINKS brisvane.exe Brisvane)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# A 64-bit installer for a 64-bit program: it writes the uninstall entry in the 64-bit view.
set(CPACK_NSIS_DEFINES "Target amd64-unicode
!include \"${CMAKE_CURRENT_SOURCE_DIR}/windows/runtime-check.nsh\"")
# The uninstall entry's size (the compiler's count for the one section, in KiB), and a word
# when the runtime is missing. The uninstaller removes the entry's key whole.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  SectionGetSize 0 $0
  WriteRegDWORD SHCTX \"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Brisvane\" \"EstimatedSize\" $0
  Call BrisvaneWarnWithoutRuntime")
include(CPack)
