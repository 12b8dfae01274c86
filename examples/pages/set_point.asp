<%@ Language=VBScript %>
<%
' A set-point form: choose a loop, enter a new set point, and see the host's reply, or its
' refusal (a value out of range, a loop in cascade). A classic server page; copy it into a
' web site's folder once Vantry is installed and the plant's hostlink.dll is beside Vantry.dll.
Option Explicit

Const ConnectString = "plant=demo"   ' the plant's connect string
Const RealUse = 2
Dim loops
loops = Array("FIC101", "TIC102", "LIC103", "PIC104", "FIC105")

Dim chosen, wanted, reply, current, known, i
chosen = CStr(Request.Form("loop"))
wanted = Trim(CStr(Request.Form("value")))
known = False
For i = 0 To UBound(loops)
    If loops(i) = chosen Then known = True
Next

' Writes the set point and answers the host's reply; a failure text begins with "%".
Function WriteSetPoint(loopName, value, ByRef before)
    Dim db, page, sp
    Set db = Server.CreateObject("Vantry.DBInterface")
    db.DBConnect ConnectString
    page = db.NewPage()
    If page < 0 Then
        WriteSetPoint = "%No connection to the plant: " & db.GetLastErrMsg()
        Exit Function
    End If
    sp = db.AddTagName(loopName & ".SP", 0, RealUse, page)
    If sp <= 0 Then
        WriteSetPoint = "%Unknown tag " & loopName & ".SP (" & sp & ")"
    Else
        before = db.GetTag(sp, page)   ' the first read makes the tag's host handle
        WriteSetPoint = db.PutTag(value, sp, page)
    End If
    db.PageDone page
End Function
%>
<html>
<head><title>Set point</title></head>
<body>
<h1>Set point</h1>
<%
If Request.ServerVariables("REQUEST_METHOD") = "POST" Then
    If Not known Then
        reply = "%Choose one of the loops"
    ElseIf wanted = "" Then
        reply = "%Enter a value"
    Else
        reply = WriteSetPoint(chosen, wanted, current)
    End If
    If Left(reply, 1) = "%" Then
%>
<p class="refused">Refused: <%= Server.HTMLEncode(Mid(reply, 2)) %></p>
<%
    Else
%>
<p class="accepted">Was <%= Server.HTMLEncode(current) %>; the host says: <%= Server.HTMLEncode(reply) %></p>
<%
    End If
End If
%>
<form method="post" action="set_point.asp">
<select name="loop">
<%
For i = 0 To UBound(loops)
    Response.Write "<option"
    If loops(i) = chosen Then Response.Write " selected"
    Response.Write ">" & loops(i) & "</option>" & vbCrLf
Next
%>
</select>
<input name="value" value="<%= Server.HTMLEncode(wanted) %>">
<input type="submit" value="Write">
</form>
</body>
</html>
