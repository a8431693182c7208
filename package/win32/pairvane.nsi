; The Windows installer, made by the installer target of the Windows build,
; which defines VERSION, FILE_VERSION (four numbers), PUBLISHER, COPYRIGHT,
; ICON, LICENSE, FILES (the InstallFiles and RemoveFiles macros, from the
; build's one list of what is shipped) and OUTFILE.
;
; For the current user by default, needing no administrator; for all users
; from the install mode page or with /AllUsers, as an administrator. One copy
; at a time: a copy installed in the other mode is replaced once the user
; agrees, and refused otherwise, silently with exit status 3.

; A 64-bit installer for the 64-bit programs: it sees the registry and Program
; Files as they do, and starts where 32-bit programs cannot (a Wine without
; its 32-bit half, where the 32-bit stub does nothing and says nothing).
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true

Name "Pairvane"
BrandingText "Pairvane ${VERSION}"
OutFile "${OUTFILE}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Pairvane"
!define PROGID "Pairvane.RomImage"
!define APPLICATION_KEY "Software\Classes\Applications\pairvane.exe"

!define MULTIUSER_EXECUTIONLEVEL Standard
!define MULTIUSER_INSTALLMODE_COMMANDLINE
!define MULTIUSER_INSTALLMODE_INSTDIR Pairvane
!define MULTIUSER_USE_PROGRAMFILES64
!include MultiUser.nsh
!include MUI2.nsh
!include FileFunc.nsh
!include Integration.nsh
!include nsDialogs.nsh
!include "${FILES}"

VIProductVersion "${FILE_VERSION}"
VIAddVersionKey ProductName "Pairvane"
VIAddVersionKey CompanyName "${PUBLISHER}"
VIAddVersionKey FileDescription "Pairvane Setup"
VIAddVersionKey FileVersion "${VERSION}"
VIAddVersionKey ProductVersion "${VERSION}"
VIAddVersionKey LegalCopyright "${COPYRIGHT}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_LICENSE "${LICENSE}"
Page custom ShowModePage LeaveModePage
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipFolderWhenInstalled
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\pairvane.exe"
!define MUI_FINISHPAGE_RUN_TEXT "Run Pairvane"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE English

; The ROM images Pairvane is offered for in "Open with", never made their
; default program: .bin, .iso and .md belong to many kinds of file.
!macro ForEachRomExtension MACRO
  !insertmacro ${MACRO} .z64
  !insertmacro ${MACRO} .v64
  !insertmacro ${MACRO} .n64
  !insertmacro ${MACRO} .md
  !insertmacro ${MACRO} .gen
  !insertmacro ${MACRO} .smd
  !insertmacro ${MACRO} .sgd
  !insertmacro ${MACRO} .bin
  !insertmacro ${MACRO} .32x
  !insertmacro ${MACRO} .mdx
  !insertmacro ${MACRO} .iso
!macroend

!macro AddOpenWith EXTENSION
  WriteRegStr SHCTX "Software\Classes\${EXTENSION}\OpenWithProgids" "${PROGID}" ""
  WriteRegStr SHCTX "${APPLICATION_KEY}\SupportedTypes" "${EXTENSION}" ""
!macroend

!macro RemoveOpenWith EXTENSION
  DeleteRegValue SHCTX "Software\Classes\${EXTENSION}\OpenWithProgids" "${PROGID}"
  DeleteRegKey /ifempty SHCTX "Software\Classes\${EXTENSION}\OpenWithProgids"
  DeleteRegKey /ifempty SHCTX "Software\Classes\${EXTENSION}"
!macroend

; The folder of the copy installed in this mode, from its entry; empty when none is.
!macro ReadInstalledFolder VARIABLE
  ReadRegStr ${VARIABLE} SHCTX "${UNINSTALL_KEY}" InstallLocation
!macroend

; The folder given with /D, if any.
Var RequestedFolder

; An installed copy is updated where it is, whatever folder it was given, so
; that there is one copy and one entry: another folder with /D is refused.
; Otherwise a folder given with /D is kept whichever the mode: the mode's own
; default would replace it.
Function TakeInstalledFolder
  !insertmacro ReadInstalledFolder $1
  ${If} $1 != ""
    ${If} $RequestedFolder != ""
    ${AndIf} $RequestedFolder != $1
      MessageBox MB_OK|MB_ICONSTOP "Pairvane is installed in $1. Uninstall it first to install it in another folder." /SD IDOK
      SetErrorLevel 2
      Quit
    ${EndIf}
    StrCpy $INSTDIR $1
  ${ElseIf} $RequestedFolder != ""
    StrCpy $INSTDIR $RequestedFolder
  ${EndIf}
FunctionEnd

; A copy installed in the other mode is removed by its own uninstaller once
; the user agrees; without their consent, or without the right to remove it,
; the installation ends there. The uninstaller runs on from a copy of itself
; and removes the entry last, which is waited for. Returns in $0 whether to go
; on: "" when the user would rather choose again.
Function ReplaceOtherCopy
  StrCpy $0 "go on"
  ${If} $MultiUser.InstallMode == "AllUsers"
    ReadRegStr $1 HKCU "${UNINSTALL_KEY}" InstallLocation
    StrCpy $2 "for you alone"
    StrCpy $3 "for all users"
  ${Else}
    ReadRegStr $1 HKLM "${UNINSTALL_KEY}" InstallLocation
    StrCpy $2 "for all users"
    StrCpy $3 "for you alone"
  ${EndIf}
  ${If} $1 == ""
    Return
  ${EndIf}
  ${If} $MultiUser.InstallMode == "CurrentUser"
  ${AndIf} $MultiUser.Privileges != "Admin"
  ${AndIf} $MultiUser.Privileges != "Power"
    MessageBox MB_OK|MB_ICONSTOP "Pairvane is already installed $2, in $1, and only an administrator can remove that copy. One copy at a time can be installed." /SD IDOK
    SetErrorLevel 3
    Quit
  ${EndIf}
  IfSilent refuse
  MessageBox MB_YESNO|MB_ICONQUESTION "Pairvane is already installed $2, in $1. One copy at a time can be installed: remove that one and install Pairvane $3?" IDYES replace
  StrCpy $0 ""
  Return
  refuse:
    SetErrorLevel 3
    Quit
  replace:
    ExecWait '"$1\uninstall.exe" /S' $4
    ${For} $5 1 100
      ${If} $MultiUser.InstallMode == "AllUsers"
        ReadRegStr $4 HKCU "${UNINSTALL_KEY}" InstallLocation
      ${Else}
        ReadRegStr $4 HKLM "${UNINSTALL_KEY}" InstallLocation
      ${EndIf}
      ${IfThen} $4 == "" ${|} ${Break} ${|}
      Sleep 100
    ${Next}
    ${If} $4 != ""
      MessageBox MB_OK|MB_ICONSTOP "The copy of Pairvane in $1 could not be removed. Uninstall it from Apps & Features, then run this installer again." /SD IDOK
      SetErrorLevel 4
      Quit
    ${EndIf}
FunctionEnd

Function .onInit
  StrCpy $RequestedFolder $INSTDIR
  !insertmacro MULTIUSER_INIT
  ; Run again with no mode of its own, it offers (or silently takes) the mode
  ; of the copy installed, where one is and may be updated.
  ${GetParameters} $R0
  StrCpy $R3 ""
  ${ForEach} $R4 1 2 + 1
    ${If} $R4 == 1
      StrCpy $R5 "/AllUsers"
    ${Else}
      StrCpy $R5 "/CurrentUser"
    ${EndIf}
    ClearErrors
    ${GetOptions} $R0 $R5 $R1
    ${IfNot} ${Errors}
      StrCpy $R3 "mode given"
    ${EndIf}
  ${Next}
  ${If} $R3 == ""
    ${If} $MultiUser.Privileges == "Admin"
    ${OrIf} $MultiUser.Privileges == "Power"
      ReadRegStr $R1 HKCU "${UNINSTALL_KEY}" InstallLocation
      ReadRegStr $R2 HKLM "${UNINSTALL_KEY}" InstallLocation
      ${If} $R1 == ""
      ${AndIf} $R2 != ""
        Call MultiUser.InstallMode.AllUsers
      ${EndIf}
    ${EndIf}
  ${EndIf}
  ; Otherwise the install mode page asks.
  ${If} ${Silent}
    Call ReplaceOtherCopy
  ${EndIf}
  Call TakeInstalledFolder
FunctionEnd

; The install mode page, of our own: MultiUser's needs an installer that asks
; every administrator for elevation, even to install for themselves alone.
; Without an administrator's rights, "for anyone" is there but off, with why.
Var ModeAllUsers

Function ShowModePage
  !insertmacro MUI_HEADER_TEXT "Choose Users" "Choose for whom to install Pairvane."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 20u "Install Pairvane for you alone, needing no administrator, or for anyone who uses this computer."
  Pop $0
  ${NSD_CreateRadioButton} 10u 30u -10u 12u "Only for &me"
  Pop $1
  ${NSD_CreateRadioButton} 10u 46u -10u 12u "For &anyone who uses this computer"
  Pop $ModeAllUsers
  ${If} $MultiUser.Privileges != "Admin"
  ${AndIf} $MultiUser.Privileges != "Power"
    EnableWindow $ModeAllUsers 0
    ${NSD_CreateLabel} 22u 60u -22u 20u "Only an administrator can install for anyone: start the installer with Run as administrator for that."
    Pop $0
  ${EndIf}
  ${If} $MultiUser.InstallMode == "AllUsers"
    ${NSD_Check} $ModeAllUsers
  ${Else}
    ${NSD_Check} $1
  ${EndIf}
  nsDialogs::Show
FunctionEnd

; The mode's default folder comes with the mode; an installed copy's comes back.
Function LeaveModePage
  ${NSD_GetState} $ModeAllUsers $0
  ${If} $0 == ${BST_CHECKED}
    Call MultiUser.InstallMode.AllUsers
  ${Else}
    Call MultiUser.InstallMode.CurrentUser
  ${EndIf}
  Call ReplaceOtherCopy
  ${If} $0 == ""
    Abort
  ${EndIf}
  Call TakeInstalledFolder
FunctionEnd

Function SkipFolderWhenInstalled
  !insertmacro ReadInstalledFolder $1
  ${If} $1 != ""
    Abort
  ${EndIf}
FunctionEnd

; The outermost of the folders that installing into $INSTDIR makes, into $0;
; empty when $INSTDIR is there already. A folder that was there is the user's.
Function FindFoldersToMake
  StrCpy $0 ""
  StrCpy $1 $INSTDIR
  ${DoUntil} $1 == ""
    ${If} ${FileExists} "$1\*.*"
      ${ExitDo}
    ${EndIf}
    StrCpy $0 $1
    ${GetParent} $1 $1
  ${Loop}
FunctionEnd

Section
  ; An update keeps the record of what the first installation made.
  !insertmacro ReadInstalledFolder $2
  ${If} $2 != $INSTDIR
    Call FindFoldersToMake
    DeleteRegValue SHCTX "${UNINSTALL_KEY}" MadeFolder
    ${If} $0 != ""
      WriteRegStr SHCTX "${UNINSTALL_KEY}" MadeFolder $0
    ${EndIf}
  ${EndIf}
  SetOutPath "$INSTDIR"
  !insertmacro InstallFiles
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Pairvane.lnk" "$INSTDIR\pairvane.exe"

  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayName "Pairvane"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayVersion "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" Publisher "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" DisplayIcon "$INSTDIR\pairvane.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" UninstallString '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" QuietUninstallString '"$INSTDIR\uninstall.exe" /S'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" InstallLocation "$INSTDIR"
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" NoModify 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" NoRepair 1
  ${GetSize} "$INSTDIR" "/S=0K /G=0" $0 $1 $2
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" EstimatedSize $0

  WriteRegStr SHCTX "Software\Classes\${PROGID}" "" "ROM image"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\DefaultIcon" "" "$INSTDIR\pairvane.exe,0"
  WriteRegStr SHCTX "Software\Classes\${PROGID}\shell\open\command" "" '"$INSTDIR\pairvane.exe" "%1"'
  WriteRegStr SHCTX "${APPLICATION_KEY}" FriendlyAppName "Pairvane"
  WriteRegStr SHCTX "${APPLICATION_KEY}\shell\open\command" "" '"$INSTDIR\pairvane.exe" "%1"'
  !insertmacro ForEachRomExtension AddOpenWith
  ${NotifyShell_AssocChanged}
SectionEnd

; The uninstaller takes the mode of the installation it belongs to: the one
; for all users is where that installation's entry says.
Function un.onInit
  !insertmacro MULTIUSER_UNINIT
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" InstallLocation
  ${If} $0 == $INSTDIR
    ${If} $MultiUser.Privileges == "Admin"
    ${OrIf} $MultiUser.Privileges == "Power"
      Call un.MultiUser.InstallMode.AllUsers
    ${Else}
      MessageBox MB_OK|MB_ICONSTOP "Pairvane is installed for all users; only an administrator can uninstall it." /SD IDOK
      Quit
    ${EndIf}
  ${EndIf}
FunctionEnd

Section Uninstall
  !insertmacro ReadInstalledFolder $1
  ReadRegStr $2 SHCTX "${UNINSTALL_KEY}" MadeFolder
  !insertmacro RemoveFiles
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  ; The folders above it that installing made, each only once empty, up to
  ; the outermost; only for the copy the entry is about.
  StrLen $3 $2
  StrCpy $4 $INSTDIR $3
  ${If} $1 == $INSTDIR
  ${AndIf} $2 != ""
  ${AndIf} $4 == $2
    StrCpy $5 $INSTDIR
    ${DoUntil} $5 == $2
      ${GetParent} $5 $5
      ${If} $5 == ""
        ${ExitDo}
      ${EndIf}
      RMDir $5
    ${Loop}
  ${EndIf}
  Delete "$SMPROGRAMS\Pairvane.lnk"

  DeleteRegKey SHCTX "Software\Classes\${PROGID}"
  DeleteRegKey SHCTX "${APPLICATION_KEY}"
  !insertmacro ForEachRomExtension RemoveOpenWith
  ${NotifyShell_AssocChanged}
  ; Last, so that the entry stays for as long as anything is left to remove.
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
