<%@ Language=VBScript %>
<%
' The plant at a glance: one row per control loop with its description, measured value, set
' point, output and mode, read live from the host through Vantry. A classic server page;
' copy it into a web site's folder once Vantry is installed and the plant's hostlink.dll is
' beside Vantry.dll.
Option Explicit

Const ConnectString = "plant=demo"   ' the plant's connect string
Const AsciiUse = 1, RealUse = 2
Dim loops, fields, uses
loops = Array("FIC101", "TIC102", "LIC103", "PIC104", "FIC105")
fields = Array("DESC", "PV", "SP", "OP", "MODE")
uses = Array(AsciiUse, RealUse, RealUse, RealUse, AsciiUse)

' A value for the table: the host's failures begin with "%" and are shown as such.
Function Cell(value)
    If Left(value, 1) = "%" Then
        Cell = "<td class=""failed"">" & Server.HTMLEncode(value) & "</td>"
    Else
        Cell = "<td>" & Server.HTMLEncode(value) & "</td>"
    End If
End Function

Dim db, page, handles, i, j
Set db = Server.CreateObject("Vantry.DBInterface")
db.DBConnect ConnectString
page = db.NewPage()
%>
<html>
<head><title>Plant overview</title></head>
<body>
<h1>Plant overview</h1>
<%
If page < 0 Then
%>
<p class="failed">No connection to the plant: <%= Server.HTMLEncode(db.GetLastErrMsg()) %></p>
<%
Else
    ReDim handles(UBound(loops), UBound(fields))   ' a handle per loop and field
    For i = 0 To UBound(loops)
        For j = 0 To UBound(fields)
            handles(i, j) = db.AddTagName(loops(i) & "." & fields(j), 0, uses(j), page)
        Next
    Next
%>
<table>
<tr><th>Loop</th><th>Description</th><th>PV</th><th>SP</th><th>OP</th><th>Mode</th></tr>
<%
    For i = 0 To UBound(loops)
        Response.Write "<tr><td>" & loops(i) & "</td>"
        For j = 0 To UBound(fields)
            If handles(i, j) > 0 Then
                Response.Write Cell(db.GetTag(handles(i, j), page))
            Else
                Response.Write Cell("%unknown tag (" & handles(i, j) & ")")
            End If
        Next
        Response.Write "</tr>" & vbCrLf
    Next
%>
</table>
<%
    db.PageDone page
End If
Set db = Nothing
%>
</body>
</html>
