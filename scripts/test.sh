#!/usr/bin/env bash
# Builds both trees and runs every test: native unit and integration tests, and the Windows build
# of the unit tests under Wine. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/wine-env.sh

bash scripts/install-deps.sh

jobs=$(nproc)
configure_tree() {  # name, extra cmake arguments...
  local dir=build/$1
  shift
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
}
build_tree() {  # name, extra cmake arguments...
  configure_tree "$@"
  cmake --build "build/$1" -j"$jobs"
}
if command -v ccache >/dev/null; then ccache --zero-stats >/dev/null; fi

echo "== native build"
build_tree native
if [ "$(kv_wine_arch)" == win32 ]; then
  echo "== Windows build (i686: the shipped programs and their tests)"
  build_tree win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
else
  # Its tests cannot run here and the x86_64 tree below compiles the same test sources, so the
  # i686 tree builds what ships: the programs, free of warnings.
  echo "== Windows build (i686: the shipped programs)"
  configure_tree win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake
  cmake --build build/win32 -j"$jobs" --target kvex upd
fi

status=0
echo "== native tests"
(cd build/native && ctest --output-on-failure -j"$jobs") || status=1

# The Windows tests run as the 32-bit build where this kernel can start 32-bit programs; where it
# cannot, the same sources are built for 64-bit Windows and run under wine64, so the Win32 half of
# the code is still exercised.
if [ "$(kv_wine_arch)" == win32 ]; then
  echo "== Windows tests under Wine (i686)"
  (cd build/win32 && ctest --output-on-failure) || status=1
else
  echo "== this machine cannot run 32-bit programs: Windows tests run as the x86_64 build under wine64"
  build_tree win64 -DCMAKE_TOOLCHAIN_FILE="$(kv_wine_toolchain win64)"
  (cd build/win64 && ctest --output-on-failure) || status=1
fi

# Every decoder of outside bytes gets a short libFuzzer run (clang, with AddressSanitizer and an
# allocation cap, so a length read from the input that drives a big allocation is a finding).
echo "== fuzz smoke: each target for ${KV_FUZZ_SECONDS:-15} s"
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKV_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
targets=$(cd fuzz && ls ./*.cpp | sed 's#^\./##; s#\.cpp$##')
# shellcheck disable=SC2086
cmake --build build/fuzz -j"$jobs" --target $targets
for t in $targets; do
  mkdir -p "build/fuzz/corpus/$t"
  if (cd build/fuzz && "./fuzz/$t" -max_total_time="${KV_FUZZ_SECONDS:-15}" -rss_limit_mb=1024 \
        -malloc_limit_mb=256 -print_final_stats=1 "corpus/$t" >"fuzz-$t.log" 2>&1); then
    echo "fuzz $t: no finding ($(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "build/fuzz/fuzz-$t.log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz $t: FINDING, see build/fuzz/fuzz-$t.log"
    tail -40 "build/fuzz/fuzz-$t.log"
    status=1
  fi
done

if command -v ccache >/dev/null; then
  echo "== compiler cache: $(ccache --print-stats 2>/dev/null | awk -F'\t' '$1=="direct_cache_hit"||$1=="preprocessed_cache_hit"{h+=$2} $1=="cache_miss"{m=$2} END{printf "%d hits, %d misses", h, m}')"
fi
exit $status
