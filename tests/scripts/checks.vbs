' Put before every page script of the suites: Check compares a result with what a page
' expects, value and VarType; Finish prints the verdict that ctest reads and sets the exit code.
Option Explicit

Dim failures
failures = 0

Sub Check(label, actual, expected)
    If VarType(actual) = VarType(expected) And actual = expected Then Exit Sub
    WScript.Echo "FAIL " & label & ": got [" & actual & "] (VarType " & VarType(actual) & _
                 "), expected [" & expected & "] (VarType " & VarType(expected) & ")"
    failures = failures + 1
End Sub

Sub Finish()
    If failures = 0 Then
        WScript.Echo "ALL CHECKS PASSED"
    Else
        WScript.Echo failures & " CHECKS FAILED"
        WScript.Quit 1
    End If
End Sub
