# Checks that no window procedure, dialog procedure, enumeration or hook callback, timer procedure or
# thread start routine reaches Win32 through a cast. Run as
#   cmake -DKV_SOURCE_DIR=<project folder> -P cmake/CheckCallbacks.cmake
# and registered as the test "callbacks" of every tree. A cast hides a wrong calling convention or
# signature: the x86_64 build (one calling convention) runs it fine, and the shipped i686 build
# (__stdcall against __cdecl) corrupts its stack at the first call. Without the cast the compiler
# refuses the wrong function, on both builds. Exits with an error naming each cast.

cmake_policy(SET CMP0007 NEW)
if(NOT KV_SOURCE_DIR)
  message(FATAL_ERROR "CheckCallbacks: set KV_SOURCE_DIR")
endif()

# The callback types of the Win32 calls the programs make, and the thread routine of _beginthreadex.
set(types "WNDPROC|DLGPROC|WNDENUMPROC|ENUMRESNAMEPROCA|TIMERPROC|HOOKPROC|LPTHREAD_START_ROUTINE|PTHREAD_START_ROUTINE|_beginthreadex_proc_type|SENDASYNCPROC|PROPENUMPROCA|FONTENUMPROCA|MONITORENUMPROC")
# (TYPE) x, (TYPE)&x and static_cast/reinterpret_cast/... <TYPE>(x). Function pointer types of
# their own (what GetProcAddress answers is cast to one) are not callbacks handed to Win32.
set(casts
  "\\([ \t]*(${types})[ \t]*\\)"
  "_cast[ \t]*<[ \t]*(${types})[ \t]*>")

file(GLOB_RECURSE files RELATIVE ${KV_SOURCE_DIR}
  ${KV_SOURCE_DIR}/src/*.h ${KV_SOURCE_DIR}/src/*.cpp
  ${KV_SOURCE_DIR}/updater/*.h ${KV_SOURCE_DIR}/updater/*.cpp
  ${KV_SOURCE_DIR}/tests/*.h ${KV_SOURCE_DIR}/tests/*.cpp
  ${KV_SOURCE_DIR}/bench/*.h ${KV_SOURCE_DIR}/bench/*.cpp)
list(SORT files)
set(errors)
foreach(f ${files})
  file(STRINGS ${KV_SOURCE_DIR}/${f} lines)
  set(n 0)
  foreach(line IN LISTS lines)
    math(EXPR n "${n} + 1")
    foreach(re ${casts})
      if(line MATCHES "${re}")
        string(STRIP "${line}" shown)
        string(REPLACE ";" "," shown "${shown}")
        list(APPEND errors "${f}:${n}: ${shown}")
        break()
      endif()
    endforeach()
  endforeach()
endforeach()

list(LENGTH files count)
if(errors)
  list(LENGTH errors bad)
  string(REPLACE ";" "\n  " text "${errors}")
  message(FATAL_ERROR "${bad} callback(s) reach Win32 through a cast; give the function its CALLBACK/WINAPI signature instead:\n  ${text}")
endif()
message(STATUS "callbacks: no callback of ${count} files reaches Win32 through a cast")
