' Variant results as a page sees them, through the identity suite's test servers: the
' metabase's values in the subtype the metabase gave (bytes, decimals, 64-bit and unsigned
' integers and arrays among them), and the directory's count as a Long
' (a failure is the Integer 0). Prints "ALL CHECKS PASSED" when nothing failed.

Dim db
Set db = CreateObject("Vantry.DBInterface")
Check "AnonymousUser", db.AnonymousUser("/Sales"), "IUSR_SALES"
Check "DefaultDomain, untrimmed", db.DefaultDomain("/Sales"), "  CORP  "
Check "AnonymousUser that the metabase holds as Null", VarType(db.AnonymousUser("/Ops")), vbNull
Check "DefaultDomain of a path the metabase does not know", db.DefaultDomain("Sales"), "%Oops"

' Values of the types a page meets less often come in the subtype the metabase gave.
Check "AnonymousUser as a Byte", db.AnonymousUser("/Typed/Byte"), CByte(200)
Check "DefaultDomain as a Byte", db.DefaultDomain("/Typed/Byte"), CByte(200)
Check "AnonymousUser as a Decimal", VarType(db.AnonymousUser("/Typed/Decimal")), 14
Check "the Decimal's value", CStr(db.DefaultDomain("/Typed/Decimal")), "123.45"
Dim list
list = db.AnonymousUser("/Typed/Array")
Check "AnonymousUser as an array", IsArray(list), True
Check "the array's last index", UBound(list), CLng(1)
Check "the array's elements", list(0) + list(1), CLng(30)
Check "DefaultDomain of an array, which has no text to test", db.DefaultDomain("/Typed/Array"), "%Oops"
Dim wide
wide = db.AnonymousUser("/Typed/Long64")
Check "AnonymousUser as a 64-bit integer", VarType(wide), 20
Check "the 64-bit integer's value", CStr(wide), "5000000000"
wide = db.DefaultDomain("/Typed/Unsigned")
Check "DefaultDomain as an unsigned integer", VarType(wide), 19
Check "the unsigned integer's value", CStr(wide), "4000000000"

Dim zelvan
Set zelvan = CreateObject("Vantry.ZelvanInfo")
Check "NumDataSources", zelvan.NumDataSources("ZSERVER"), CLng(2)
Check "NumDataSources of an unknown server", zelvan.NumDataSources("NOSERVER"), 0
Check "NumDataSources again", zelvan.NumDataSources("ZSERVER"), CLng(2)
Check "OrdoServerName VarType", VarType(zelvan.OrdoServerName(0)), vbString
Check "NodeNum VarType", VarType(zelvan.NodeNum(0)), vbString

Finish
