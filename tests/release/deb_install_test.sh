#!/usr/bin/env bash
# The amd64 package installed for real (dpkg -i) over overlays of /usr, /etc
# and /var in a private mount namespace, used from the installed paths as a
# host would, then removed with dpkg -r, which must leave none of its files.
#   deb_install_test.sh DEB VERSION BUILD_VELMORA4 BUILD_VST_SO VST3_VALIDATOR CLAP_HOST
set -euo pipefail
source "$(dirname "$0")/release_support.sh"
if [ "${1:-}" != --inside ]; then
  scratch_folder
  in_private_root "$scratch" "$0" --inside "$scratch" "$@"
  exit
fi
shift
scratch="$1" deb="$2" version="$3" build_cli="$4" build_vst="$5" validator="$6" clap_host="$7"
export HOME="$scratch/home" LV2_PATH=/usr/lib/lv2
unset VST_PATH
mkdir -p "$HOME"
dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\.||' | grep -v '/$' > "$scratch/files"

dpkg -i "$deb" > "$scratch/dpkg.log" || { cat "$scratch/dpkg.log" >&2; exit 1; }
[ "$(/usr/bin/velmora4 --version)" = "velmora4 $version" ] || { echo "FAIL: velmora4 --version" >&2; exit 1; }
echo "ok: /usr/bin/velmora4 --version"
plugins="$(lv2ls)"
for uri in urn:larkspire:velmora4 urn:larkspire:velmora4:mono; do
  grep -qx "$uri" <<<"$plugins" || { echo "FAIL: lv2ls does not list $uri: $plugins" >&2; exit 1; }
done
echo "ok: lv2ls lists both LV2 plug-ins"
"$validator" /usr/lib/vst3/Velmora4.vst3 > "$scratch/validator.log" ||
  { tail -40 "$scratch/validator.log" >&2; echo "FAIL: the VST 3 validator" >&2; exit 1; }
echo "ok: the VST 3 validator passes /usr/lib/vst3/Velmora4.vst3"
"$clap_host" /usr/lib/clap/Velmora4.clap /usr/lib/vst/Velmora4.so > "$scratch/clap.log" ||
  { cat "$scratch/clap.log" >&2; echo "FAIL: the CLAP host" >&2; exit 1; }
echo "ok: the CLAP host loads /usr/lib/clap/Velmora4.clap"
# The installed program finds the installed plug-in by itself.
a_test_input "$scratch/in.wav"
settings=(-s pan=0.3 -s fader=-6dB -s smooth=0.2)
/usr/bin/velmora4 render "$scratch/in.wav" "$scratch/installed.wav" "${settings[@]}" 2>/dev/null
"$build_cli" render "$scratch/in.wav" "$scratch/build.wav" -p "$build_vst" "${settings[@]}" 2>/dev/null
cmp "$scratch/installed.wav" "$scratch/build.wav"
echo "ok: a render through /usr/lib/vst/Velmora4.so is bit-identical to the build tree's"

dpkg -r velmora4 > "$scratch/dpkg.log" || { cat "$scratch/dpkg.log" >&2; exit 1; }
left=0
while read -r file; do
  if [ -e "$file" ]; then echo "FAIL: dpkg -r left $file" >&2; left=1; fi
done < "$scratch/files"
for dir in /usr/lib/vst3/Velmora4.vst3 /usr/lib/lv2/velmora4.lv2 /usr/share/doc/velmora4; do
  if [ -e "$dir" ]; then echo "FAIL: dpkg -r left $dir" >&2; left=1; fi
done
[ "$left" = 0 ]
echo "ok: dpkg -r removes every file of the package"
