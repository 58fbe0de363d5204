; The Windows installer of Norvane, made by scripts/build-windows with makensis:
;
;   makensis -DVERSION=<version> -DPROGRAM=<norvane.exe> -DOUTFILE=<setup.exe> norvane.nsi
;
; It installs for the current user, without administrator rights, into
; %LOCALAPPDATA%\Programs\Norvane, with a Start-menu shortcut and an
; uninstaller. In silent mode (/S), which the updater uses, it waits for the
; running Norvane to end, installs over it and starts it again. Neither the
; installer nor the uninstaller ever touches the memos in Documents\Norvane.

; A 64-bit installer: it runs wherever Norvane does, wine64 included.
Target amd64-unicode
!include "MUI2.nsh"
!include "LogicLib.nsh"

!ifndef VERSION | PROGRAM | OUTFILE
  !error "VERSION, PROGRAM and OUTFILE must be given with -D"
!endif

!define PRODUCT "Norvane"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define SETTINGS_KEY "Software\${PRODUCT}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${SETTINGS_KEY}" "InstallDir"
SetCompressor /SOLID lzma
ManifestDPIAware true
BrandingText "${PRODUCT} ${VERSION}"

!define MUI_FINISHPAGE_RUN "$INSTDIR\norvane.exe"
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Korean"

Section "${PRODUCT}"
  SetOutPath "$INSTDIR"

  ; An update starts this installer and then ends: wait until the old program
  ; has let go of its file (a running program cannot be opened for writing).
  ${If} ${FileExists} "$INSTDIR\norvane.exe"
    StrCpy $0 0
    ${Do}
      ClearErrors
      FileOpen $1 "$INSTDIR\norvane.exe" a
      ${IfNot} ${Errors}
        FileClose $1
        ${Break}
      ${EndIf}
      IntOp $0 $0 + 1
      ${If} $0 > 120
        MessageBox MB_ICONSTOP "실행 중인 Norvane이 끝나지 않아 설치하지 못했습니다. Norvane을 닫고 다시 시도하세요." /SD IDOK
        Abort
      ${EndIf}
      Sleep 500
    ${Loop}
  ${EndIf}

  ; A file that cannot be written ends the install as failed (silent mode
  ; would otherwise pass over it), never as done.
  SetOverwrite try
  ClearErrors
  File "/oname=norvane.exe" "${PROGRAM}"
  ${If} ${Errors}
    MessageBox MB_ICONSTOP "norvane.exe를 설치하지 못했습니다: $INSTDIR" /SD IDOK
    Abort
  ${EndIf}
  SetOverwrite on
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortCut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\norvane.exe"

  WriteRegStr HKCU "${SETTINGS_KEY}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\norvane.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1

  ; An update: start the new build in place of the one that ended.
  ${If} ${Silent}
    Exec '"$INSTDIR\norvane.exe"'
  ${EndIf}
SectionEnd

; An update that could not install leaves the program as it was, running
; again as before the update began.
Function .onInstFailed
  ${If} ${Silent}
  ${AndIf} ${FileExists} "$INSTDIR\norvane.exe"
    Exec '"$INSTDIR\norvane.exe"'
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; Only what the installer put here; the user's Documents\Norvane stays as it is.
  Delete "$INSTDIR\norvane.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "${SETTINGS_KEY}"
SectionEnd
