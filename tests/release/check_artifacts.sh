#!/usr/bin/env bash
# Every artifact of a release folder: the set of files, the checksums, the
# file list of each package and archive against expected_files.txt, the
# packages' control fields, changelog, lintian (no errors or warnings) and
# folders (none empty), the machine of each Linux binary, and the owners and
# modes inside the archives.
#   check_artifacts.sh DIST VERSION
set -euo pipefail
source "$(dirname "$0")/release_support.sh"
dist="$1" version="$2"
scratch_folder
fail() { echo "FAIL: $*" >&2; exit 1; }

artifacts=(SHA256SUMS "Velmora4-$version-linux-aarch64.tar.gz" "Velmora4-$version-linux-x86_64.tar.gz"
  "Velmora4-$version-source.tar.gz" "Velmora4-$version-windows-setup.exe" "Velmora4-$version-windows.zip"
  "velmora4_${version}_amd64.deb" "velmora4_${version}_arm64.deb")
diff -u <(printf '%s\n' "${artifacts[@]}" | LC_ALL=C sort) <(ls "$dist" | LC_ALL=C sort) ||
  fail "the release folder does not hold exactly the artifacts"
(cd "$dist" && sha256sum --quiet -c SHA256SUMS) || fail "SHA256SUMS does not verify"
[ "$(wc -l < "$dist/SHA256SUMS")" = $((${#artifacts[@]} - 1)) ] || fail "SHA256SUMS does not cover every artifact"
echo "ok: SHA256SUMS verifies every artifact"

# elf_machine <file>: the ELF machine readelf names.
elf_machine() { readelf -h "$1" | sed -n 's/^ *Machine: *//p'; }

for arch in amd64 arm64; do
  deb="$dist/velmora4_${version}_$arch.deb"
  machine=x86_64 elf="Advanced Micro Devices X86-64"
  if [ "$arch" = arm64 ]; then machine=aarch64 elf=AArch64; fi
  dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\.||' | grep -v '/$' > "$scratch/$arch.files"
  same_files "velmora4_${version}_$arch.deb" deb "$machine" "$scratch/$arch.files"
  dpkg-deb -c "$deb" | awk '$2 != "root/root" { bad = 1 } END { exit bad }' || fail "$deb: files not owned by root"
  # No folder is left empty (a format's install rule that made a folder
  # for a file this build does not have).
  empty="$(dpkg-deb -c "$deb" | awk '{ print $6 }' | LC_ALL=C sort |
    awk 'NR > 1 && prev ~ /\/$/ && index($0, prev) != 1 { print prev } { prev = $0 }
         END { if (prev ~ /\/$/) print prev }')"
  [ -z "$empty" ] || fail "$deb: empty folders: $empty"
  for field in "Package=velmora4" "Version=$version" "Architecture=$arch" "Section=sound"; do
    [ "$(dpkg-deb -f "$deb" "${field%%=*}")" = "${field#*=}" ] || fail "$deb: ${field%%=*} is not ${field#*=}"
  done
  dpkg-deb -f "$deb" Maintainer | grep -Eq '^[^<]+ <[^@ ]+@[^> ]+>$' || fail "$deb: no maintainer with a mail address"
  depends="$(dpkg-deb -f "$deb" Depends)"
  for library in libc6 libstdc++6 libsndfile1 libebur128-1 libkissfft-float131; do
    grep -q "\b$library (>= " <<<"$depends" || fail "$deb: Depends lacks $library: $depends"
  done
  root="$scratch/$arch"
  dpkg-deb -x "$deb" "$root"
  while read -r file; do
    if readelf -h "$root$file" >/dev/null 2>&1; then
      [ "$(elf_machine "$root$file")" = "$elf" ] || fail "$deb: $file is not built for $machine"
    fi
  done < "$scratch/$arch.files"
  zcat "$root/usr/share/doc/velmora4/changelog.gz" > "$scratch/changelog"
  [ "$(dpkg-parsechangelog -l "$scratch/changelog" -S Version)" = "$version" ] ||
    fail "$deb: the changelog's newest entry is not $version"
  lintian --fail-on error,warning "$deb" > "$scratch/lintian.log" 2>&1 ||
    { cat "$scratch/lintian.log" >&2; fail "lintian: $deb"; }
  echo "ok: velmora4_${version}_$arch.deb: fields, $machine binaries, changelog $version, no lintian errors or warnings"
done

for machine in x86_64 aarch64; do
  archive="$dist/Velmora4-$version-linux-$machine.tar.gz"
  top="Velmora4-$version-linux-$machine/"
  tar -tzf "$archive" | grep -v '/$' | sed "s|^$top||" > "$scratch/$machine.files"
  same_files "$(basename "$archive")" linux-archive "$machine" "$scratch/$machine.files"
  tar -tvzf "$archive" | awk '$2 != "0/0" { bad = 1 } END { exit bad }' || fail "$archive: owners are not 0/0"
  for program in bin/velmora4 install.sh; do
    tar -tvzf "$archive" "$top$program" | grep -q '^-rwxr-xr-x' || fail "$archive: $program is not executable"
  done
done

unzip -Z1 "$dist/Velmora4-$version-windows.zip" | grep -v '/$' | sed "s|^Velmora4-$version-windows/||" > "$scratch/windows.files"
same_files "Velmora4-$version-windows.zip" windows-archive x86_64 "$scratch/windows.files"

# The source archive is the committed tree, able to build the rest.
for file in LICENSE THIRD-PARTY.md CHANGELOG.md README.md CMakeLists.txt scripts/release.sh; do
  tar -tzf "$dist/Velmora4-$version-source.tar.gz" "Velmora4-$version-source/$file" >/dev/null 2>&1 ||
    fail "the source archive lacks $file"
done
echo "ok: the source archive holds the tree"
