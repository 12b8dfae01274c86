' A page's road through Vantry.dll against the simulated host, checked as a page sees it:
' results and their VarType, variables handed to by-reference parameters, automation errors
' in Err with the object still usable. Prints "ALL CHECKS PASSED" when nothing failed.

Dim connect
connect = "plant=demo;loops=12;seed=1"
If WScript.Arguments.Count > 0 Then connect = WScript.Arguments(0)

Dim db, page
Set db = CreateObject("Vantry.DBInterface")
Check "Test", db.Test(), "Functional test verified."
Check "DBConnect", db.DBConnect(connect), 0
Check "ConnectString", db.ConnectString(), connect
Check "CSLen", db.CSLen(), CInt(Len(connect))

page = db.NewPage()
Check "NewPage", page, 0
Check "GetLastErrMsg", db.GetLastErrMsg(), "Last Open OK"

' Registration: shorts back, names padded to 80 characters as the host spells them.
Dim pv, sp, mode
pv = db.AddTagName("fic101.pv", 0, 2, page)
sp = db.AddTagName("FIC101.SP", 0, 2, page)
mode = db.AddTagName("FIC101.MODE", 0, 1, page)
Check "AddTagName", pv, 1
Check "AddTagName VarType", VarType(mode), vbInteger
Check "AddTagName of an unknown name", db.AddTagName("NOSUCH.PV", 0, 2, page), -2
Check "RetTagName", db.RetTagName(pv, page), "FIC101.PV" & Space(71)
Check "RetUse", db.RetUse(mode, page), "1"

' HandleCnt takes its page index by reference: a variable of any numeric subtype, a literal,
' an expression; the variable keeps its subtype and value.
Dim asLong, asText, asDouble
asLong = CLng(page)
asText = CStr(page)
asDouble = CDbl(page)
Check "HandleCnt(variable)", db.HandleCnt(page), 3
Check "HandleCnt(Long)", db.HandleCnt(asLong), 3
Check "HandleCnt(String)", db.HandleCnt(asText), 3
Check "HandleCnt(Double)", db.HandleCnt(asDouble), 3
Check "HandleCnt(literal)", db.HandleCnt(0), 3
Check "HandleCnt(expression)", db.HandleCnt(page + 0), 3
Check "Long variable after the call", VarType(asLong), vbLong
Check "String variable after the call", asText, "0"
Check "HandleCnt of a page outside 0 to 5", db.HandleCnt(6), -1

' A never-written entry comes back whole: 80 NUL characters.
Dim last
last = 1200
Check "RetTagName of a never-written entry", db.RetTagName(last, page), String(80, Chr(0))
Check "ClearDBBuf", VarType(db.ClearDBBuf(page)), vbInteger

' Reading, writing and the displays give strings.
Check "GetTag VarType", VarType(db.GetTag(pv, page)), vbString
Check "GetTag of the mode", db.GetTag(mode, page), "AUTO"
Check "GetChoice", db.GetChoice(mode, "AUTO", -1, page), "MAN"
Check "PutTag", db.PutTag("120", sp, page), "FIC101.SP set to 120.0 M3/H"
Check "PutTag out of range", Left(db.PutTag("999", sp, page), 1), "%"
Check "EntryPrompt VarType", VarType(db.EntryPrompt(sp, page)), vbString
Check "SetDetail VarType", VarType(db.SetDetail(pv, page)), vbString
Check "MoveTags", db.MoveTags("FIC101.SP", "FIC105.SP", 0, page), "OK"
Check "NextUpdateNoWait VarType", VarType(db.NextUpdateNoWait(page)), vbInteger
Dim changed
changed = db.GetNextUpdate(page)
Check "GetNextUpdate VarType", VarType(changed), vbInteger
Check "GetNextUpdate hands out a registered handle", changed >= 1 And changed <= 3, True

' An automation error: a null name has no text (type mismatch, 13). Err carries it, the
' object stays usable.
On Error Resume Next
Dim moved
moved = db.MoveTags(Null, "FIC101.SP", 0, page)
Check "Err.Number of a null MoveTags name", Err.Number, CLng(13)
Check "Err.Description", Err.Description, "Type mismatch"
Check "Err.Source", Err.Source, "Vantry.DBInterface"
Err.Clear
On Error GoTo 0
Check "usable after the error", db.GetTag(mode, page), "AUTO"

' The directory: no server answers here, so the count is the 16-bit 0 of a failure.
Dim zelvan
Set zelvan = CreateObject("Vantry.ZelvanInfo")
Check "NumDataSources VarType", VarType(zelvan.NumDataSources("NOSERVER")), vbInteger
Check "NumDataSources", zelvan.NumDataSources("NOSERVER"), 0
Check "OrdoServerName VarType", VarType(zelvan.OrdoServerName(0)), vbString

Check "PageDone", db.PageDone(page), 0
Check "HandleCnt after PageDone", db.HandleCnt(page), 0
Check "DBClose", db.DBClose(page), 0

Finish
