' The road of a typical operator page, in the script language pages are written in: connect,
' register a dozen tags, read them into a table, change a set point, step a loop's mode, ask
' for an entry prompt and a detail, watch live changes for a few seconds, give the page back.
'
' Run with cscript once Vantry.dll is registered (regsvr32 Vantry.dll, or the package) and
' hostlink.dll - the live host library or the simulated one - is beside Vantry.dll: it is
' looked for there first, and only then in the usual search order (the program's folder, the
' system folders, the current folder, PATH). The package puts the simulated one in
' Simulator\ under its folder; copy it up beside Vantry.dll where no plant's library is.
'     cscript //nologo live_page.vbs ["connect string"]
Option Explicit

Const AsciiUse = 1
Const RealUse = 2
Const WatchSeconds = 8

Dim connect
connect = "plant=demo;loops=12;seed=7"
If WScript.Arguments.Count > 0 Then connect = WScript.Arguments(0)

Dim names, uses, handles(11), stored(11), i
names = Array("FIC101.PV", "FIC101.SP", "FIC101.OP", "FIC101.MODE", "FIC101.DESC", "tic102.pv", _
              "TIC102.SP", "TIC102.MODE", "LIC103.PV", "PIC104.PV", "FIC105.SP", "TIC106.SP")
uses = Array(RealUse, RealUse, RealUse, AsciiUse, AsciiUse, RealUse, _
             RealUse, AsciiUse, RealUse, RealUse, RealUse, RealUse)
Const PV = 1, SP = 2, OP = 3, MODE = 4

Sub Heading(title)
    WScript.Echo ""
    WScript.Echo "== " & title
End Sub

Function Pad(text, width)
    If Len(text) < width Then Pad = text & Space(width - Len(text)) Else Pad = text
End Function

' The name as the host spells it: registration stores it padded to 80 characters.
Function StoredName(db, handle, page)
    StoredName = RTrim(db.RetTagName(handle, page))
End Function

Dim db, page
Set db = CreateObject("Vantry.DBInterface")

Heading "Connect"
db.DBConnect connect
WScript.Echo "DBConnect(""" & connect & """)"
On Error Resume Next
page = db.NewPage()
If Err.Number <> 0 Then
    WScript.Echo "The host library could not be used: " & Err.Description & " (error " & Err.Number & ")"
    WScript.Echo "Put hostlink.dll where the DLL loader finds it (the current folder or PATH) and try again."
    WScript.Quit 2
End If
On Error GoTo 0
WScript.Echo "NewPage        -> " & page
WScript.Echo "GetLastErrMsg  -> " & db.GetLastErrMsg()
WScript.Echo "LastComMsg     -> " & db.LastComMsg()
If page < 0 Then WScript.Quit 1

Heading "Register tags"
For i = 0 To UBound(names)
    handles(i) = db.AddTagName(names(i), 0, uses(i), page)
    stored(i) = StoredName(db, handles(i), page)
    WScript.Echo "AddTagName(" & Pad(names(i), 12) & " use " & uses(i) & ") -> handle " & handles(i)
Next
Dim unknown
unknown = db.AddTagName("FIC999.PV", 0, RealUse, page)
WScript.Echo "AddTagName(" & Pad("FIC999.PV", 12) & " use " & RealUse & ") -> " & unknown & _
             "  (the host does not know this name)"
WScript.Echo "LastComMsg     -> " & db.LastComMsg()
WScript.Echo "HandleCnt      -> " & db.HandleCnt(page) & " tags on page " & page

Heading "Read every tag (the first GetTag creates the handles and fills the cache)"
WScript.Echo "handle  " & Pad("tag", 12) & "  use   value"
For i = 0 To UBound(names)
    Dim kind
    If uses(i) = RealUse Then kind = "real" Else kind = "text"
    WScript.Echo Right("     " & handles(i), 6) & "  " & Pad(stored(i), 12) & "  " & kind & "  " & _
                 db.GetTag(handles(i), page)
Next

Heading "Write"
WScript.Echo "PutTag(""130"", FIC101.SP)  -> " & db.PutTag("130", SP, page)
WScript.Echo "PutTag(""999"", FIC101.SP)  -> " & db.PutTag("999", SP, page)
WScript.Echo "PutTag(""40"", FIC101.OP)   -> " & db.PutTag("40", OP, page)
WScript.Echo "GetTag(FIC101.SP)         -> " & db.GetTag(SP, page) & _
             "  (the cache holds the old value until an update)"

Heading "Step the mode with GetChoice, then write it"
Dim current, up, down
current = db.GetTag(MODE, page)
up = db.GetChoice(MODE, current, 1, page)
down = db.GetChoice(MODE, current, -1, page)
WScript.Echo "GetChoice(FIC101.MODE, """ & current & """, +1) -> " & up
WScript.Echo "GetChoice(FIC101.MODE, """ & current & """, -1) -> " & down
WScript.Echo "PutTag(""" & down & """, FIC101.MODE)      -> " & db.PutTag(down, MODE, page)
WScript.Echo "PutTag(""40"", FIC101.OP)         -> " & db.PutTag("40", OP, page)

Heading "Entry prompt, detail request and a move"
WScript.Echo "EntryPrompt(FIC101.SP) -> " & db.EntryPrompt(SP, page) & "  (field width/decimals/prompt)"
WScript.Echo "SetDetail(FIC101.PV)   -> " & db.SetDetail(PV, page)
WScript.Echo "MoveTags(FIC101.SP -> FIC105.SP) -> " & db.MoveTags("FIC101.SP", "FIC105.SP", 0, page)

Heading "Watch live changes for a few seconds (GetNextUpdate, then GetTag)"
Dim start, changes, handle, elapsed
start = Timer
changes = 0
Do
    elapsed = Timer - start
    If elapsed < 0 Then elapsed = elapsed + 86400  ' past midnight
    If elapsed >= WatchSeconds Then Exit Do
    handle = db.GetNextUpdate(page)
    elapsed = FormatNumber(Timer - start, 1)
    If handle = 0 Then
        WScript.Echo "  " & elapsed & "s  no change within the wait"
    ElseIf handle < 0 Then
        WScript.Echo "  " & elapsed & "s  GetNextUpdate -> " & handle & " (link problem; every handle is queued again)"
    ElseIf handle <= UBound(names) + 1 Then
        changes = changes + 1
        WScript.Echo "  " & elapsed & "s  " & Pad(stored(handle - 1), 12) & " = " & db.GetTag(handle, page)
    End If
Loop
WScript.Echo changes & " changes in " & WatchSeconds & " seconds"

Heading "Give the page back"
WScript.Echo "PageDone(" & page & ")    -> " & db.PageDone(page)
WScript.Echo "HandleCnt      -> " & db.HandleCnt(page)
