# Whether two paths refer to one file, told by the file system rather than by
# the paths' text: a long path, its 8.3 form and a path through another drive
# letter (Wine's Z:) name the same file. Usable in the installer and the
# uninstaller alike.
#   ${FileIdentity} PATH $out      "volume index" of the file or folder, "" when it cannot be opened
#   ${NamesFile} PATH FILE $out    1 when PATH refers to FILE, else 0

!include "LogicLib.nsh"
!include "FileFunc.nsh"
!include "Util.nsh"

!macro FileIdentity_
    Exch $0
    Push $1
    Push $2
    Push $3
    Push $4
    Push $5
    # FILE_READ_ATTRIBUTES, any sharing, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS (folders too).
    System::Call 'kernel32::CreateFileW(w r0, i 0x80, i 7, p 0, i 3, i 0x02000000, p 0) p .r1'
    StrCpy $0 ""
    ${If} $1 P<> -1
        System::Alloc 52  # BY_HANDLE_FILE_INFORMATION: 13 DWORDs
        Pop $2
        System::Call 'kernel32::GetFileInformationByHandle(p r1, p r2) i .r3'
        ${If} $3 <> 0
            # dwVolumeSerialNumber, nFileIndexHigh, nFileIndexLow
            System::Call '*$2(i, i, i, i, i, i, i, i .r3, i, i, i, i .r4, i .r5)'
            StrCpy $0 "$3 $4 $5"
        ${EndIf}
        System::Free $2
        System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
!macroend

!macro FileIdentityCall PATH RESULT
    Push `${PATH}`
    ${CallArtificialFunction} FileIdentity_
    Pop ${RESULT}
!macroend
!define FileIdentity `!insertmacro FileIdentityCall`

# A FILE that exists is matched by its identity. A missing FILE is matched by
# its folder's identity and its name, so a path that cannot be resolved (a
# missing file's 8.3 form, which has none) never matches another missing file.
!macro NamesFile_
    Exch $1  # FILE
    Exch
    Exch $0  # PATH
    Push $2
    Push $3
    Push $4
    StrCpy $4 0
    ${FileIdentity} $1 $2
    ${If} $0 == ""
        # nothing named
    ${ElseIf} $2 != ""
        ${FileIdentity} $0 $3
        ${If} $3 == $2
            StrCpy $4 1
        ${EndIf}
    ${Else}
        ${GetFileName} $0 $2
        ${GetFileName} $1 $3
        ${If} $2 == $3
            ${GetParent} $0 $2
            ${GetParent} $1 $3
            ${FileIdentity} $2 $2
            ${FileIdentity} $3 $3
            ${If} $3 != ""
            ${AndIf} $2 == $3
                StrCpy $4 1
            ${EndIf}
        ${EndIf}
    ${EndIf}
    StrCpy $0 $4
    Pop $4
    Pop $3
    Pop $2
    Exch
    Pop $1
    Exch $0
!macroend

!macro NamesFileCall PATH FILE RESULT
    Push `${PATH}`
    Push `${FILE}`
    ${CallArtificialFunction} NamesFile_
    Pop ${RESULT}
!macroend
!define NamesFile `!insertmacro NamesFileCall`
