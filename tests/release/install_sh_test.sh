#!/usr/bin/env bash
# install.sh from the x86_64 Linux archive, as a user would run it: into a
# scratch HOME, where the README says; installed twice (an upgrade);
# velmora4 from ~/.local/bin finds the plug-in in ~/.vst; --uninstall
# removes exactly those files, and other plug-ins beside them stay. Then
# --system under /usr/local, over overlays so the machine is left as it was.
#   install_sh_test.sh ARCHIVE VERSION
set -euo pipefail
source "$(dirname "$0")/release_support.sh"
if [ "${1:-}" = --system ]; then
  # Inside the private namespace: /usr/local is an overlay.
  folder="$2" version="$3"
  before="$(find /usr/local -type f | LC_ALL=C sort)"
  "$folder/install.sh" --system > /dev/null
  [ "$(/usr/local/bin/velmora4 --version)" = "velmora4 $version" ] || { echo "FAIL: /usr/local/bin/velmora4" >&2; exit 1; }
  for file in lib/vst/Velmora4.so lib/vst3/Velmora4.vst3 lib/clap/Velmora4.clap lib/lv2/velmora4.lv2/manifest.ttl \
      share/man/man1/velmora4.1; do
    [ -e "/usr/local/$file" ] || { echo "FAIL: --system did not install /usr/local/$file" >&2; exit 1; }
  done
  "$folder/install.sh" --system --uninstall > /dev/null
  diff -u <(echo "$before") <(find /usr/local -type f | LC_ALL=C sort) ||
    { echo "FAIL: --system --uninstall left files (above)" >&2; exit 1; }
  echo "ok: install.sh --system installs under /usr/local, --uninstall removes it"
  exit
fi
archive="$1" version="$2"
scratch_folder
tar -xzf "$archive" -C "$scratch"
folder="$scratch/$(basename "$archive" .tar.gz)"
export HOME="$scratch/home"
unset VST_PATH
# Another vendor's plug-ins, which neither the install nor the uninstall
# may touch.
mkdir -p "$HOME/.vst" "$HOME/.lv2/other.lv2"
echo other > "$HOME/.vst/Other.so"
echo other > "$HOME/.lv2/other.lv2/manifest.ttl"
foreign() { find "$HOME" -type f ! -path "$HOME/.vst/Other.so" ! -path "$HOME/.lv2/other.lv2/*" | sed "s|^$HOME/||"; }

"$folder/install.sh" > "$scratch/install.log"
# An old file inside the bundle must not survive an upgrade.
touch "$HOME/.vst3/Velmora4.vst3/Contents/stale"
"$folder/install.sh" > "$scratch/install.log"
foreign > "$scratch/installed"
same_files "install.sh into HOME" linux-user-install x86_64 "$scratch/installed"
[ "$("$HOME/.local/bin/velmora4" --version)" = "velmora4 $version" ] || { echo "FAIL: ~/.local/bin/velmora4" >&2; exit 1; }
"$HOME/.local/bin/velmora4" info | grep -qx "plugin: $HOME/.vst/Velmora4.so" ||
  { echo "FAIL: velmora4 does not find ~/.vst/Velmora4.so" >&2; exit 1; }
echo "ok: velmora4 from ~/.local/bin runs the plug-in in ~/.vst"

"$folder/install.sh" --uninstall > "$scratch/uninstall.log"
[ -z "$(foreign)" ] || { echo "FAIL: --uninstall left: $(foreign)" >&2; exit 1; }
[ "$(cat "$HOME/.vst/Other.so" "$HOME/.lv2/other.lv2/manifest.ttl")" = "$(printf 'other\nother')" ] ||
  { echo "FAIL: another plug-in was changed" >&2; exit 1; }
echo "ok: install.sh --uninstall removes every installed file and only those"

in_private_root "$scratch" "$0" --system "$folder" "$version"
