' A page over a host library that writes 64 bytes past the value buffer of hcgetas (armed by
' the connect string): the read raises error 49 naming the entry point, the script goes on,
' that object refuses every further host call, and a new object works. Prints
' "ALL CHECKS PASSED" when nothing failed.

Sub CheckOverrun(label)
    Check label & " Err.Number", Err.Number, CLng(49)
    Check label & " Err.Description", Err.Description, "hostlink wrote past a buffer in hcgetas"
    Check label & " Err.Source", Err.Source, "Vantry.DBInterface"
    Err.Clear
End Sub

Dim db, page, h, result
Set db = CreateObject("Vantry.DBInterface")
db.DBConnect "plant=any;overrun=hcgetas/0/64"
page = db.NewPage()
h = db.AddTagName("FIC101.PV", 0, 1, page)

On Error Resume Next
result = db.GetTag(h, page)
CheckOverrun "the read"
result = db.PutTag("130", h, page)
CheckOverrun "a write afterwards"
result = db.NewPage()
CheckOverrun "a new page afterwards"
result = db.LastComMsg()
CheckOverrun "the library's message afterwards"
On Error GoTo 0

Check "members without a host call", db.Test(), "Functional test verified."
Check "the connect string", db.ConnectString(), "plant=any;overrun=hcgetas/0/64"
Set db = Nothing

Dim other
Set other = CreateObject("Vantry.DBInterface")
other.DBConnect "plant=any"
page = other.NewPage()
h = other.AddTagName("FIC101.PV", 0, 1, page)
Check "a new object reads", other.GetTag(h, page), "V1"
Check "a new object writes", other.PutTag("130", h, page), "OK"

Finish
