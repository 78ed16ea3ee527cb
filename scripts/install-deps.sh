#!/usr/bin/env bash
# Installs every Debian package the build and the tests need. Idempotent.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsndfile1-dev sox
  valgrind clang libclang-rt-14-dev
  ardour lsp-plugins-vst
)
# On x86-64 the Windows builds (tested under Wine, whose 32-bit half needs
# the i386 architecture) and the arm64 build (tested under qemu); an arm64
# machine builds natively and needs none of them.
x86_64=false
if [ "$(dpkg --print-architecture)" = amd64 ]; then
  x86_64=true
  packages+=(
    mingw-w64 g++-mingw-w64-x86-64-win32 g++-mingw-w64-i686-win32
    wine wine64 wine32:i386
    g++-aarch64-linux-gnu qemu-user
  )
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if $x86_64 && ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
