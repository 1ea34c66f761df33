# The runner of Windows programs on a virtual display (Xvfb, a Wine prefix of its own, cleaned up
# at the end), for the end-to-end tests and the unit tests of Win32 views. Set only where the
# programs can run here: a cross tree with Wine as emulator and Xvfb installed.
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$")
  set(KV_WINE_ARCH win32)
else()
  set(KV_WINE_ARCH win64)
endif()
unset(KV_E2E_RUNNER)
find_program(KV_XVFB_PROGRAM Xvfb)
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR AND KV_XVFB_PROGRAM)
  set(KV_E2E_RUNNER ${CMAKE_CURRENT_LIST_DIR}/run-e2e.sh)
endif()
