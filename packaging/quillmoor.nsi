# Per-user installer of the screen saver. Built by make_installer.sh, which
# passes VERSION (from src/common/version.h), SCR (the built Quillmoor.scr),
# PICTURE (the Welcome and Finish pages' 164 x 314 bitmap) and OUTFILE.
#   Quillmoor-Setup-<version>.exe [/S] [/NOSELECT] [/D=folder]
#   Uninstall.exe [/S] [/PURGE]
# Exit codes: 0 done, 1 cancelled, 2 an error (nothing changed when the
# installed version is newer, or the saver's file could not be written).

!ifndef VERSION | SCR | PICTURE | OUTFILE
  !error "define VERSION, SCR, PICTURE and OUTFILE"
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
!include "WinMessages.nsh"
!include "file_identity.nsh"

Var componentsText   # the components page's top text: names a policy when one chooses the saver
Var policySaver      # that policy's saver, when there is one
Var previousFolder   # where the uninstall entry says the installed copy is, "" when none
Var namesInstalled   # 1 when SCRNSAVE.EXE named the installed copy before this install
Var moving           # 1 when that copy is in another folder than the one installed into now

!define MUI_ICON "..\src\res\quillmoor.ico"
!define MUI_UNICON "..\src\res\quillmoor.ico"
!define MUI_ABORTWARNING
!define MUI_WELCOMEFINISHPAGE_BITMAP "${PICTURE}"
# The page's height, the picture's shape: at 96 DPI the swarm shows pixel for pixel.
!define MUI_WELCOMEFINISHPAGE_BITMAP_STRETCH AspectFitHeight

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
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.HideSpaceRequired
!define MUI_COMPONENTSPAGE_TEXT_TOP "Your ${PRODUCT} settings stay, for a later install, unless you tick the box to remove them. $(^ClickUninstall)"
!insertmacro MUI_UNPAGE_COMPONENTS
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

# REMOVE_SAVER_FILE PATH: deletes the saver's file, or ends with exit code 2
# when it cannot (it runs) and the user cancels; nothing else has changed then.
!macro REMOVE_SAVER_FILE PATH
    remove_retry:
    ClearErrors
    Delete "${PATH}"
    ${If} ${Errors}
        MessageBox MB_RETRYCANCEL|MB_ICONSTOP "${PATH} cannot be removed; the screen saver may be running.$\r$\n$\r$\nEnd it and choose Retry, or Cancel." /SD IDCANCEL IDRETRY remove_retry
        SetErrorLevel 2
        Quit
    ${EndIf}
!macroend

# The saver's files first: a running saver, whose file can be neither
# replaced nor moved, stops the install before anything else changes.
Section "${PRODUCT} screen saver (required)" SecFiles
    SectionIn RO
    # Decided before anything changes, by what the paths refer to.
    ReadRegStr $previousFolder HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${NamesFile} $0 "$INSTDIR\${PRODUCT}.scr" $namesInstalled
    ${If} $namesInstalled <> 1
    ${AndIf} $previousFolder != ""
        ${NamesFile} $0 "$previousFolder\${PRODUCT}.scr" $namesInstalled
    ${EndIf}
    ${FileIdentity} $previousFolder $1
    ${FileIdentity} $INSTDIR $2
    StrCpy $moving 0
    ${If} $1 != ""
    ${AndIf} $1 != $2
        StrCpy $moving 1
        # An upgrade into another folder: the old copy goes, or nothing changes.
        !insertmacro REMOVE_SAVER_FILE "$previousFolder\${PRODUCT}.scr"
    ${EndIf}

    SetOutPath "$INSTDIR"
    SetOverwrite on
    File "/oname=${PRODUCT}.scr" "${SCR}"
    WriteUninstaller "$INSTDIR\Uninstall.exe"
    ${If} $moving = 1
        Delete "$previousFolder\Uninstall.exe"
        RMDir "$previousFolder"
    ${EndIf}

    # The backup is true only while the user's saver is still this copy: after
    # another choice it would bring back values older than that choice.
    ${If} $namesInstalled <> 1
        DeleteRegValue HKCU "${UNINSTALL_KEY}" "PreviousScreenSaver"
        DeleteRegValue HKCU "${UNINSTALL_KEY}" "PreviousScreenSaveActive"
        DeleteRegValue HKCU "${UNINSTALL_KEY}" "PreviousValuesSaved"
    ${ElseIf} $moving = 1
        # The user's choice follows the copy into its new folder.
        WriteRegStr HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE" "$INSTDIR\${PRODUCT}.scr"
    ${EndIf}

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

# The user's values before the selection are kept in the uninstall entry;
# each Previous* value exists only when the original did, so that an absent
# value is told from an empty one. While the saver is this copy, a later
# install keeps what there is: the values then name this copy, not the user's.
Section "Make ${PRODUCT} the current screen saver" SecSelect
    ${If} $namesInstalled <> 1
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
    # Decided before anything is deleted, by what the paths refer to, whatever
    # path this uninstaller was started through: the entry is this copy's when
    # its InstallLocation is this folder; the user's saver is this copy when
    # SCRNSAVE.EXE names this folder's file.
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${FileIdentity} $0 $1
    ${FileIdentity} $INSTDIR $2
    StrCpy $3 0
    ${If} $1 != ""
    ${AndIf} $1 == $2
        StrCpy $3 1
    ${EndIf}
    ReadRegStr $0 HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
    ${NamesFile} $0 "$INSTDIR\${PRODUCT}.scr" $4

    # The saver's file first: while it runs it cannot be removed, and then
    # nothing else changes either.
    !insertmacro REMOVE_SAVER_FILE "$INSTDIR\${PRODUCT}.scr"

    # The saver values go back only while they name this copy: a user who
    # chose another saver since keeps that choice. A copy the entry does not
    # name has no backup: only the value naming the removed file goes.
    ${If} $4 = 1
        ${If} $3 = 1
            Call un.RestoreSaver
        ${Else}
            DeleteRegValue HKCU "${DESKTOP_KEY}" "SCRNSAVE.EXE"
        ${EndIf}
    ${EndIf}
    ${If} $3 = 1
        DeleteRegKey HKCU "${UNINSTALL_KEY}"
    ${EndIf}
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

# The purge section's size is nothing: a "Space required: 0.0 KB" line says nothing.
Function un.HideSpaceRequired
    FindWindow $0 "#32770" "" $HWNDPARENT
    GetDlgItem $0 $0 1023
    ShowWindow $0 ${SW_HIDE}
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
