#!/usr/bin/env bash
# Installs the Debian packages the build needs. Idempotent and
# non-interactive. "install-deps.sh main" installs only what the main job
# needs (the command-line host and the Linux plug-in); without an argument,
# everything the tests and benchmarks need too.
set -euo pipefail

main_packages=(
  build-essential cmake pkg-config
  libsndfile1-dev libebur128-dev libkissfft-dev
)
test_packages=(
  git
  libgtest-dev libgmock-dev libbenchmark-dev
  sox
  lv2-dev liblilv-dev lilv-utils sordi
  valgrind clang libclang-rt-14-dev python3
  ardour lsp-plugins-vst
  dpkg-dev lintian nsis zip unzip
)
# On x86-64 the Windows builds (tested under Wine, whose 32-bit half needs
# the i386 architecture) and the arm64 build (tested under qemu; its
# command-line host links Debian's arm64 libraries, so the arm64
# architecture is added too); an arm64 machine builds natively and needs
# none of them.
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  test_packages+=(
    mingw-w64 g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-win32 g++-mingw-w64-x86-64-posix
    wine wine64 wine32:i386
    g++-aarch64-linux-gnu qemu-user
    libsndfile1-dev:arm64 libebur128-dev:arm64 libkissfft-dev:arm64
  )
fi

# The editor: the X11 and OpenGL development files (on x86-64 the arm64
# ones too, for the arm64 build), and Xvfb, xdotool, xwininfo and
# ImageMagick with Mesa's software OpenGL for its window tests.
test_packages+=(
  libx11-dev libxext-dev libxrandr-dev libgl-dev
  xvfb xauth xdotool imagemagick x11-utils libgl1-mesa-dri
)
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  test_packages+=(libx11-dev:arm64 libxext-dev:arm64 libxrandr-dev:arm64 libgl-dev:arm64)
fi
# The LV2 editor in a real host: jalv, with a JACK dummy server.
test_packages+=(jalv jackd2)

case "${1:-all}" in
  main) packages=("${main_packages[@]}") ;;
  all) packages=("${main_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 [main|all]" >&2; exit 2 ;;
esac

# sudo resets the environment: the non-interactive setting goes on its
# command line.
as_root=(env DEBIAN_FRONTEND=noninteractive)
if [ "$(id -u)" -ne 0 ]; then as_root=(sudo DEBIAN_FRONTEND=noninteractive); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

for p in "${missing[@]}"; do
  if [[ "$p" == *:* ]] && ! dpkg --print-foreign-architectures | grep -qx "${p##*:}"; then
    "${as_root[@]}" dpkg --add-architecture "${p##*:}"
  fi
done
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
