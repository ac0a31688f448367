; Whether the WebView2 runtime that Brisvane's loader would use is on this computer, by the
; loader's own rules (loader-win32/RuntimeSearch.h): a fixed-version folder named by
; WEBVIEW2_BROWSER_EXECUTABLE_FOLDER, else an EdgeUpdate client-state entry of the stable or a
; preview channel, per machine or per user, naming a folder of version 86.0.616.0 or later that
; holds the runtime's client library. The installer installs either way; it only tells.
!include LogicLib.nsh
!include FileFunc.nsh
!include WordFunc.nsh

!define BRISVANE_CLIENT "EBWebView\x64\EmbeddedBrowserWebView.dll"
!define BRISVANE_CLIENT_STATE "Software\Microsoft\EdgeUpdate\ClientState"

; $R0 := the folder the entry names when it counts, unless an earlier one did.
!macro BrisvaneRuntimeEntry ROOT CHANNEL
  ${If} $R0 == ""
    ReadRegStr $R1 ${ROOT} "${BRISVANE_CLIENT_STATE}\${CHANNEL}" "EBWebView"
    ${If} $R1 != ""
    ${AndIf} ${FileExists} "$R1\${BRISVANE_CLIENT}"
      ${GetFileName} "$R1" $R2
      ${VersionCompare} "$R2" "86.0.616.0" $R3
      ${If} $R3 != 2
        StrCpy $R0 $R1
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

; $R0 := the runtime's folder, or "" when there is none.
Function BrisvaneFindRuntime
  StrCpy $R0 ""
  ReadEnvStr $R1 WEBVIEW2_BROWSER_EXECUTABLE_FOLDER
  ${If} $R1 != ""
    ${If} ${FileExists} "$R1\${BRISVANE_CLIENT}"
      StrCpy $R0 $R1
    ${EndIf}
    Return
  ${EndIf}
  ; The per-machine entries live in the 32-bit view.
  SetRegView 32
  !insertmacro BrisvaneRuntimeEntry HKLM "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
  !insertmacro BrisvaneRuntimeEntry HKCU "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
  !insertmacro BrisvaneRuntimeEntry HKLM "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"
  !insertmacro BrisvaneRuntimeEntry HKCU "{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"
  !insertmacro BrisvaneRuntimeEntry HKLM "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"
  !insertmacro BrisvaneRuntimeEntry HKCU "{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"
  !insertmacro BrisvaneRuntimeEntry HKLM "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"
  !insertmacro BrisvaneRuntimeEntry HKCU "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"
  SetRegView default
FunctionEnd

; Says, in the log and (unless silent) in a box, that the runtime is missing and where it comes from.
Function BrisvaneWarnWithoutRuntime
  Call BrisvaneFindRuntime
  ${If} $R0 == ""
    DetailPrint "The Microsoft Edge WebView2 Runtime was not found."
    MessageBox MB_OK|MB_ICONEXCLAMATION "Brisvane shows pages with the Microsoft Edge WebView2 Runtime, which was not found on this computer.$\r$\n$\r$\nWindows 10 and 11 usually come with it. Otherwise, get the Evergreen Runtime from Microsoft: https://developer.microsoft.com/microsoft-edge/webview2/$\r$\n$\r$\nBrisvane is installed anyway and will start once the runtime is there." /SD IDOK
  ${EndIf}
FunctionEnd
