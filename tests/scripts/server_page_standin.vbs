' A stand-in for the web server's objects that a classic server page uses, so that the page
' runs under cscript: Request (Form, QueryString, ServerVariables), Response (Write, kept in
' Response.Output) and Server (CreateObject, HTMLEncode). The request comes from the
' arguments: SCENARIO [METHOD [name=value]...]; the checks after the page read Scenario.

' The request: its form and query values by name, "" (Empty) for a name not sent. Form and
' QueryString are functions of the name, as pages call them.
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

Dim Request, Response, Server, Scenario, standInArgument, standInAt
Set Request = New StandInRequest
Set Response = New StandInResponse
Set Server = New StandInServer
Scenario = WScript.Arguments(0)
If WScript.Arguments.Count > 1 Then Request.Method = WScript.Arguments(1)
For standInArgument = 2 To WScript.Arguments.Count - 1
    standInAt = InStr(WScript.Arguments(standInArgument), "=")
    Request.Add Left(WScript.Arguments(standInArgument), standInAt - 1), Mid(WScript.Arguments(standInArgument), standInAt + 1)
Next
