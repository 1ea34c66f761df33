#!/usr/bin/env bash
# Installs from Debian's packages whatever the build and the tests need and is missing.
# Safe to run again: it only installs what dpkg does not already report as installed. With the
# argument `guest` it adds what scripts/test-i686.sh needs.
set -euo pipefail

need=(
  build-essential cmake ninja-build pkg-config ccache
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev
  libsodium-dev
  gcc-mingw-w64-i686-posix g++-mingw-w64-i686-posix mingw-w64-i686-dev
  gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
  wine wine32:i386 wine64 xvfb x11-utils xdotool imagemagick
  fonts-wqy-microhei locales
  dante-server
  python3 binutils-mingw-w64-i686 binutils-mingw-w64-x86-64  # the release: its zip, stripped programs
)
# scripts/test-i686.sh: the 32-bit guest (qemu, unpacked from Debian's i386 packages) and the i386
# station it runs, cross-compiled.
if [ "${1:-}" = guest ]; then
  need+=(qemu-system-x86 mmdebstrap kmod e2fsprogs cpio gzip g++-i686-linux-gnu libsodium-dev:i386)
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  fresh_arch=1
fi

missing=()
for p in "${need[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ] || [ -n "${fresh_arch:-}" ]; then
  echo "install-deps: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The client's texts are GBK: Wine needs a Chinese locale to run it with code page 936.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.gbk$'; then
  if ! grep -q '^zh_CN.GBK GBK' /etc/locale.gen 2>/dev/null; then
    echo 'zh_CN.GBK GBK' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  if ! grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'zh_CN.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  fi
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
