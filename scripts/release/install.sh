#!/bin/sh
# Installs the Velmora4 plug-ins and the velmora4 command from this folder:
#   ./install.sh              for this user: ~/.vst, ~/.vst3, ~/.clap, ~/.lv2,
#                             ~/.local/bin, ~/.local/share/man/man1
#   ./install.sh --system     for every user, under /usr/local (as root)
#   ./install.sh --uninstall  [--system] removes what the same call installed
# Only the files this archive carries are copied or removed.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
scope=user
action=install
for arg in "$@"; do
  case "$arg" in
    --system) scope=system ;;
    --uninstall) action=uninstall ;;
    -h|--help) sed -n '2,7s/^# \{0,1\}//p' "$0"; exit 0 ;;
    *) echo "install.sh: unknown option $arg (--system, --uninstall, --help)" >&2; exit 2 ;;
  esac
done
if [ "$scope" = user ] && [ -z "${HOME:-}" ]; then
  echo "install.sh: HOME is not set" >&2; exit 2
fi

# Where each folder of the archive goes.
target() {
  if [ "$scope" = system ]; then
    case "$1" in
      bin) echo /usr/local/bin ;;
      share/man/man1) echo /usr/local/share/man/man1 ;;
      lib/*) echo "/usr/local/$1" ;;
    esac
  else
    case "$1" in
      bin) echo "$HOME/.local/bin" ;;
      share/man/man1) echo "$HOME/.local/share/man/man1" ;;
      lib/*) echo "$HOME/.${1#lib/}" ;;
    esac
  fi
}

for folder in bin share/man/man1 lib/vst lib/vst3 lib/clap lib/lv2; do
  [ -d "$here/$folder" ] || continue
  dest=$(target "$folder")
  for item in "$here/$folder"/*; do
    [ -e "$item" ] || continue
    name=$(basename "$item")
    # A bundle (a folder) is replaced whole, so no file of an older version
    # stays behind in it.
    if [ -d "$dest/$name" ] && [ ! -L "$dest/$name" ]; then
      rm -rf "${dest:?}/$name"
    else
      rm -f "$dest/$name"
    fi
    if [ "$action" = install ]; then
      mkdir -p "$dest"
      cp -R "$item" "$dest/$name"
      echo "installed $dest/$name"
    fi
  done
  [ "$action" = uninstall ] && echo "removed Velmora4 from $dest"
done
if [ "$action" = install ] && [ "$scope" = user ]; then
  case ":$PATH:" in
    *":$HOME/.local/bin:"*) ;;
    *) echo "note: add ~/.local/bin to PATH to run velmora4" ;;
  esac
fi
