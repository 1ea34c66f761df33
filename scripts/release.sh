#!/usr/bin/env bash
# Makes the zip a trader unpacks: build/dist/kvex-<version>-win32.zip with kvex.exe, upd.exe, the
# guide 使用说明.txt (GBK, CRLF) and SHA256SUMS, in one folder kvex-<version>/. The version is the
# client's own (src/net/ClientVersion.cpp). Nothing else goes in: the client makes ini\ and db\
# with their files at its first start, and every setting it reads has a built-in default.
#
# Two runs on one commit give the same bytes, whatever the build folder: the programs carry no
# link time and no debug information (stripped, so no build path either), their PE time stamp and
# every zip entry's time are the commit's time (or SOURCE_DATE_EPOCH when set), the entries are
# sorted and carry fixed attributes.
#
# Usage: scripts/release.sh [--arch win32|win64] [--tree DIR] [--out DIR] [--no-build]
#   --arch      win32 (default): the i686 programs, which ship; win64: the x86_64 ones, which the
#               release test runs where 32-bit programs cannot run
#   --tree      the build tree to build and take the programs from (default build/<arch>)
#   --out       where the zip goes (default build/dist)
#   --no-build  take the programs as the tree has them (it must be configured and built)
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

arch=win32
tree=
out=build/dist
build=1
while [ "$#" -gt 0 ]; do
  case "$1" in
    --arch) arch=$2; shift 2 ;;
    --tree) tree=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    --no-build) build=; shift ;;
    *) echo "release: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
case "$arch" in
  win32) cross=i686-w64-mingw32 ;;
  win64) cross=x86_64-w64-mingw32 ;;
  *) echo "release: --arch win32 or win64" >&2; exit 2 ;;
esac
tree=${tree:-build/$arch}

if [ -n "$build" ]; then
  bash scripts/install-deps.sh
  source scripts/wine-env.sh
  cmake -S . -B "$tree" -G Ninja --no-warn-unused-cli -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$(kv_wine_toolchain "$arch")" >/dev/null
  cmake --build "$tree" -j"$(nproc)" --target kvex upd
fi

version_header=$tree/res/generated/kv_version.h
version=$(sed -n 's/^#define KV_VERSION_TEXT "\(.*\)"$/\1/p' "$version_header" 2>/dev/null || true)
[[ $version =~ ^[0-9]+(\.[0-9]+)+$ ]] || { echo "release: no version in $version_header (is $tree configured?)" >&2; exit 1; }

# One time for everything dated: the commit's, so a later run of the same commit dates alike.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 315532800)
fi
export SOURCE_DATE_EPOCH

mkdir -p "$out"
out=$(cd "$out" && pwd)
name=kvex-$version
zip=$out/$name-$arch.zip
stage=$(mktemp -d "$out/.stage-XXXXXX")
trap 'rm -rf "$stage"' EXIT
folder=$stage/$name
mkdir -p "$folder"

# strip writes the PE time stamp from SOURCE_DATE_EPOCH.
"$cross-strip" -o "$folder/kvex.exe" "$tree/src/app/win/kvex.exe"
"$cross-strip" -o "$folder/upd.exe" "$tree/updater/upd.exe"
# Notepad's encoding and line ends.
sed 's/$/\r/' "$root/release/使用说明.txt" | iconv -f UTF-8 -t GBK >"$folder/使用说明.txt"
# The sums in sha256sum's format, a text of the package like the guide: GBK, CRLF.
(cd "$folder" && LC_ALL=C sha256sum kvex.exe upd.exe 使用说明.txt) | sed 's/$/\r/' | iconv -f UTF-8 -t GBK \
  >"$folder/SHA256SUMS"

rm -f "$zip"
python3 - "$stage" "$zip" "$SOURCE_DATE_EPOCH" <<'EOF'
import os, sys, time, zipfile
stage, target, epoch = sys.argv[1], sys.argv[2], int(sys.argv[3])
# A zip entry holds a date from 1980 on, without a time zone: the epoch in UTC.
stamp = time.gmtime(max(epoch, 315532800))[:6]

class GbkName(zipfile.ZipInfo):
    # Names in GBK without the UTF-8 mark: every Chinese Windows (Explorer of any version, and the
    # unpacking tools, which take the OEM code page 936) shows them right; Explorer before
    # Windows 10 ignores the mark and would garble a UTF-8 name.
    def _encodeFilenameFlags(self):
        return self.filename.encode("gbk"), self.flag_bits

paths = []
for top, dirs, files in os.walk(stage):
    paths += [os.path.relpath(os.path.join(top, f), stage) for f in files]
with zipfile.ZipFile(target, "w") as z:
    for path in sorted(paths):
        info = GbkName(path.replace(os.sep, "/"), stamp)
        info.compress_type = zipfile.ZIP_DEFLATED
        info.create_system = 0  # attributes as Windows keeps them: none beyond a plain file
        info.external_attr = 0x20  # FILE_ATTRIBUTE_ARCHIVE
        with open(os.path.join(stage, path), "rb") as f:
            z.writestr(info, f.read(), compresslevel=9)
EOF
# Read back as a trader's tool reads it: every name in GBK, every entry whole.
python3 - "$zip" <<'EOF'
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], metadata_encoding="gbk") as z:
    bad = z.testzip()
    if bad:
        sys.exit("release: entry %s is damaged" % bad)
EOF
echo "release: $zip ($(stat -c %s "$zip") bytes)"
echo "release: sha256 $(sha256sum "$zip" | cut -d' ' -f1)"
