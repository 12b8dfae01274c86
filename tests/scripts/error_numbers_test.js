// The component's faults as a JScript page sees them: e.number in the 0x800A0000 family
// (its low word is VBScript's Err.Number) and e.description, with the object still usable.
// Runs beside a host library that sets a negative message length and lacks GetLastComMsg.
// Prints "ALL CHECKS PASSED" when nothing failed.

var db = new ActiveXObject("Vantry.DBInterface");

function raises(label, call, number, description) {
    try {
        call();
        check(label + " raises", "nothing", "an error");
    } catch (e) {
        check(label + " number", e.number, number);
        check(label + " description", e.description, description);
    }
}

raises("a negative length from the host library", function () { db.NewPage(); },
       0x800A0005 | 0, "Invalid procedure call or argument");
raises("a missing entry point", function () { db.LastComMsg(); },
       0x800A01C5 | 0, "Can't find DLL entry point GetLastComMsg in hostlink");
raises("a name without text", function () { db.MoveTags(null, "FIC101.SP", 0, 0); },
       0x800A000D | 0, "Type mismatch");
check("usable afterwards", db.Test(), "Functional test verified.");

finish();
