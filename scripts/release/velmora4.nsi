; The Windows installer. scripts/release.sh runs makensis with
;   -DVERSION=<x.y.z> -DSOURCE=<folder of the Windows archive>
;   -DFILES=<generated macros that install and remove the bundles' files>
;   -DOUTFILE=<setup.exe>
; Every file is named one by one, so the uninstaller removes exactly what
; was installed, from the folders recorded at install time.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
!include "x64.nsh"
!include "LogicLib.nsh"
!include "${FILES}"

!define PRODUCT "Velmora4"
!define PUBLISHER "larkspire"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
ShowInstDetails show
ShowUninstDetails show
VIProductVersion "${VERSION}.0"
VIAddVersionKey "ProductName" "${PRODUCT}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "CompanyName" "${PUBLISHER}"
VIAddVersionKey "FileDescription" "${PRODUCT} ${VERSION} installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Copyright (c) larkspire. MIT licence"

Var Vst2Dir

LicenseData "${SOURCE}/LICENSE.txt"
Page license
Page components
PageEx directory
  DirVar $Vst2Dir
  DirText "The 64-bit VST 2.4 plug-in Velmora464.dll goes into this folder: pick the one your host scans." \
    "VST 2.4 plug-in folder"
  PageCallbacks skipVst2Folder
PageExEnd
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

Function .onInit
  ${IfNot} ${RunningX64}
    MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} needs 64-bit Windows." /SD IDOK
    Abort
  ${EndIf}
  SetRegView 64
  StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
  ; An earlier installation's VST 2.4 folder, else the usual one.
  ReadRegStr $Vst2Dir HKLM "${UNINSTALL_KEY}" "Vst2Folder"
  ${If} $Vst2Dir == ""
    StrCpy $Vst2Dir "$PROGRAMFILES64\VSTPlugins"
  ${EndIf}
FunctionEnd

Section "VST 3 plug-in" SectionVst3
  !insertmacro InstallVst3 "$COMMONFILES64\VST3"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Vst3" 1
SectionEnd

Section "CLAP plug-ins" SectionClap
  SetOutPath "$COMMONFILES64\CLAP"
  File "${SOURCE}/CLAP/Velmora4.clap"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "Clap" 1
SectionEnd

Section "VST 2.4 plug-in (64-bit)" SectionVst2
  SetOutPath "$Vst2Dir"
  File "${SOURCE}/VST2/Velmora464.dll"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Vst2Folder" "$Vst2Dir"
SectionEnd

Section "-Uninstaller"
  SetOutPath "$INSTDIR"
  File "${SOURCE}/LICENSE.txt"
  File "${SOURCE}/THIRD-PARTY.md"
  File "${SOURCE}/README.txt"
  SetOutPath "$INSTDIR\Guide"
  File "${SOURCE}/Guide/*.*"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The folder page shows only when the VST 2.4 plug-in is selected.
Function skipVst2Folder
  SectionGetFlags ${SectionVst2} $0
  IntOp $0 $0 & ${SF_SELECTED}
  ${If} $0 == 0
    Abort
  ${EndIf}
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Uninstall"
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Vst3"
  ${If} $0 == 1
    !insertmacro RemoveVst3 "$COMMONFILES64\VST3"
  ${EndIf}
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "Clap"
  ${If} $0 == 1
    Delete "$COMMONFILES64\CLAP\Velmora4.clap"
    RMDir "$COMMONFILES64\CLAP"
  ${EndIf}
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "Vst2Folder"
  ${If} $0 != ""
    Delete "$0\Velmora464.dll"
    RMDir "$0"
  ${EndIf}
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY.md"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\Guide\*.md"
  Delete "$INSTDIR\Guide\*.png"
  RMDir "$INSTDIR\Guide"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
