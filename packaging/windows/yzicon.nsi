; The installer of the program for Windows: for the current user only, with
; no administrator rights, a Start-menu entry and an uninstaller that
; removes all it installed. /S installs (and uninstalls) silently.
;
;   makensis -DVERSION=X.Y.Z -DFILES=FOLDER -DOUTPUT=SETUP.exe yzicon.nsi
;
; FOLDER holds what the zip holds: both programs, the licences, the read-me.
; A 64-bit installer, as the programs are: it runs where they run.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user

!define APP "砚舟专用图标生成器"
!define KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\yzicon"

Name "${APP}"
; The product's own name where NSIS would print its own.
BrandingText "${APP} ${VERSION}"
OutFile "${OUTPUT}"
InstallDir "$LOCALAPPDATA\Programs\yzicon"
Icon "${FILES}\..\yzicon.ico"
UninstallIcon "${FILES}\..\yzicon.ico"
VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${APP}"
VIAddVersionKey /LANG=0 "FileDescription" "${APP} ${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "2026 The yzicon developers, MIT"

!include "MUI2.nsh"
!include "WinMessages.nsh"
!define MUI_ICON "${FILES}\..\yzicon.ico"
!define MUI_UNICON "${FILES}\..\yzicon.ico"
!define MUI_FINISHPAGE_RUN "$INSTDIR\yzicon.exe"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The installer and the uninstaller speak the system's language: Chinese
; on a Chinese system, English on any other (English is the first, the
; one taken when no language matches).
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "SimpChinese"

LangString ProgramRunning ${LANG_ENGLISH} "${APP} is running. Close it, then press Retry."
LangString ProgramRunning ${LANG_SIMPCHINESE} "${APP}正在运行。请先关闭它，再按“重试”。"

; The program must not run while its files are replaced or removed: it is
; asked to close (a silent run closes it as its close box does, waiting up
; to ten seconds), and the installation stops when it does not.
!macro CLOSE_PROGRAM PREFIX
Function ${PREFIX}closeProgram
  StrCpy $1 0
  retry:
    FindWindow $0 "YzIconMainWindow"
    IntCmp $0 0 done
    IfSilent 0 ask
      IntCmp $1 20 give_up
      SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=2000
      Sleep 500
      IntOp $1 $1 + 1
      Goto retry
    ask:
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ProgramRunning)" IDRETRY retry
    give_up:
      Abort "$(ProgramRunning)"
  done:
FunctionEnd
!macroend
!insertmacro CLOSE_PROGRAM ""
!insertmacro CLOSE_PROGRAM "un."

Section
  SetShellVarContext current
  Call closeProgram
  SetOutPath "$INSTDIR"
  File "${FILES}\yzicon.exe"
  File "${FILES}\yzicon-convert.exe"
  File "${FILES}\LICENSE.txt"
  File "${FILES}\THIRD-PARTY-LICENSES.txt"
  File "${FILES}\README.txt"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\yzicon.exe"
  WriteRegStr HKCU "${KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${KEY}" "Publisher" "The yzicon developers"
  WriteRegStr HKCU "${KEY}" "DisplayIcon" "$INSTDIR\yzicon.exe"
  WriteRegStr HKCU "${KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKCU "${KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKCU "${KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  Call un.closeProgram
  Delete "$SMPROGRAMS\${APP}.lnk"
  Delete "$INSTDIR\yzicon.exe"
  Delete "$INSTDIR\yzicon-convert.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\THIRD-PARTY-LICENSES.txt"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: files a user put there stay.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${KEY}"
SectionEnd
