' Variant results as a page sees them, through the identity suite's test servers: the
' metabase's values in the subtype the metabase gave, and the directory's count as a Long
' (a failure is the Integer 0). Prints "ALL CHECKS PASSED" when nothing failed.
Option Explicit

Dim failures
failures = 0

Sub Check(label, actual, expected)
    If VarType(actual) = VarType(expected) And actual = expected Then Exit Sub
    WScript.Echo "FAIL " & label & ": got [" & actual & "] (VarType " & VarType(actual) & _
                 "), expected [" & expected & "] (VarType " & VarType(expected) & ")"
    failures = failures + 1
End Sub

Dim db
Set db = CreateObject("Vantry.DBInterface")
Check "AnonymousUser", db.AnonymousUser("/Sales"), "IUSR_SALES"
Check "DefaultDomain, untrimmed", db.DefaultDomain("/Sales"), "  CORP  "
Check "AnonymousUser that the metabase holds as Null", VarType(db.AnonymousUser("/Ops")), vbNull
Check "DefaultDomain of a path the metabase does not know", db.DefaultDomain("Sales"), "%Oops"

Dim zelvan
Set zelvan = CreateObject("Vantry.ZelvanInfo")
Check "NumDataSources", zelvan.NumDataSources("ZSERVER"), CLng(2)
Check "NumDataSources of an unknown server", zelvan.NumDataSources("NOSERVER"), 0
Check "NumDataSources again", zelvan.NumDataSources("ZSERVER"), CLng(2)
Check "OrdoServerName VarType", VarType(zelvan.OrdoServerName(0)), vbString
Check "NodeNum VarType", VarType(zelvan.NodeNum(0)), vbString

If failures = 0 Then
    WScript.Echo "ALL CHECKS PASSED"
Else
    WScript.Echo failures & " CHECKS FAILED"
    WScript.Quit 1
End If
