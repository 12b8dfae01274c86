' COUNT requests of a 50-tag page by ProgID, as a server page makes them: the object, its page,
' 50 tags registered and read, the page given back, the object released. Prints the first
' request's milliseconds (the first activation in the process) and the mean of the others.
'   cscript //nologo requests.vbs COUNT
Option Explicit
Dim count, prefixes, fields, names(49), i, loopIndex, f, started, firstMs, restMs, t0
count = 1000
If WScript.Arguments.Count > 0 Then count = CLng(WScript.Arguments(0))
prefixes = Array("FIC", "TIC", "LIC", "PIC")
fields = Array("PV", "SP", "OP", "MODE", "DESC")
For loopIndex = 0 To 9
    For f = 0 To 4
        names(loopIndex * 5 + f) = prefixes(loopIndex Mod 4) & CStr(101 + loopIndex) & "." & fields(f)
    Next
Next

Function OneRequest()
    Dim db, page, h, n, value, use
    Set db = CreateObject("Vantry.DBInterface")
    db.DBConnect "plant=demo;loops=12;seed=1"
    page = db.NewPage()
    For n = 0 To 49
        use = 2 ' real, but the mode and the description are text
        If InStr(names(n), ".MODE") > 0 Or InStr(names(n), ".DESC") > 0 Then use = 1
        h = db.AddTagName(names(n), 0, use, page)
    Next
    OneRequest = True
    For h = 1 To 50
        value = db.GetTag(h, page)
        If Left(value, 1) = "%" Then OneRequest = False
    Next
    db.PageDone page
    Set db = Nothing
End Function

t0 = Timer
If Not OneRequest() Then WScript.Echo "FAIL the first request": WScript.Quit 1
firstMs = (Timer - t0) * 1000
started = Timer
For i = 2 To count
    If Not OneRequest() Then WScript.Echo "FAIL request " & i: WScript.Quit 1
Next
restMs = (Timer - started) * 1000 / (count - 1)
WScript.Echo "script requests: " & FormatNumber(restMs, 3) & " ms mean, " & FormatNumber(firstMs, 1) & " ms first (" & count & " requests of 50 tags by ProgID)"
