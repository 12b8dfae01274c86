' Page code run while a call's arguments convert: an object given as an argument runs its
' default property, which here assigns, empties or releases the page's other variables,
' closes the page, or calls the same object again. Each call must answer as the same call
' with the values its arguments had when it began (or, for what the member itself reads
' later, as the type library's Invoke hands them on). Runs against the simulated host.
' Prints "ALL CHECKS PASSED" when nothing failed.

Dim db, page, other, tagname, big, choice, released, pageVariable, closing

' The default property of each is the page code of one case, then its value.
Class Reassign
    Public Default Property Get Value()
        tagname = "FIC101.PV"
        Value = 2
    End Property
End Class

Class EmptiesBig
    Public Item
    Public Default Property Get Value()
        big = Empty
        Value = Item
    End Property
End Class

Class EmptiesChoice
    Public Default Property Get Value()
        choice = Empty
        Value = 1
    End Property
End Class

Class Releases
    Public Default Property Get Value()
        Set released = Nothing
        Value = 0
    End Property
End Class

Class AssignsThePage
    Public Item
    Public Default Property Get Value()
        pageVariable = "no page index now"
        Value = Item
    End Property
End Class

Class ClosesThePage
    Public Item
    Public Default Property Get Value()
        db.DBClose closing
        Value = Item
    End Property
End Class

Class RegistersATag
    Public Default Property Get Value()
        db.AddTagName "FIC101.MODE", 0, 1, page
        Value = 1
    End Property
End Class

Class Value2
    Public Default Property Get Value()
        Value = 2
    End Property
End Class

' "= result" or "Err number: description": what the page saw of the call just made (under
' On Error Resume Next).
Function Seen(result)
    If Err.Number = 0 Then
        Seen = "= " & result
    Else
        Seen = "Err " & Err.Number & ": " & Err.Description
    End If
    Err.Clear
End Function

Dim r, expected, h, hTic, hSp, e, n, pv
Set db = CreateObject("Vantry.DBInterface")
db.DBConnect "plant=demo;loops=12;seed=1"
page = db.NewPage()
hSp = db.AddTagName("FIC101.SP", 0, 2, page)
Check "a page to work on", db.GetTag(hSp, page) <> "", True

' A string variable that a later argument's default property assigns: the name the call
' was given is registered.
tagname = "TIC102.SP"
Set e = New Reassign
h = db.AddTagName(tagname, 0, e, page)
Check "AddTagName: the variable was assigned", tagname, "FIC101.PV"
n = h : pv = page
Check "AddTagName registers the name it was given", RTrim(db.RetTagName(n, pv)), "TIC102.SP"
n = h : pv = page
Check "AddTagName registers it with the Use it was given", RTrim(db.RetUse(n, pv)), "2"

' A long string emptied by a later argument's default property (too long a value: the host
' call refuses it, as it refuses the same string given plainly).
Set e = New EmptiesBig
e.Item = hSp
On Error Resume Next
r = Empty
r = db.PutTag(String(1048576, "7"), hSp, page)
expected = Seen(r)
big = String(1048576, "7")
r = Empty
r = db.PutTag(big, e, page)
r = Seen(r)
On Error GoTo 0
Check "PutTag of a string emptied meanwhile", r, expected
Check "PutTag: the variable was emptied", IsEmpty(big), True
Set e = New EmptiesBig
e.Item = hSp
big = "120.5"
expected = db.PutTag("120.5", hSp, page)
Check "PutTag of a value the host takes", expected, "FIC101.SP set to 120.5 M3/H"
big = "120.5"
Check "PutTag of a short string emptied meanwhile", db.PutTag(big, e, page), expected

' GetChoice's CurrentChoice emptied by Direction's default property.
hTic = db.AddTagName("FIC101.MODE", 0, 1, page)
Call db.GetTag(hTic, page)
expected = db.GetChoice(hTic, "AUTO", 1, page)
choice = "AUTO"
r = db.GetChoice(hTic, choice, New EmptiesChoice, page)
Check "GetChoice with its choice emptied meanwhile", r, expected

' Another argument's object released before its turn: the call sees it as it is then,
' released, as the type library's Invoke does.
On Error Resume Next
r = Empty
r = db.AddTagName("FIC101.PV", 0, Nothing, page)
expected = Seen(r)
Set released = New Value2
r = Empty
r = db.AddTagName("FIC101.PV", New Releases, released, page)
r = Seen(r)
On Error GoTo 0
Check "AddTagName with its Use released meanwhile", r, expected

' An in/out short's variable assigned a string by the other argument's default property:
' the member works on the page index it was given, and leaves the variable as the page
' code left it.
Set e = New AssignsThePage
e.Item = h
pageVariable = page
r = db.RetTagName(e, pageVariable)
Check "RetTagName with its page variable assigned meanwhile", RTrim(r), "TIC102.SP"
Check "RetTagName leaves the page code's value", pageVariable, "no page index now"

' The same object called again from a default property: both registrations hold.
tagname = "TIC102.PV"
n = db.HandleCnt(page)
h = db.AddTagName(tagname, 0, New RegistersATag, page)
Check "AddTagName around another registration", h, n + 2
n = h : pv = page
Check "the outer registration has its own name", RTrim(db.RetTagName(n, pv)), "TIC102.PV"
n = h - 1 : pv = page
Check "the inner registration has its name", RTrim(db.RetTagName(n, pv)), "FIC101.MODE"

' A page closed by a name's default property: MoveTags then works on the page as it is,
' closed, as the same call on a page closed before it answers.
other = db.NewPage()
closing = other
db.DBClose other
expected = db.MoveTags("FIC101.PV", "FIC101.SP", 0, other)
Check "a second page to close", db.NewPage(), other
Set e = New ClosesThePage
e.Item = "FIC101.PV"
r = db.MoveTags(e, "FIC101.SP", 0, other)
Check "MoveTags on a page its name closed", r, expected
Check "MoveTags on an open page", db.MoveTags("FIC101.PV", "FIC101.SP", 0, page), "OK"

' A page closed by a later argument's default property: AddTagName answers as on a page
' closed before the call.
Check "the second page again", db.NewPage(), other
Set e = New ClosesThePage
e.Item = 2
r = db.AddTagName("FIC101.PV", 0, e, other)
expected = db.AddTagName("FIC101.PV", 0, 2, other)
Check "AddTagName on a page its Use closed", r, expected

Finish
