' What a page sees when it hands Vantry's members script values of every kind: for each
' parameter kind (by-value short, in/out short, string, variant) a table of values, passed as
' a variable and as a value, with the result or the Err.Number, Err.Description and
' Err.Source it raises. Runs against the simulated host. Prints "ALL CHECKS PASSED" when
' nothing failed.

' An object with a default value, as an ASP Request item is.
Class Holder
    Public Item
    Public Default Property Get Value
        Value = Item
    End Property
End Class

Function Held(item)
    Set Held = New Holder
    Held.Item = item
End Function

Dim db, page
Set db = CreateObject("Vantry.DBInterface")
db.DBConnect "plant=demo;loops=12;seed=1"
page = db.NewPage()
Check "NewPage", page, 0
db.AddTagName "FIC101.PV", 0, 2, page
db.AddTagName "FIC101.SP", 0, 2, page
db.AddTagName "FIC101.MODE", 0, 1, page

' Calls `member` of the table with `value` (by reference, as a variable, or by value) and
' returns what the page sees: "= result" or "Err number: description (source)".
Function Outcome(member, value, byValue)
    Dim r
    On Error Resume Next
    Err.Clear
    Select Case member
        Case "PageDone"
            If byValue Then r = db.PageDone((value)) Else r = db.PageDone(value)
        Case "HandleCnt"
            If byValue Then r = db.HandleCnt((value)) Else r = db.HandleCnt(value)
        Case "DBConnect"
            If byValue Then db.DBConnect (value) Else db.DBConnect value
            If Err.Number = 0 Then r = db.ConnectString()
        Case "MoveTags"
            If byValue Then r = db.MoveTags((value), "FIC105.SP", 0, page) Else r = db.MoveTags(value, "FIC105.SP", 0, page)
        Case "MoveTags to, after an unknown name"
            r = db.MoveTags("NOSUCH.PV", value, 0, page)
        Case "MoveTags to, after a known name"
            r = db.MoveTags("FIC101.SP", value, 0, page)
    End Select
    If Left(r, 16) = "%From Tag Err - " Then r = "%From Tag Err - ..."
    If Err.Number = 0 Then
        Outcome = "= " & r
    Else
        Outcome = "Err " & Err.Number & ": " & Err.Description & " (" & Err.Source & ")"
    End If
    Err.Clear
    On Error GoTo 0
End Function

' One row: the value, passed as a variable and as a value, gives `expected` both ways, and
' the variable keeps its subtype and value.
Sub Row(member, label, value, expected)
    Dim variable, typeBefore
    If IsObject(value) Then Set variable = value Else variable = value
    typeBefore = VarType(variable)
    Check member & "(" & label & ") as a variable", Outcome(member, variable, False), expected
    Check member & "(" & label & ") as a value", Outcome(member, variable, True), expected
    Check member & "(" & label & ") leaves the variable's subtype", VarType(variable), typeBefore
    If Not IsObject(variable) And Not IsArray(variable) And Not IsNull(variable) Then
        Check member & "(" & label & ") leaves the variable's value", CStr(variable), CStr(value)
    End If
End Sub

Const mismatch = "Err 13: Type mismatch (Microsoft VBScript runtime error)"
Const overflow = "Err 6: Overflow (Microsoft VBScript runtime error)"
Const unsupported = "Err 458: Variable uses an Automation type not supported in VBScript (Microsoft VBScript runtime error)"
Const ourMismatch = "Err 13: Type mismatch (Vantry.DBInterface)"

' In/out short: HandleCnt(PageNdx) counts the page's three tags for anything that is 0.
Dim member
member = "HandleCnt"
Row member, "Integer", 0, "= 3"
Row member, "Long", CLng(0), "= 3"
Row member, "Double", 0.4, "= 3"
Row member, "numeric String", "0", "= 3"
Row member, "Empty", Empty, "= 3"
Row member, "False", False, "= 3"
Row member, "object with a default value", Held(0), "= 3"
Row member, "object with a numeric text default", Held("0"), "= 3"
Row member, "other text", "abc", mismatch
Row member, "Null", Null, mismatch
Row member, "70000", 70000, overflow
Row member, "array", Array(0), mismatch
Row member, "Nothing", Nothing, unsupported
Row member, "object whose default is text", Held("abc"), mismatch

' By-value short: PageDone(PageNdx) gives the page back and answers its index, here 0.
member = "PageDone"
Row member, "Integer", 0, "= 0"
Row member, "Long", CLng(0), "= 0"
Row member, "Double", 0.4, "= 0"
Row member, "numeric String", "0", "= 0"
Row member, "Empty", Empty, "= 0"
Row member, "object with a default value", Held(0), "= 0"
Row member, "other text", "abc", mismatch
Row member, "Null", Null, mismatch
Row member, "70000", 70000, overflow
Row member, "array", Array(0), mismatch
Row member, "Nothing", Nothing, unsupported

' String: DBConnect(CString) keeps the text, ConnectString gives it back.
member = "DBConnect"
Row member, "String", "plant=demo", "= plant=demo"
Row member, "Integer", 3, "= 3"
Row member, "Double", 2.5, "= 2.5"
Row member, "True", True, "= -1"  ' the system's coercion, as for any string parameter
Row member, "Empty", Empty, "= "
Row member, "object with a default value", Held("plant=x"), "= plant=x"
Row member, "Null", Null, mismatch
Row member, "array", Array(0), mismatch
Row member, "Nothing", Nothing, unsupported

' Variant: MoveTags(FromTagName, ...) looks the name up in its text form.
member = "MoveTags"
Row member, "tag name", "FIC101.SP", "= OK"
Row member, "object with a default value", Held("FIC101.SP"), "= OK"
Row member, "unknown name", "NOSUCH.PV", "= %From Tag Err - ..."
Row member, "number", 42, "= %From Tag Err - ..."
Row member, "Empty", Empty, "= %From Tag Err - ..."
Row member, "Null", Null, ourMismatch
Row member, "array", Array(0), ourMismatch
Row member, "Nothing", Nothing, ourMismatch

' Each name is converted at its turn: an unknown FromTagName ends the call before
' ToTagName, which has no text, is looked at.
Check "MoveTags(unknown, array)", Outcome("MoveTags to, after an unknown name", Array(1), False), _
      "= %From Tag Err - ..."
Check "MoveTags(known, array)", Outcome("MoveTags to, after a known name", Array(1), False), ourMismatch

Finish
