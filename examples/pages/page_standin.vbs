' Turns a classic server page (.asp, VBScript) into a script that runs without a web server,
' for trying the example pages against the plant (or the simulator) from a command prompt:
'     cscript //nologo page_standin.vbs PAGE.asp       writes PAGE_asp.vbs beside the page
'     cscript //nologo PAGE_asp.vbs [GET|POST [name=value]...]
' The written script has stand-ins for the web server's Request (Form, QueryString,
' ServerVariables), Response (Write) and Server (CreateObject, HTMLEncode), then the page as
' the web server runs it (its HTML written out, <%= expression %> written, <% code %> run),
' and prints the HTML that the page wrote. The page creates Vantry.DBInterface as it does
' under the web server, so Vantry must be registered and the host library in place.
Option Explicit

' ---- stand-in ----
Class StandInRequest
    Private formValues
    Private queryValues
    Public Method
    Private Sub Class_Initialize()
        Set formValues = CreateObject("Scripting.Dictionary")
        Set queryValues = CreateObject("Scripting.Dictionary")
        Method = "GET"
    End Sub
    Public Sub Add(name, value)
        If Method = "POST" Then formValues(name) = value Else queryValues(name) = value
    End Sub
    Public Function Form(name)
        If formValues.Exists(name) Then Form = formValues(name) Else Form = Empty
    End Function
    Public Function QueryString(name)
        If queryValues.Exists(name) Then QueryString = queryValues(name) Else QueryString = Empty
    End Function
    Public Function ServerVariables(name)
        If UCase(name) = "REQUEST_METHOD" Then ServerVariables = Method Else ServerVariables = ""
    End Function
End Class

Class StandInResponse
    Public Output
    Public Sub Write(text)
        Output = Output & text
    End Sub
End Class

Class StandInServer
    Public Function CreateObject(progId)
        Set CreateObject = WScript.CreateObject(progId)
    End Function
    Public Function HTMLEncode(text)
        Dim t
        t = Replace(CStr(text), "&", "&amp;")
        t = Replace(Replace(t, "<", "&lt;"), ">", "&gt;")
        HTMLEncode = Replace(t, """", "&quot;")
    End Function
End Class

Dim Request, Response, Server, standInArgument, standInAt
Set Request = New StandInRequest
Set Response = New StandInResponse
Set Server = New StandInServer
If WScript.Arguments.Count > 0 Then Request.Method = UCase(WScript.Arguments(0))
For standInArgument = 1 To WScript.Arguments.Count - 1
    standInAt = InStr(WScript.Arguments(standInArgument), "=")
    If standInAt > 0 Then Request.Add Left(WScript.Arguments(standInArgument), standInAt - 1), _
                                      Mid(WScript.Arguments(standInArgument), standInAt + 1)
Next
' ---- end of stand-in ----

' The page as a script: each HTML stretch a Response.Write, "<%= x %>" a Response.Write of x,
' "<% code %>" the code; the page's directive and its Option Explicit go.
Function PageScript(text)
    Dim script, rest, open, close, html, code
    rest = text
    Do
        open = InStr(rest, "<%")
        If open = 0 Then html = rest Else html = Left(rest, open - 1)
        If html <> "" Then
            html = Replace(html, """", """""")
            html = Replace(html, vbCrLf, vbLf)
            html = Replace(html, vbLf, """ & vbCrLf & """)
            script = script & "Response.Write """ & html & """" & vbCrLf
        End If
        If open = 0 Then Exit Do
        rest = Mid(rest, open + 2)
        close = InStr(rest, "%>")
        If close = 0 Then Err.Raise 5, "run_page", "a <% without its %>"
        code = Left(rest, close - 1)
        rest = Mid(rest, close + 2)
        ' The line break that ends a code block is the page's layout, not output.
        If Left(rest, 2) = vbCrLf Then
            rest = Mid(rest, 3)
        ElseIf Left(rest, 1) = vbLf Then
            rest = Mid(rest, 2)
        End If
        If Left(code, 1) = "@" Then
            ' the page's directive
        ElseIf Left(code, 1) = "=" Then
            script = script & "Response.Write (" & Mid(code, 2) & ")" & vbCrLf
        Else
            script = script & WithoutOptionExplicit(code) & vbCrLf
        End If
    Loop
    PageScript = script
End Function

Function WithoutOptionExplicit(code)
    Dim lines, i, kept
    lines = Split(Replace(code, vbCrLf, vbLf), vbLf)
    For i = 0 To UBound(lines)
        If LCase(Trim(lines(i))) <> "option explicit" Then kept = kept & lines(i) & vbCrLf
    Next
    WithoutOptionExplicit = kept
End Function

' Everything of this file between the stand-in's markers.
Function StandIn()
    Dim self, text, first, last
    Set self = CreateObject("Scripting.FileSystemObject").OpenTextFile(WScript.ScriptFullName)
    text = self.ReadAll()
    self.Close
    first = InStr(text, "' ---- stand-in ----")
    last = InStr(text, "' ---- end of stand-in ----")
    StandIn = Mid(text, first, last - first)
End Function

Dim files, pagePath, page, written, writtenPath
If WScript.Arguments.Count <> 1 Then
    WScript.Echo "usage: cscript //nologo page_standin.vbs PAGE.asp"
    WScript.Quit 2
End If
Set files = CreateObject("Scripting.FileSystemObject")
pagePath = files.GetAbsolutePathName(WScript.Arguments(0))
Set page = files.OpenTextFile(pagePath)
writtenPath = files.BuildPath(files.GetParentFolderName(pagePath), files.GetBaseName(pagePath) & "_asp.vbs")
Set written = files.CreateTextFile(writtenPath, True)
written.Write "Option Explicit" & vbCrLf & StandIn() & vbCrLf & "' ---- the page ----" & vbCrLf & _
              PageScript(page.ReadAll()) & vbCrLf & "WScript.Echo Response.Output" & vbCrLf
written.Close
page.Close
WScript.Echo "Wrote " & writtenPath
