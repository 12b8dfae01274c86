' The component's faults as a page sees them, each in the family that scripts test by
' Err.Number, with the object still usable afterwards. Runs beside a host library that sets a
' negative message length and lacks GetLastComMsg. Prints "ALL CHECKS PASSED" when nothing
' failed.

Dim db
Set db = CreateObject("Vantry.DBInterface")

Sub Raises(label, member, number, description)
    Dim r
    On Error Resume Next
    Err.Clear
    Select Case member
        Case "NewPage": r = db.NewPage()
        Case "LastComMsg": r = db.LastComMsg()
        Case "MoveTags": r = db.MoveTags(Null, "FIC101.SP", 0, 0)
    End Select
    Check label & " Err.Number", Err.Number, CLng(number)
    Check label & " Err.Description", Err.Description, description
    Check label & " Err.Source", Err.Source, "Vantry.DBInterface"
    Err.Clear
    On Error GoTo 0
End Sub

Raises "a negative length from the host library", "NewPage", 5, "Invalid procedure call or argument"
Raises "a missing entry point", "LastComMsg", 453, "Can't find DLL entry point GetLastComMsg in hostlink"
Raises "a name without text", "MoveTags", 13, "Type mismatch"
Raises "a negative length again", "NewPage", 5, "Invalid procedure call or argument"
Check "usable afterwards", db.Test(), "Functional test verified."

Finish
