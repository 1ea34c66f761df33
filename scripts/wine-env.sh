# What the scripts that run the Windows programs under Wine share (sourced, not run): which build
# of them this machine can run, a virtual display, and the settings of a Wine prefix.
# shellcheck shell=bash

# win32 where this kernel can start 32-bit programs (the shipped i686 build under wine); win64
# where it cannot (some virtual machines leave out the 32-bit personality): the same sources
# built for 64-bit Windows under wine64.
kv_wine_arch() {
  if /usr/lib/wine/wine --version >/dev/null 2>&1; then echo win32; else echo win64; fi
}

# The cross toolchain file of an architecture.
kv_wine_toolchain() {  # win32|win64
  case "$1" in
    win32) echo cmake/mingw-i686.cmake ;;
    *) echo cmake/mingw-x86_64.cmake ;;
  esac
}

# The Wine server of an architecture (it ends every program of a prefix with -k).
kv_wineserver() {  # win32|win64
  local server
  case "$1" in
    win32) server=/usr/lib/wine/wineserver32 ;;
    *) server=/usr/lib/wine/wineserver64 ;;
  esac
  [ -x "$server" ] || server=wineserver
  echo "$server"
}

# Starts Xvfb on a free display number; sets DISPLAY and KV_XVFB_PID, or returns 1. Xvfb refuses
# a number that is taken (lock file or socket), so on a race the next number is tried. Options
# given after the log file go to Xvfb in place of the screen of 1280x1024 pixels that the end-to-end
# tests' pixel positions assume.
KV_XVFB_PID=
kv_start_xvfb() {  # LOG_FILE [Xvfb options...]
  local n log=$1 options=(-screen 0 1280x1024x24)
  shift
  [ "$#" -eq 0 ] || options=("$@")
  for n in $(seq 90 189); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" "${options[@]}" -nolisten tcp >"$log" 2>&1 &
    KV_XVFB_PID=$!
    for _ in $(seq 1 100); do
      if ! kill -0 "$KV_XVFB_PID" 2>/dev/null; then break; fi
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    kill "$KV_XVFB_PID" 2>/dev/null || true
    wait "$KV_XVFB_PID" 2>/dev/null || true
    KV_XVFB_PID=
  done
  echo "no virtual display could be started" >&2
  return 1
}

# Stops the Xvfb that kv_start_xvfb started, if any.
kv_stop_xvfb() {
  if [ -n "$KV_XVFB_PID" ]; then
    kill "$KV_XVFB_PID" 2>/dev/null || true
    wait "$KV_XVFB_PID" 2>/dev/null || true
    KV_XVFB_PID=
  fi
}

# Registry settings of a prefix, as a file for regedit (UTF-16):
# - the client's dialogs ask for 宋体 (SimSun); Wine has no such font here, so it is mapped to the
#   CJK font that is installed;
# - managed Y hands the windows to the desktop's window manager; N (a display without one) has
#   Wine draw their frames and place them itself, so captions show and moves take effect at once.
kv_prefix_registry() {  # FILE Y|N
  local face
  {
    printf 'Windows Registry Editor Version 5.00\r\n\r\n'
    printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
    for face in SimSun 宋体 NSimSun 新宋体; do
      printf '"%s"="WenQuanYi Micro Hei"\r\n' "$face"
    done
    printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="%s"\r\n' "$2"
  } | iconv -f UTF-8 -t UTF-16 >"$1"
}
