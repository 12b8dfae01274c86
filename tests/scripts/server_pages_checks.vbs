' After an example server page has run against the simulated host: what it wrote, checked
' against what the host itself says, by Scenario. Prints "ALL CHECKS PASSED" when nothing
' failed.

' A tag's value as the host has it now, read by an object of its own.
Function HostValue(tagName)
    Dim truth, page, handle
    Set truth = WScript.CreateObject("Vantry.DBInterface")
    truth.DBConnect "plant=demo"
    page = truth.NewPage()
    handle = truth.AddTagName(tagName, 0, 2, page)
    HostValue = truth.GetTag(handle, page)
    truth.PageDone page
End Function

Function Contains(text, part)
    Contains = InStr(text, part) > 0
End Function

Sub Report(label, ok)
    Check label, ok, True
    If Not ok Then WScript.Echo "  the page wrote: " & Response.Output
End Sub

Dim pageOutput, loopName
pageOutput = Response.Output
Select Case Scenario
    Case "overview"
        For Each loopName In Array("FIC101", "TIC102", "LIC103", "PIC104", "FIC105")
            Report "a row for " & loopName, Contains(pageOutput, "<tr><td>" & loopName & "</td>")
        Next
        Report "no failed cell", Not Contains(pageOutput, "class=""failed""")
        ' A set point stays where it is: the table shows the host's own.
        Report "FIC101.SP as the host has it", Contains(pageOutput, "<td>" & HostValue("FIC101.SP") & "</td>")
    Case "form"
        Report "the form", Contains(pageOutput, "<form method=""post""") And Contains(pageOutput, "<option>FIC105</option>")
        Report "no reply before a write", Not Contains(pageOutput, "Refused") And Not Contains(pageOutput, "the host says")
    Case "write"
        Report "the host's reply", Contains(pageOutput, "the host says: FIC101.SP set to 130.0")
        Check "FIC101.SP at the host", CDbl(HostValue("FIC101.SP")), CDbl(130)
        Report "the loop stays chosen", Contains(pageOutput, "<option selected>FIC101</option>")
    Case "out-of-range"
        Report "the host's refusal", Contains(pageOutput, "<p class=""refused"">Refused: ")
        Check "TIC102.SP not written", CDbl(HostValue("TIC102.SP")) <> CDbl(999), True
    Case "unknown-loop"
        Report "refused before any host call", Contains(pageOutput, "Refused: Choose one of the loops")
    Case Else
        Check "scenario", Scenario, "overview, form, write, out-of-range or unknown-loop"
End Select
Finish
