#!/usr/bin/env bash
# Builds every release artifact into dist/ (override with RELEASE_DIST_DIR):
# the Debian packages and Linux archives for amd64 and arm64, the Windows
# archive and installer, the source archive and SHA256SUMS. The build lies
# in build-release/ (RELEASE_BUILD_DIR), made anew each time; VELMORA_JOBS
# sets its parallel jobs.
# Two runs on the same commit give the same bytes: the time of every file is
# the commit's (SOURCE_DATE_EPOCH), build paths are mapped out of the
# binaries, archive members are sorted with fixed owners.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
here="$root/scripts/release"
dist="${RELEASE_DIST_DIR:-$root/dist}"
build="${RELEASE_BUILD_DIR:-$root/build-release}"
jobs="${VELMORA_JOBS:-$(nproc)}"
maintainer="larkspire <releases@larkspire.invalid>"
export LC_ALL=C TZ=UTC
umask 022
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct)"
fi
export SOURCE_DATE_EPOCH
if [ -n "$(git -C "$root" status --porcelain --untracked-files=no)" ]; then
  echo "release.sh: note: the tree has uncommitted changes; the source archive holds the last commit" >&2
fi

# ------------------------------------------------------------ build
# A release starts from a clean build folder. Only a folder this script
# made (it leaves a mark there) or an empty one is cleared.
mark="$build/.velmora4-release-build"
if [ -e "$build" ] && [ ! -e "$mark" ] && [ -n "$(ls -A "$build")" ]; then
  echo "release.sh: $build exists and is not a release build folder; name another with RELEASE_BUILD_DIR" >&2
  exit 1
fi
rm -rf "$build"
mkdir -p "$build"
touch "$mark"
# Only what ships: no tests, benchmarks, fuzzing or Audio Units (they build
# on a Mac from the source archive).
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_LIBDIR=lib \
  -DVELMORA_BUILD_TESTS=OFF -DVELMORA_BUILD_BENCH=OFF -DVELMORA_BUILD_FUZZ=OFF \
  -DVELMORA_TEST_ARDOUR=OFF -DVELMORA_TEST_THREADS=OFF -DVELMORA_BUILD_AU=OFF \
  -DVELMORA_BUILD_WINDOWS=ON -DVELMORA_BUILD_ARM64=ON
cmake --build "$build" -j "$jobs"
version="$(sed -n 's/^#define VELMORA_VERSION_TEXT "\(.*\)"$/\1/p' "$build/generated/velmora_version.h")"
changelog_version="$(sed -n 's/^## \([^ ]*\) (.*/\1/p' "$root/CHANGELOG.md" | head -1)"
if [ "$version" != "$changelog_version" ]; then
  echo "release.sh: the product is version $version but CHANGELOG.md's newest entry is $changelog_version" >&2
  exit 1
fi

stage="$build/stage"
mkdir -p "$stage" "$dist"
# Earlier artifacts go; nothing else in the folder is touched.
rm -f "$dist"/velmora4_*.deb "$dist"/Velmora4-*.tar.gz "$dist"/Velmora4-*.zip "$dist"/Velmora4-*.exe "$dist/SHA256SUMS"

# The user's guide and the pictures it shows, into a folder of its own.
copy_guide() {  # <folder>
  mkdir -p "$1"
  cp "$root/docs/guide.md" "$1/"
  grep -o '](\([^)]*\.png\))' "$root/docs/guide.md" | sed 's/^](//; s/)$//' | sort -u |
    while read -r picture; do cp "$root/docs/$picture" "$1/"; done
}
DESTDIR="$stage/amd64" cmake --install "$build" >/dev/null
DESTDIR="$stage/arm64" cmake --install "$build/arm64/build" --prefix /usr >/dev/null
# The native install also carries the Windows and arm64 builds: each goes
# to its own artifacts.
mv "$stage/amd64/usr/share/velmora4/windows" "$stage/windows-build"
rm -rf "$stage/amd64/usr/share/velmora4" "$stage/amd64/usr/lib/velmora4"
mkdir -p "$stage/arm64/usr/share/man"
cp -R "$stage/amd64/usr/share/man/man1" "$stage/arm64/usr/share/man/"
# A part switched off for want of its tools must stop the release, not
# leave a package without it.
missing=()
vst3_info=Velmora4.vst3/Contents/Resources/moduleinfo.json
for file in amd64/usr/bin/velmora4 amd64/usr/lib/vst/Velmora4.so amd64/usr/lib/vst3/$vst3_info \
    amd64/usr/lib/clap/Velmora4.clap amd64/usr/lib/lv2/velmora4.lv2/manifest.ttl amd64/usr/share/man/man1/velmora4.1 \
    arm64/usr/bin/velmora4 arm64/usr/lib/vst/Velmora4.so arm64/usr/lib/vst3/$vst3_info \
    arm64/usr/lib/clap/Velmora4.clap arm64/usr/lib/lv2/velmora4.lv2/manifest.ttl \
    windows-build/Velmora464.dll windows-build/Velmora432.dll windows-build/VST3/$vst3_info \
    windows-build/clap/Velmora4.clap; do
  [ -e "$stage/$file" ] || missing+=("$file")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "release.sh: the build lacks ${missing[*]}: see the configure messages above" \
    "(scripts/install-deps.sh installs every tool)" >&2
  exit 1
fi

# Every file the commit's time, every folder and file readable by all,
# programs executable; owners are set by the archivers.
normalize() {
  find "$1" -type d -exec chmod 0755 {} +
  find "$1" -type f -exec chmod 0644 {} +
  if [ -d "$1/usr/bin" ]; then chmod 0755 "$1"/usr/bin/*; fi
  if [ -d "$1/bin" ]; then chmod 0755 "$1"/bin/*; fi
  if [ -f "$1/install.sh" ]; then chmod 0755 "$1/install.sh"; fi
  find "$1" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}
is_elf() { [ "$(head -c 4 "$1" | od -An -c | tr -d ' ')" = '177ELF' ]; }
strip_elf() {  # <strip program> <folder>
  find "$2" -type f | sort | while read -r file; do
    if is_elf "$file"; then "$1" --strip-unneeded --remove-section=.comment --remove-section=.note "$file"; fi
  done
}
tar_gz() {  # <archive> <folder> <member>
  tar --sort=name --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 --numeric-owner \
    --format=gnu -C "$2" -cf - "$3" | gzip -n -9 > "$1"
}

strip_elf strip "$stage/amd64"
strip_elf aarch64-linux-gnu-strip "$stage/arm64"

# ------------------------------------------------------------ Debian packages
# The package changelog from CHANGELOG.md: one entry per "## VERSION (DATE)".
debian_changelog() {
  awk -v maintainer="$maintainer" '
    function close_entry() { if (open) { printf "\n -- %s  %s\n\n", maintainer, date; open = 0 } }
    /^## / {
      close_entry()
      version = $2; day = $3; gsub(/[()]/, "", day)
      if (day !~ /^[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/) {
        print "release.sh: CHANGELOG.md: no date (YYYY-MM-DD) in: " $0 > "/dev/stderr"; exit 1
      }
      cmd = "date -u -R -d " day; cmd | getline date; close(cmd)
      printf "velmora4 (%s) unstable; urgency=medium\n\n", version; open = 1; next
    }
    open && /^- / { sub(/^- /, ""); printf "  * %s\n", $0; next }
    open && /^  [^ ]/ { sub(/^  /, ""); printf "    %s\n", $0; next }
    END { close_entry() }' "$root/CHANGELOG.md" | sed '${/^$/d}'
}

build_deb() {  # <arch>
  local arch="$1" pkg="$stage/deb-$1"
  rm -rf "$pkg"
  cp -R "$stage/$arch" "$pkg"
  local doc="$pkg/usr/share/doc/velmora4"
  mkdir -p "$doc" "$pkg/DEBIAN"
  sed "s|@MAINTAINER@|$maintainer|" "$here/copyright.in" > "$doc/copyright"
  debian_changelog | gzip -n -9 > "$doc/changelog.gz"
  cp "$root/README.md" "$root/THIRD-PARTY.md" "$doc/"
  copy_guide "$doc/guide"
  gzip -n -9 "$doc/README.md" "$doc/THIRD-PARTY.md" "$doc/guide/guide.md"
  gzip -n -9 "$pkg/usr/share/man/man1/velmora4.1"
  # Depends from the libraries the binaries link, through the shlibs of
  # the installed packages of that architecture (multiarch for arm64).
  local scratch="$stage/shlibdeps-$arch"
  rm -rf "$scratch"; mkdir -p "$scratch/debian"
  printf 'Source: velmora4\n\nPackage: velmora4\nArchitecture: any\n' > "$scratch/debian/control"
  local binaries=()
  while read -r file; do
    if is_elf "$file"; then binaries+=("$file"); fi
  done < <(find "$pkg/usr" -type f | sort)
  local depends
  local cc=gcc
  if [ "$arch" = arm64 ]; then cc=aarch64-linux-gnu-gcc; fi
  depends="$(cd "$scratch" && CC=$cc dpkg-architecture -a "$arch" -c dpkg-shlibdeps -O "${binaries[@]}" |
    sed -n 's/^shlibs:Depends=//p')"
  if [ -z "$depends" ]; then
    echo "release.sh: dpkg-shlibdeps found no dependencies for $arch" >&2
    exit 1
  fi
  local size
  size="$(find "$pkg/usr" -type f -printf '%s\n' | awk '{ k += int(($1 + 1023) / 1024) } END { print k }')"
  sed -e "s|@VERSION@|$version|" -e "s|@ARCH@|$arch|" -e "s|@MAINTAINER@|$maintainer|" \
      -e "s|@INSTALLED_SIZE@|$size|" -e "s|@DEPENDS@|$depends|" "$here/control.in" > "$pkg/DEBIAN/control"
  (cd "$pkg" && find usr -type f | sort | xargs md5sum) > "$pkg/DEBIAN/md5sums"
  normalize "$pkg"
  dpkg-deb --root-owner-group -Zxz --build "$pkg" "$dist/velmora4_${version}_${arch}.deb" >/dev/null
}
build_deb amd64
build_deb arm64

# ------------------------------------------------------------ Linux archives
build_tarball() {  # <arch> <machine name>
  local name="Velmora4-$version-linux-$2"
  local folder="$stage/tar-$1/$name"
  rm -rf "$stage/tar-$1"; mkdir -p "$folder"
  cp -R "$stage/$1/usr/." "$folder/"
  cp "$here/install.sh" "$root/LICENSE" "$root/THIRD-PARTY.md" "$root/README.md" "$root/CHANGELOG.md" "$folder/"
  copy_guide "$folder/guide"
  normalize "$folder"
  tar_gz "$dist/$name.tar.gz" "$stage/tar-$1" "$name"
}
build_tarball amd64 x86_64
build_tarball arm64 aarch64

# ------------------------------------------------------------ Windows
win="$stage/windows/Velmora4-$version-windows"
rm -rf "$stage/windows"; mkdir -p "$win/VST2" "$win/VST3" "$win/CLAP"
cp "$stage/windows-build/Velmora464.dll" "$stage/windows-build/Velmora432.dll" "$win/VST2/"
cp -R "$stage/windows-build/VST3/Velmora4.vst3" "$win/VST3/"
cp "$stage/windows-build/clap/Velmora4.clap" "$win/CLAP/"
sed "s/\$/\r/" "$root/LICENSE" > "$win/LICENSE.txt"
cp "$root/THIRD-PARTY.md" "$win/"
sed -e "s/@VERSION@/$version/g" -e "s/\$/\r/" "$here/README-windows.txt" > "$win/README.txt"
copy_guide "$win/Guide"
normalize "$win"
(cd "$stage/windows" && find "Velmora4-$version-windows" | sort |
  zip -X -D -9 -q "$dist/Velmora4-$version-windows.zip" -@)

# The installer's file lists: each file of the VST 3 bundle installed and
# removed by name, folders removed only when empty.
files_nsh="$stage/windows/files.nsh"
{
  echo '!macro InstallVst3 DEST'
  (cd "$win/VST3" && find Velmora4.vst3 -type f | sort) | while read -r file; do
    dir="$(dirname "$file")"
    printf '  SetOutPath "${DEST}\\%s"\n' "${dir//\//\\}"
    printf '  File "%s/VST3/%s"\n' "$win" "$file"
  done
  echo '!macroend'
  echo '!macro RemoveVst3 DEST'
  (cd "$win/VST3" && find Velmora4.vst3 -type f | sort) | while read -r file; do
    printf '  Delete "${DEST}\\%s"\n' "${file//\//\\}"
  done
  (cd "$win/VST3" && find Velmora4.vst3 -type d | sort -r) | while read -r dir; do
    printf '  RMDir "${DEST}\\%s"\n' "${dir//\//\\}"
  done
  echo '  RMDir "${DEST}"'
  echo '!macroend'
} > "$files_nsh"
makensis -V2 -DVERSION="$version" -DSOURCE="$win" -DFILES="$files_nsh" \
  -DOUTFILE="$dist/Velmora4-$version-windows-setup.exe" "$here/velmora4.nsi"

# ------------------------------------------------------------ source
git -C "$root" archive --format=tar --prefix="Velmora4-$version-source/" HEAD |
  gzip -n -9 > "$dist/Velmora4-$version-source.tar.gz"

artifacts=("velmora4_${version}_amd64.deb" "velmora4_${version}_arm64.deb"
  "Velmora4-$version-linux-x86_64.tar.gz" "Velmora4-$version-linux-aarch64.tar.gz"
  "Velmora4-$version-windows.zip" "Velmora4-$version-windows-setup.exe" "Velmora4-$version-source.tar.gz")
(cd "$dist" && printf '%s\n' "${artifacts[@]}" | sort | xargs sha256sum) > "$dist/SHA256SUMS"
echo "release $version in $dist:"
(cd "$dist" && ls -l --time-style=+ "${artifacts[@]}" SHA256SUMS)
