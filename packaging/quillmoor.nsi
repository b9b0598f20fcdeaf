# Per-user installer of the screen saver. Built by make_installer.sh, which
# passes VERSION (from src/common/version.h), SCR (the built Quillmoor.scr)
# and OUTFILE.
#   Quillmoor-Setup-<version>.exe [/S] [/NOSELECT] [/D=folder]
#   Uninstall.exe [/S] [/PURGE]
# Exit codes: 0 done, 1 cancelled, 2 an error (nothing changed when the
# installed version is newer, or the saver's file could not be written).

!ifndef VERSION | SCR | OUTFILE
  !error "define VERSION, SCR and OUTFILE"
!endif

Target amd64-unicode
ManifestDPIAware true
RequestExecutionLevel user
SetCompressor /SOLID lzma
# No time stamps: two builds of one commit are the same bytes.
SetDateSave off
# A file that cannot be written (the saver is running) offers Retry and Cancel only.
AllowSkipFiles off

!define PRODUCT "Quillmoor"
!define PUBLISHER "Quillmoor"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define DESKTOP_KEY "Control Panel\Desktop"
!define POLICY_KEY "Software\Policies\Microsoft\Windows\Control Panel\Desktop"
!define SETTINGS_KEY "Software\${PRODUCT}"
!define SPI_SETSCREENSAVEACTIVE 17
!define SPIF_UPDATEINIFILE 1
!define SPIF_SENDCHANGE 2

Name "${PRODUCT}"
Caption "${PRODUCT} ${VERSION} Setup"
UninstallCaption "${PRODUCT} ${VERSION} Uninstall"
BrandingText "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} screen saver setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright the ${PRODUCT} authors"

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "WordFunc.nsh"
!include "Sections.nsh"

Var componentsText   # the components page's top text: names a policy when one chooses the saver
Var policySaver      # that policy's saver, when there is one

!define MUI_ICON "..\src\res\quillmoor.ico"
!define MUI_UNICON "..\src\res\quillmoor.ico"
!define MUI_ABORTWARNING

!define MUI_WELCOMEPAGE_TEXT "Setup will install ${PRODUCT} ${VERSION}, a screen saver of bees chasing a wasp, for you alone: it needs no administrator rights.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_HEADER_TEXT "Notice"
!define MUI_PAGE_HEADER_SUBTEXT "Where ${PRODUCT} comes from."
!define MUI_LICENSEPAGE_TEXT_TOP "Please read the notice below."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$(^ClickNext)"
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "notice.txt"
!define MUI_COMPONENTSPAGE_TEXT_TOP "$componentsText"
!define MUI_COMPONENTSPAGE_NODESC
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Open the screen-saver settings"
!define MUI_FINISHPAGE_RUN_FUNCTION OpenSaverSettings
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_COMPONENTSPAGE_TEXT_TOP "Your ${PRODUCT} settings stay, for a later install, unless you tick the box to remove them. $(^ClickUninstall)"
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

# The saver's file first: when it cannot be written nothing else changes.
Section "${PRODUCT} screen saver (required)" SecFiles
    SectionIn RO
    SetOutPath "$INSTDIR"
    SetOverwrite on
    File "/oname=${PRODUCT}.scr" "${SCR}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"

    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PRODUCT}.scr"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
    WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

# The user's values before the first selection are kept in the uninstall
# entry; each Previous* value exists only when the original did, so that an
# absent value is told from an empty one. Later installs keep that backup.
Section "Make ${PRODUCT} the current screen saver" SecSelect
    ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "PreviousValuesSaved"
    ${If} $0 <> 1
        ClearErrors
        ReadRegStr $1 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
        ${IfNot} ${Errors}
            WriteRegStr HKCU "${UNINSTALL_KEY}" "PreviousScreenSaver" $1
        ${EndIf}
        ClearErrors
        ReadRegStr $1 HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
        ${IfNot} ${Errors}
            WriteRegStr HKCU "${UNINSTALL_KEY}" "PreviousScreenSaveActive" $1
        ${EndIf}
        WriteRegDWORD HKCU "${UNINSTALL_KEY}" "PreviousValuesSaved" 1
    ${EndIf}
    # Fully qualified: only savers in the system folder may be named bare.
    WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$INSTDIR\${PRODUCT}.scr"
    System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i 1, p 0, i ${SPIF_UPDATEINIFILE}|${SPIF_SENDCHANGE}) i .r0'
    DetailPrint "${PRODUCT} is the current screen saver."
SectionEnd

Function .onInit
    SetShellVarContext current
    ClearErrors
    ReadRegStr $policySaver HKCU "${POLICY_KEY}" "SCRNSAVE.EXE"
    ${If} ${Errors}
        StrCpy $componentsText "Untick the second box to install ${PRODUCT} without making it your screen saver. $(^ClickNext)"
        ${GetParameters} $0
        ClearErrors
        ${GetOptions} $0 "/NOSELECT" $1
        ${IfNot} ${Errors}
            !insertmacro UnselectSection ${SecSelect}
        ${EndIf}
    ${Else}
        # Windows obeys the policy instead of the user's value: a choice made
        # here would change nothing the user sees.
        StrCpy $componentsText "A policy of this computer chooses the screen saver ($policySaver), and Windows follows it: ${PRODUCT} is installed, but not selected, and your screen-saver settings stay as they are."
        !insertmacro UnselectSection ${SecSelect}
        !insertmacro SetSectionFlag ${SecSelect} ${SF_RO}
    ${EndIf}

    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
    ${If} $0 != ""
        ${VersionCompare} "${VERSION}" $0 $1
        ${If} $1 = 2
            MessageBox MB_YESNO|MB_ICONQUESTION "${PRODUCT} $0 is installed, which is newer than ${VERSION}.$\r$\n$\r$\nReplace it with ${VERSION}?" /SD IDNO IDYES keep_going
            SetErrorLevel 2
            Quit
            keep_going:
        ${EndIf}
    ${EndIf}
FunctionEnd

Function OpenSaverSettings
    Exec '"$SYSDIR\control.exe" desk.cpl,,@screensaver'
FunctionEnd

Section "un.${PRODUCT} screen saver (required)"
    SectionIn RO
    # The saver's file first: while it runs it cannot be removed, and then
    # nothing else changes either.
    StrCpy $1 "$INSTDIR\${PRODUCT}.scr"
    GetFullPathName /SHORT $2 $1
    retry:
    ClearErrors
    Delete $1
    ${If} ${Errors}
        MessageBox MB_RETRYCANCEL|MB_ICONSTOP "$1 cannot be removed; the screen saver may be running.$\r$\n$\r$\nEnd it and choose Retry, or Cancel." /SD IDCANCEL IDRETRY retry
        SetErrorLevel 2
        Quit
    ${EndIf}

    # The saver values go back only while they still name this copy: a user
    # who chose another saver since keeps that choice.
    ClearErrors
    ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${IfNot} ${Errors}
    ${AndIf} $0 != ""
        GetFullPathName /SHORT $3 $0
        ${If} $0 == $1
        ${OrIf} $3 == $2
            Call un.RestoreSaver
        ${EndIf}
    ${EndIf}

    DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd

Section /o "un.Also remove my ${PRODUCT} settings" SecPurge
    DeleteRegKey HKCU "${SETTINGS_KEY}"
    Delete "$LOCALAPPDATA\${PRODUCT}\diagnostic.log"
    RMDir "$LOCALAPPDATA\${PRODUCT}"
SectionEnd

# Puts back the values saved at the first selection. Without a backup (the
# saver was chosen by hand) the value naming the removed file goes.
Function un.RestoreSaver
    ReadRegDWORD $0 HKCU "${UNINSTALL_KEY}" "PreviousValuesSaved"
    ${If} $0 <> 1
        DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
        Return
    ${EndIf}
    ClearErrors
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "PreviousScreenSaver"
    ${If} ${Errors}
        DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${Else}
        WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" $0
    ${EndIf}
    StrCpy $1 0
    ClearErrors
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "PreviousScreenSaveActive"
    ${If} ${Errors}
        DeleteRegValue HKCU "${DESKTOP_KEY}" "ScreenSaveActive"
    ${Else}
        WriteRegStr HKCU "${DESKTOP_KEY}" "ScreenSaveActive" $0
        ${If} $0 == "1"
            StrCpy $1 1
        ${EndIf}
    ${EndIf}
    # The running session learns the restored state; the registry already holds it.
    System::Call 'user32::SystemParametersInfoW(i ${SPI_SETSCREENSAVEACTIVE}, i r1, p 0, i ${SPIF_SENDCHANGE}) i .r0'
FunctionEnd

# The folder goes last, once everything else is done: it going tells that
# the uninstaller, which runs on from a copy of itself, has finished.
Function un.onUninstSuccess
    Delete "$INSTDIR\Uninstall.exe"
    RMDir "$INSTDIR"
FunctionEnd

Function un.onInit
    SetShellVarContext current
    ${un.GetParameters} $0
    ClearErrors
    ${un.GetOptions} $0 "/PURGE" $1
    ${IfNot} ${Errors}
        !insertmacro SelectSection ${SecPurge}
    ${EndIf}
FunctionEnd
