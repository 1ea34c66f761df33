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
source "$root/scripts/wine-env.sh"
wineserver=$(kv_wineserver "$arch")

cleanup() {
  local rc=$?
  "$wineserver" -k >/dev/null 2>&1 || true
  kv_stop_xvfb
  exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

kv_start_xvfb "$out/xvfb.log" || exit 1

wine_run=("$root/cmake/wine-run.sh" "$arch")

# A display without a window manager: Wine places the windows and draws their frames itself.
kv_prefix_registry "$out/prefix.reg" N
(cd "$out" && "${wine_run[@]}" regedit /S prefix.reg)

export KV_ARCH=$arch KV_OUT=$out KV_E2E_DIR=$here
export KV_WINE_RUN="${wine_run[*]}"
program=$1
shift
case "$program" in
  *.exe) "${wine_run[@]}" "$program" "$@" ;;
  *) bash ${KV_TRACE:+-x} "$program" "$@" ;;
esac
