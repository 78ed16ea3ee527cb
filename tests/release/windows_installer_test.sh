#!/usr/bin/env bash
# The Windows installer under Wine in a fresh prefix: setup.exe /S puts the
# files in the documented folders and registers the uninstaller; the VST 3
# validator passes the installed bundle; the uninstaller (/S) removes every
# installed file and its registry entry.
#   windows_installer_test.sh SETUP_EXE VERSION VST3_VALIDATOR_EXE
set -euo pipefail
source "$(dirname "$0")/release_support.sh"
setup="$1" version="$2" validator="$3"
scratch_folder
export WINEPREFIX="$scratch/prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# The prefix's server writes its registry files as it goes away: stop it
# and wait for it before the scratch folder is removed.
trap 'wineserver -k > /dev/null 2>&1 || true; wineserver -w > /dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
# The 64-bit registry view, where the installer writes (SetRegView 64).
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Velmora4'
drive="$WINEPREFIX/drive_c"
installed() { (cd "$drive" && find "Program Files" -type f -path "*Velmora4*" -o -type f -path "*VSTPlugins*") | LC_ALL=C sort; }

wineboot -i > /dev/null 2>&1
wineserver -w
wine "$setup" /S
wineserver -w
installed > "$scratch/installed"
same_files "the installation" windows-installed x86_64 "$scratch/installed"
wine reg query "$key" /reg:64 /v DisplayVersion 2>/dev/null | grep -q "DisplayVersion.*REG_SZ.*$version" ||
  fail "no uninstall entry with DisplayVersion $version"
wine reg query "$key" /reg:64 /v QuietUninstallString 2>/dev/null | grep -q 'uninstall.exe" /S' ||
  fail "no QuietUninstallString"
echo "ok: the uninstaller is registered as Velmora4 $version"

wine "$validator" 'C:\Program Files\Common Files\VST3\Velmora4.vst3' > "$scratch/validator.log" 2>&1 ||
  { tail -40 "$scratch/validator.log" >&2; fail "the VST 3 validator on the installed bundle"; }
echo "ok: the VST 3 validator passes the installed bundle"

# The uninstaller copies itself to a temporary folder and returns at once:
# wait for every process of the prefix.
wine 'C:\Program Files\Velmora4\uninstall.exe' /S
wineserver -w
[ -z "$(installed)" ] || fail "the uninstaller left: $(installed)"
for dir in "Program Files/Common Files/VST3/Velmora4.vst3" "Program Files/Velmora4"; do
  [ ! -e "$drive/$dir" ] || fail "the uninstaller left $dir"
done
if wine reg query "$key" /reg:64 > /dev/null 2>&1; then fail "the uninstall entry is still registered"; fi
echo "ok: the uninstaller removes every installed file and its registry entry"
