' What a VBScript page feels of Vantry: a refresh of 1200 cached tags against the same loop
' around VBScript's own Len and around nothing, and creating and releasing each class against
' Scripting.Dictionary. Each loop is timed in trials that alternate with the others' and last
' long enough for Timer's steps (1/256 s); the best trial counts. Prints "figure NAME MS" lines,
' milliseconds per loop, for vantry_com_bench.
Option Explicit

Const kTrials = 5
Const kTrialSeconds = 0.4
Const kTags = 1200

Dim db, page, text
Set db = CreateObject("Vantry.DBInterface")
db.DBConnect "plant=demo;loops=240;seed=1"
page = db.NewPage()
OpenFullPage
text = "FIC101.PV"

' 240 loops of the simulated plant, five tags each: a full page.
Sub OpenFullPage()
    Dim prefixes, i, name, suffix
    prefixes = Array("FIC", "TIC", "LIC", "PIC")
    For i = 0 To 239
        name = prefixes(i Mod 4) & (101 + i)
        For Each suffix In Array(".PV", ".SP", ".OP")
            db.AddTagName name & suffix, 0, 2, page
        Next
        For Each suffix In Array(".MODE", ".DESC")
            db.AddTagName name & suffix, 0, 1, page
        Next
    Next
    If db.HandleCnt(page) <> kTags Then Err.Raise 5, , "the page holds " & db.HandleCnt(page) & " tags"
    Dim first: first = db.GetTag(1, page)  ' creates the handles and fills the cache
End Sub

Function Elapsed(start)
    Elapsed = Timer - start
    If Elapsed < 0 Then Elapsed = Elapsed + 86400  ' past midnight
End Function

' Seconds for `reps` rounds of one loop of kTags iterations.
Function RunLoop(kind, reps)
    Dim r, h, value, start
    start = Timer
    Select Case kind
    Case "refresh"
        For r = 1 To reps
            For h = 1 To kTags
                value = db.GetTag(h, page)
            Next
        Next
    Case "builtin"
        For r = 1 To reps
            For h = 1 To kTags
                value = Len(text)
            Next
        Next
    Case "empty"
        For r = 1 To reps
            For h = 1 To kTags
            Next
        Next
    End Select
    RunLoop = Elapsed(start)
End Function

' Seconds for `reps` creations and releases of `progId`.
Function RunCreate(progId, reps)
    Dim r, o, start
    start = Timer
    For r = 1 To reps
        Set o = CreateObject(progId)
        Set o = Nothing
    Next
    RunCreate = Elapsed(start)
End Function

Function RunOne(kind, reps)
    If Left(kind, 7) = "create " Then
        RunOne = RunCreate(Mid(kind, 8), reps)
    Else
        RunOne = RunLoop(kind, reps)
    End If
End Function

' Rounds per trial, doubled until a trial lasts kTrialSeconds.
Function RepsFor(kind)
    Dim reps: reps = 1
    Do While RunOne(kind, reps) < kTrialSeconds
        reps = reps * 2
    Loop
    RepsFor = reps
End Function

Dim kinds, reps(5), best(5), i, trial, seconds
kinds = Array("refresh", "builtin", "empty", "create Vantry.DBInterface", "create Vantry.ZelvanInfo", _
              "create Scripting.Dictionary")
For i = 0 To UBound(kinds)
    reps(i) = RepsFor(kinds(i))
    best(i) = 1E+300
Next
For trial = 1 To kTrials
    For i = 0 To UBound(kinds)
        seconds = RunOne(kinds(i), reps(i)) / reps(i)
        If seconds < best(i) Then best(i) = seconds
    Next
Next
For i = 0 To UBound(kinds)
    WScript.Echo "figure vbs." & Replace(kinds(i), " ", "_") & " " & (best(i) * 1000)
Next
