' Without hostlink.dll anywhere the DLL loader looks, a member that needs the host raises
' the automation error "File not found: hostlink (looked for in ...)", naming the folders
' searched; the object stays usable and a later call tries again. Prints "ALL CHECKS PASSED" when nothing failed.

Dim db, page, attempt
Set db = CreateObject("Vantry.DBInterface")
Check "DBConnect", db.DBConnect("plant=demo"), 0

For attempt = 1 To 2
    On Error Resume Next
    page = db.NewPage()
    Check "Err.Number of NewPage, attempt " & attempt, Err.Number, CLng(53)
    Check "Err.Description", Left(Err.Description, 40), "File not found: hostlink (looked for in "
    Check "Err.Description names the folders", InStr(Err.Description, "the system folders, the current folder ") > 0, True
    Check "Err.Source", Err.Source, "Vantry.DBInterface"
    Err.Clear
    On Error GoTo 0
Next

' Members that need no host still answer.
Check "ConnectString", db.ConnectString(), "plant=demo"
Check "GetLastErrMsg", VarType(db.GetLastErrMsg()), vbString
Check "Test", db.Test(), "Functional test verified."

Finish
