#!/usr/bin/env bash
# Runs a Windows program, or a test script that starts some, under Wine on a virtual display of its
# own, and always cleans up: the display server and the Wine server of the prefix are ended on
# every exit.
#
# Usage: run-e2e.sh win32|win64 OUT_DIR PROGRAM.exe|SCRIPT.sh [arguments...]
#   OUT_DIR       made empty first; screenshots and program folders of the run go here. The Wine
#                 prefix (shared by all runs of the tree, made once) sits beside it.
#   PROGRAM.exe   run with cmake/wine-run.sh; its exit code is the result.
#   SCRIPT.sh     run with bash and these variables set: DISPLAY, KV_ARCH, KV_OUT, KV_WINE_RUN
#                 (wine-run.sh with the architecture bound), KV_WINEPREFIX, KV_E2E_DIR; with
#                 KV_TRACE set, it runs traced (bash -x).
set -euo pipefail

arch=$1
out=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

mkdir -p "$out"
out=$(cd "$out" && pwd)
find "$out" -mindepth 1 -delete

export KV_WINEPREFIX=${KV_WINEPREFIX:-$(dirname "$out")/wineprefix-$arch}
export WINEPREFIX=$KV_WINEPREFIX
export WINEDEBUG=${WINEDEBUG:--all}
case "$arch" in
  win32) wineserver=/usr/lib/wine/wineserver32 ;;
  *) wineserver=/usr/lib/wine/wineserver64 ;;
esac
[ -x "$wineserver" ] || wineserver=wineserver

xvfb_pid=
cleanup() {
  local rc=$?
  "$wineserver" -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A free display number: Xvfb refuses one that is taken (lock file or socket), so on a race the next
# number is tried.
start_xvfb() {
  local n
  for n in $(seq 90 189); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >"$out/xvfb.log" 2>&1 &
    xvfb_pid=$!
    local tries
    for tries in $(seq 1 100); do
      if ! kill -0 "$xvfb_pid" 2>/dev/null; then break; fi
      if xdpyinfo -display ":$n" >/dev/null 2>&1; then
        export DISPLAY=":$n"
        return 0
      fi
      sleep 0.1
    done
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=
  done
  echo "run-e2e: no display could be started" >&2
  return 1
}
start_xvfb

wine_run=("$root/cmake/wine-run.sh" "$arch")

# Settings of the prefix for a display without a window manager:
# - the client's dialogs ask for 宋体 (SimSun); Wine has no such font here, so it is mapped to the
#   CJK font that is installed;
# - windows are not handed to a window manager (there is none): Wine draws their frames and places
#   them itself, so captions show and moves take effect at once.
{
  printf 'Windows Registry Editor Version 5.00\r\n\r\n'
  printf '[HKEY_CURRENT_USER\\Software\\Wine\\Fonts\\Replacements]\r\n'
  for face in SimSun 宋体 NSimSun 新宋体; do
    printf '"%s"="WenQuanYi Micro Hei"\r\n' "$face"
  done
  printf '\r\n[HKEY_CURRENT_USER\\Software\\Wine\\X11 Driver]\r\n"Managed"="N"\r\n'
} | iconv -f UTF-8 -t UTF-16 >"$out/prefix.reg"
(cd "$out" && "${wine_run[@]}" regedit /S prefix.reg)

export KV_ARCH=$arch KV_OUT=$out KV_E2E_DIR=$here
export KV_WINE_RUN="${wine_run[*]}"
program=$1
shift
case "$program" in
  *.exe) "${wine_run[@]}" "$program" "$@" ;;
  *) bash ${KV_TRACE:+-x} "$program" "$@" ;;
esac
