// Put before every JScript page script of the suites: check compares a result with what a page
// expects, value and type; finish prints the verdict that ctest reads and sets the exit code.
var failures = 0;

function check(label, actual, expected) {
    if (typeof actual === typeof expected && actual === expected) return;
    WScript.Echo("FAIL " + label + ": got [" + actual + "] (" + typeof actual + "), expected [" +
                 expected + "] (" + typeof expected + ")");
    ++failures;
}

function finish() {
    if (failures === 0) {
        WScript.Echo("ALL CHECKS PASSED");
    } else {
        WScript.Echo(failures + " CHECKS FAILED");
        WScript.Quit(1);
    }
}
