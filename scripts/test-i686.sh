#!/usr/bin/env bash
# Runs the shipped 32-bit build where it can actually run: in a full-system i386 guest (qemu, TCG,
# no network device) made only from Debian's packages. The guest gets this checkout through a
# shared folder at the same path, so the i686 tree's own test entries run there unchanged: every
# unit program of build/win32 under 32-bit Wine, then one end-to-end run of the real kvex.exe
# against an i386 kvex-station inside the guest (log in, quote list live, F1 typed into
# kvbroker.exe, the trade booked). Screenshots land in build/win32/e2e-out/.
#
# The guest (root disk, kernel, initramfs and a Wine prefix that the guest itself made on its first
# start) is kept in build/i686-guest/ and made again when anything in scripts/guest-i686/ changes.
# Every run boots it with -snapshot, so the kept disk never changes.
#
# Settings (environment): KV_GUEST_CPU (max,-smap,-smep,-pku), KV_GUEST_SMP (2), KV_GUEST_MEM
# (2048, MiB), KV_GUEST_TIMEOUT (5400, seconds of one guest run), KV_GUEST_TESTS (regex of the
# build/win32 tests to run, ^win_unit_), KV_GUEST_E2E (1; 0 leaves out the end-to-end run).
# `test-i686.sh guest` only makes the guest (when needed). Exits non-zero when anything fails.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
guest_src=$root/scripts/guest-i686
guest=$root/build/i686-guest
cpu=${KV_GUEST_CPU:-max,-smap,-smep,-pku}
smp=${KV_GUEST_SMP:-2}
mem=${KV_GUEST_MEM:-2048}
run_timeout=${KV_GUEST_TIMEOUT:-5400}
tests=${KV_GUEST_TESTS:-^win_unit_}
e2e=${KV_GUEST_E2E:-1}

say() { printf '[test-i686 %s] %s\n' "$(date +%H:%M:%S)" "$*"; }
die() { say "FAILED: $*" >&2; exit 1; }
now() { date +%s; }

"$root/scripts/install-deps.sh" guest

# ---------------------------------------------------------------- the programs under test
build_programs() {
  say "building the i686 tree (build/win32) and an i386 kvex-station (build/i386)"
  cmake -S . -B build/win32 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake >/dev/null
  local units
  units=$(ninja -C build/win32 -t targets all | grep -oE '^unit_[a-z0-9_]+\.exe' | sort -u)
  [ -n "$units" ] || die "build/win32 has no unit programs"
  # shellcheck disable=SC2086
  cmake --build build/win32 -j2 --target $units kvex upd kvbroker kvdriver
  cmake -S . -B build/i386 -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE=cmake/linux-i686.cmake >/dev/null
  cmake --build build/i386 -j2 --target kvex-station
}

# ---------------------------------------------------------------- the guest
# What the guest is made from; a different key makes it again.
guest_key() {
  (cd "$guest_src" && sha256sum packages init guest-init) | sha256sum | cut -c1-16
}

packages() { grep -v '^#' "$guest_src/packages" | grep -v '^ *$' | paste -sd, -; }

# Runs the guest once. Arguments: the shared folder (its job.sh is run), then qemu options.
boot_guest() {
  local xchg=$1 timeout_s=$2
  shift 2
  local kernel
  kernel=$(ls "$guest"/vmlinuz-*)
  rm -f "$xchg/job.rc" "$xchg/job.log"
  timeout "$timeout_s" qemu-system-i386 -accel tcg,thread=multi -smp "$smp" -cpu "$cpu" -m "$mem" \
    -nic none -display none -no-reboot -monitor none -serial "file:$xchg/serial.log" \
    -kernel "$kernel" -initrd "$guest/initrd.img" -append "console=ttyS0 panic=-1 quiet" \
    -drive "file=$guest/disk.img,if=virtio,format=raw,cache=unsafe" \
    -virtfs "local,path=$xchg,mount_tag=xchg,security_model=none,id=xchg" "$@" || true
  if [ ! -f "$xchg/job.rc" ]; then
    tail -n 30 "$xchg/serial.log" >&2 || true
    tail -n 30 "$xchg/job.log" >&2 || true
    die "the guest ended without finishing its job (after at most ${timeout_s}s)"
  fi
  return "$(cat "$xchg/job.rc")"
}

# The root disk (disk-base.img), kernel and initramfs, unpacked and put together on this host.
make_image() {
  local key=$1 t0 t1 t2 tree=$guest/root kver
  say "making the guest's disk (key $key)"
  rm -rf "$guest"
  mkdir -p "$guest"
  t0=$(now)
  # Only unpacked: no 32-bit code can run on this host, so the maintainer scripts that matter are
  # redone below (or by the guest itself on its first start).
  mmdebstrap --quiet --mode=root --variant=extract --arch=i386 --include="$(packages)" \
    bookworm "$tree" http://deb.debian.org/debian
  t1=$(now)
  ln -sf bash "$tree/bin/sh"
  # Commands that update-alternatives would have linked.
  local cmd target
  for cmd in awk:mawk convert:convert-im6.q16 import:import-im6.q16; do
    target=${cmd#*:}
    [ -e "$tree/usr/bin/$target" ] || die "the guest has no $target"
    [ -e "$tree/usr/bin/${cmd%%:*}" ] || ln -s "$target" "$tree/usr/bin/${cmd%%:*}"
  done
  # libwine's configure step: Wine loads zlib from its own folder, as a builtin DLL.
  local m w in out
  for m in i686:i386 x86_64:x86_64; do
    in=$tree/usr/${m%%:*}-w64-mingw32/lib/zlib1.dll
    out=$tree/usr/lib/i386-linux-gnu/wine/${m##*:}-windows/zlib1.dll
    [ -f "$in" ] && [ -d "$(dirname "$out")" ] || continue
    { head -c 64 "$in"; printf 'Wine builtin DLL'; head -c 16 /dev/zero; tail -c +97 "$in"; } >"$out"
  done
  mkdir -p "$tree/kv" "$tree/xchg"
  install -m 755 "$guest_src/guest-init" "$tree/kv/guest-init"
  # Shared folders and the checkout are mounted at the host's paths.
  mkdir -p "$tree$root"

  kver=$(ls "$tree/lib/modules")
  [ "$(echo "$kver" | wc -l)" -eq 1 ] || die "expected one kernel in the guest, found: $kver"
  cp "$tree/boot/vmlinuz-$kver" "$guest/"
  depmod -b "$tree" "$kver"

  # The initramfs: busybox and the modules the root disk and the shared folders need, numbered in
  # load order (a module's dependencies first, as modules.dep lists them last-first).
  local initrd=$guest/initrd n=0 mod line dep
  mkdir -p "$initrd"/{bin,dev,proc,sys,newroot,mods}
  cp "$tree/bin/busybox" "$initrd/bin/"
  install -m 755 "$guest_src/init" "$initrd/init"
  for mod in virtio_pci virtio_blk crc32c_generic ext4 9pnet_virtio 9p; do
    line=$(grep -E "(^|/)$mod\.ko:" "$tree/lib/modules/$kver/modules.dep") || die "no module $mod"
    for dep in $(echo "${line#*:}" | tr ' ' '\n' | tac) "${line%%:*}"; do
      [ -n "$dep" ] || continue
      ls "$initrd/mods/"*-"$(basename "$dep")" >/dev/null 2>&1 && continue
      n=$((n + 1))
      cp "$tree/lib/modules/$kver/$dep" "$initrd/mods/$(printf %02d "$n")-$(basename "$dep")"
    done
  done
  (cd "$initrd" && find . | cpio -o -H newc --quiet | gzip -1) >"$guest/initrd.img"

  mke2fs -q -t ext4 -d "$tree" -L kvroot "$guest/disk-base.img" 4G
  rm -rf "$tree" "$initrd"
  t2=$(now)
  printf 'key=%s\nunpack_s=%s\nimage_s=%s\n' "$key" $((t1 - t0)) $((t2 - t1)) >"$guest/image"
}

# The guest's first start, on a copy of the base disk: the locale Wine runs the client in, and the
# Wine prefix, made by the guest's own 32-bit Wine and kept on its disk (later runs start from it
# under -snapshot).
prepare_guest() {
  local key=$1 t0 t1 xchg=$guest/prepare
  rm -rf "$xchg" "$guest/made"
  mkdir -p "$xchg"
  cp --sparse=always "$guest/disk-base.img" "$guest/disk.img"
  source "$root/scripts/wine-env.sh"
  kv_prefix_registry "$xchg/prefix.reg" N
  cat >"$xchg/job.sh" <<'JOB'
set -eux
up() { cut -d' ' -f1 /proc/uptime; }
echo "boot $(up)"
localedef -i zh_CN -f UTF-8 zh_CN.UTF-8
localedef -i zh_CN -f GBK zh_CN.GBK
export WINEPREFIX=/root/wineprefix-win32 WINEARCH=win32 WINEDEBUG=-all \
  WINESERVER=/usr/lib/wine/wineserver32 WINEDLLOVERRIDES=mscoree,mshtml= LC_ALL=zh_CN.UTF-8
rm -rf "$WINEPREFIX"
start=$(up)
# wineboot may return before the programs it started have finished filling the prefix (and its
# exit code is no verdict): the server's end is awaited, then the prefix itself is checked.
/usr/lib/wine/wine wineboot -i || echo "wineboot returned $?"
/usr/lib/wine/wineserver32 -w
echo "wineboot $start $(up)"
test -f "$WINEPREFIX/system.reg"
empty=$(find "$WINEPREFIX/drive_c/windows/system32" -maxdepth 1 -name '*.dll' -size 0 | wc -l)
[ "$empty" -eq 0 ] || { echo "the prefix has $empty empty DLLs"; exit 1; }
(cd /xchg && /usr/lib/wine/wine regedit /S prefix.reg)
/usr/lib/wine/wineserver32 -w
echo "first-program $(up)"
JOB
  say "first start of the guest: locale and Wine prefix"
  t0=$(now)
  boot_guest "$xchg" 3600 || { cat "$xchg/job.log" >&2; die "the guest's first start failed"; }
  t1=$(now)
  {
    cat "$guest/image"
    echo "first_start_s=$((t1 - t0))"
    echo "boot_s=$(awk '/^boot [0-9]/ { printf "%.0f", $2 }' "$xchg/job.log")"
    echo "wine_prefix_s=$(awk '/^wineboot [0-9]/ { printf "%.0f", $3 - $2 }' "$xchg/job.log")"
  } >"$guest/made"
  say "guest made: $(tr '\n' ' ' <"$guest/made")"
}

key=$(guest_key)
if [ ! -f "$guest/image" ] || ! grep -qx "key=$key" "$guest/image"; then
  make_image "$key"
fi
if [ ! -f "$guest/made" ] || ! grep -qx "key=$key" "$guest/made"; then
  prepare_guest "$key"
fi
[ "${1:-}" != guest ] || exit 0
build_programs

# ---------------------------------------------------------------- the run
xchg=$guest/run
rm -rf "$xchg"
mkdir -p "$xchg"
station=$root/build/i386/station/kvex-station
cat >"$xchg/job.sh" <<JOB
set -u
up() { cut -d' ' -f1 /proc/uptime; }
echo "boot \$(up)"
mkdir -p '$root'
# cache=loose: Wine reads the sections of a program in one read each, and an uncached 9p read
# stops at the message size, which left the rest of a large program's code zero.
/bin/busybox mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144,cache=loose src '$root' || exit 90
export KV_WINEPREFIX=/root/wineprefix-win32 WINESERVER=/usr/lib/wine/wineserver32
rc=0
cd '$root/build/win32'
echo "tests \$(up)"
ctest -R '$tests' --output-on-failure || rc=1
echo "tests-end \$(up)"
if [ '$e2e' = 1 ]; then
  echo "e2e \$(up)"
  env KV_KVDRIVER='$root/build/win32/tests/e2e/kvdriver.exe' KV_KVEX='$root/build/win32/src/app/win/kvex.exe' \
    KV_UPD='$root/build/win32/updater/upd.exe' KV_KVBROKER='$root/build/win32/tests/e2e/kvbroker.exe' \
    KV_STATION='$station' \
    '$root/tests/e2e/run-e2e.sh' win32 '$root/build/win32/e2e-out/guest_one_key_order' \
    '$root/tests/e2e/one_key_order_test.sh' || rc=1
  echo "e2e-end \$(up)"
fi
exit \$rc
JOB
say "running in the guest: tests matching $tests$([ "$e2e" = 1 ] && echo ', then the one-key order end to end')"
t0=$(now)
rc=0
boot_guest "$xchg" "$run_timeout" -snapshot \
  -virtfs "local,path=$root,mount_tag=src,security_model=none,id=src" || rc=$?
t1=$(now)
cat "$xchg/job.log"
say "guest run took $((t1 - t0)) s (guest made with: $(tr '\n' ' ' <"$guest/made"))"
[ "$rc" -eq 0 ] || die "the guest's tests failed (exit $rc)"
say "all passed"
