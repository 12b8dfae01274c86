// What a JScript page sees when it hands Vantry's members script values of every kind.
// JScript passes every argument by value, objects as themselves: for each parameter kind
// (by-value short, in/out short, string, variant) a table of values with the result or the
// error's number (as e.number & 0xFFFF, and whole) and description. Runs against the
// simulated host. Prints "ALL CHECKS PASSED" when nothing failed.

var db = new ActiveXObject("Vantry.DBInterface");
db.DBConnect("plant=demo;loops=12;seed=1");
var page = db.NewPage();
check("NewPage", page, 0);
db.AddTagName("FIC101.PV", 0, 2, page);
db.AddTagName("FIC101.SP", 0, 2, page);
db.AddTagName("FIC101.MODE", 0, 1, page);

// "= result", or "error NUMBER (HEX): description".
function outcome(call) {
    try {
        var r = call();
        if (typeof r === "string" && r.substr(0, 16) === "%From Tag Err - ") r = "%From Tag Err - ...";
        return "= " + r;
    } catch (e) {
        return "error " + (e.number & 0xFFFF) + " (" + (e.number >>> 0).toString(16) + "): " + e.description;
    }
}

var members = {
    HandleCnt: function (v) { return db.HandleCnt(v); },
    PageDone: function (v) { return db.PageDone(v); },
    DBConnect: function (v) { db.DBConnect(v); return db.ConnectString(); },
    MoveTags: function (v) { return db.MoveTags(v, "FIC105.SP", 0, page); }
};

function row(member, label, value, expected) {
    check(member + "(" + label + ")", outcome(function () { return members[member](value); }), expected);
}

// The automation runtime's refusals of an argument it cannot coerce reach JScript as the
// raw dispatch codes; the component's own faults are in the 0x800A0000 family.
var mismatch = "error 5 (80020005): ";
var overflow = "error 10 (8002000a): ";
var ourMismatch = "error 13 (800a000d): Type mismatch";

var shortKinds = ["HandleCnt", "PageDone"];
for (var k = 0; k < shortKinds.length; ++k) {
    var m = shortKinds[k];
    var zero = m === "HandleCnt" ? "= 3" : "= 0";  // HandleCnt counts page 0's tags
    row(m, "number", 0, zero);
    row(m, "fraction", 0.4, zero);
    row(m, "numeric string", "0", zero);
    row(m, "undefined", undefined, zero);
    row(m, "false", false, zero);
    row(m, "new Number(0)", new Number(0), zero);
    row(m, "new String(\"0\")", new String("0"), zero);
    row(m, "other text", "abc", mismatch);
    row(m, "null", null, mismatch);
    row(m, "70000", 70000, overflow);
    row(m, "plain object", {}, mismatch);
}

row("DBConnect", "string", "plant=demo", "= plant=demo");
row("DBConnect", "number", 3, "= 3");
row("DBConnect", "fraction", 2.5, "= 2.5");
row("DBConnect", "new String", new String("plant=x"), "= plant=x");
row("DBConnect", "undefined", undefined, "= ");
row("DBConnect", "null", null, mismatch);

row("MoveTags", "tag name", "FIC101.SP", "= OK");
row("MoveTags", "new String", new String("FIC101.SP"), "= OK");
row("MoveTags", "unknown name", "NOSUCH.PV", "= %From Tag Err - ...");
row("MoveTags", "number", 42, "= %From Tag Err - ...");
row("MoveTags", "null", null, ourMismatch);

// Each name is converted at its turn: an unknown FromTagName ends the call before the
// ToTagName without text (null) is looked at.
check("MoveTags(unknown, null)", outcome(function () { return db.MoveTags("NOSUCH.PV", null, 0, page); }),
      "= %From Tag Err - ...");
check("MoveTags(known, null)", outcome(function () { return db.MoveTags("FIC101.SP", null, 0, page); }),
      ourMismatch);

finish();
