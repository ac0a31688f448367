# The hardening a distribution expects of a packaged program, on every Linux build but the
# sanitizer and fuzz ones, which bring their own run-time checks: fortified libc calls where
# the compiler optimises (glibc warns about them otherwise), a stack protector, and relocations
# made read-only once the program is loaded.
if(NOT WIN32 AND NOT BRISVANE_SANITIZE AND NOT BRISVANE_FUZZ)
  add_compile_options(-fstack-protector-strong
                      $<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-D_FORTIFY_SOURCE=2>)
  add_link_options(-Wl,-z,relro,-z,now)
endif()
