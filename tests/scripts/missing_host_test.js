// Without hostlink.dll anywhere the DLL loader looks, a JScript page gets e.number
// 0x800A0035 (53) "File not found: hostlink (looked for in ...)" from a member that needs the host, each time it
// tries; the object stays usable. Prints "ALL CHECKS PASSED" when nothing failed.

var db = new ActiveXObject("Vantry.DBInterface");
for (var attempt = 1; attempt <= 2; ++attempt) {
    try {
        db.NewPage();
        check("NewPage raises, attempt " + attempt, "nothing", "an error");
    } catch (e) {
        check("e.number, attempt " + attempt, e.number, 0x800A0035 | 0);
        check("e.description, attempt " + attempt, e.description.substring(0, 40), "File not found: hostlink (looked for in ");
    }
}
check("usable afterwards", db.Test(), "Functional test verified.");

finish();
