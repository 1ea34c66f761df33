#!/usr/bin/env bash
# Two builds of one commit give the same zip: the i686 programs are built in two fresh trees whose
# paths differ (in length too), each tree is packed by scripts/release.sh, and the zips must match
# byte for byte, and no build path may be found inside the programs. On a difference it names the
# files that differ.
#
# Usage: reproducible_test.sh FIRST_TREE SECOND_TREE   (each made empty first; its zip goes in dist/)
# Trees as deep below the checkout as build/win32 reuse its compilations from the compiler cache.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
trees=()
for tree in "$1" "$2"; do
  rm -rf "$tree"
  mkdir -p "$tree"
  trees+=("$(cd "$tree" && pwd)")
done

for tree in "${trees[@]}"; do
  echo "== build and pack in $tree"
  "$root/scripts/release.sh" --arch win32 --tree "$tree" --out "$tree/dist" | grep '^release:'
done

first=$(ls "${trees[0]}"/dist/kvex-*-win32.zip)
second=$(ls "${trees[1]}"/dist/kvex-*-win32.zip)
status=0
for tree in "${trees[@]}"; do
  python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1], metadata_encoding="gbk").extractall(sys.argv[2])' \
    "$(ls "$tree"/dist/kvex-*-win32.zip)" "$tree/unpacked"
done
# The compiler cache hands both trees the same objects, so equal zips alone would not show a build
# path (a tree's folder, the checkout's) left in a program: the programs are searched for one.
leaks=$(strings -a "${trees[0]}"/unpacked/*/*.exe "${trees[1]}"/unpacked/*/*.exe |
  grep -e "$root" -e "build/" -e "$(basename "${trees[0]}")" -e "$(basename "${trees[1]}")" | sort -u || true)
if [ -n "$leaks" ]; then
  echo "FAIL: build paths inside the programs:" >&2
  printf '%s\n' "$leaks" | head -20 >&2
  status=1
fi
if cmp -s "$first" "$second"; then
  echo "ok: the two zips are identical ($(sha256sum "$first" | cut -d' ' -f1))"
else
  echo "FAIL: the zips of two builds differ" >&2
  diff -r "${trees[0]}/unpacked" "${trees[1]}/unpacked" >&2 || true
  status=1
fi
exit "$status"
