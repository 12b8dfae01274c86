// What a JScript page feels of Vantry: a refresh of 1200 cached tags against the same loop
// around JScript's own Math.abs and around nothing. Each loop is timed in trials that
// alternate with the others'; the best trial counts. Prints "figure NAME MS" lines,
// milliseconds per loop, for vantry_com_bench.
var kTrials = 5, kTrialMs = 250, kTags = 1200;

var db = new ActiveXObject("Vantry.DBInterface");
db.DBConnect("plant=demo;loops=240;seed=1");
var page = db.NewPage();
openFullPage();

// 240 loops of the simulated plant, five tags each: a full page.
function openFullPage() {
    var prefixes = ["FIC", "TIC", "LIC", "PIC"];
    for (var i = 0; i < 240; ++i) {
        var name = prefixes[i % 4] + (101 + i);
        db.AddTagName(name + ".PV", 0, 2, page);
        db.AddTagName(name + ".SP", 0, 2, page);
        db.AddTagName(name + ".OP", 0, 2, page);
        db.AddTagName(name + ".MODE", 0, 1, page);
        db.AddTagName(name + ".DESC", 0, 1, page);
    }
    if (db.HandleCnt(page) != kTags) throw new Error("the page holds " + db.HandleCnt(page) + " tags");
    db.GetTag(1, page);  // creates the handles and fills the cache
}

var loops = {
    refresh: function (reps) {
        var value;
        for (var r = 0; r < reps; ++r)
            for (var h = 1; h <= kTags; ++h) value = db.GetTag(h, page);
    },
    builtin: function (reps) {
        var value;
        for (var r = 0; r < reps; ++r)
            for (var h = 1; h <= kTags; ++h) value = Math.abs(h);
    },
    empty: function (reps) {
        for (var r = 0; r < reps; ++r)
            for (var h = 1; h <= kTags; ++h) {}
    }
};

function run(kind, reps) {
    var start = new Date().getTime();
    loops[kind](reps);
    return new Date().getTime() - start;
}

var kinds = ["refresh", "builtin", "empty"], reps = {}, best = {}, i;
for (i = 0; i < kinds.length; ++i) {
    var k = kinds[i];
    reps[k] = 1;
    while (run(k, reps[k]) < kTrialMs) reps[k] *= 2;
    best[k] = Infinity;
}
for (var trial = 0; trial < kTrials; ++trial) {
    for (i = 0; i < kinds.length; ++i) {
        var ms = run(kinds[i], reps[kinds[i]]) / reps[kinds[i]];
        if (ms < best[kinds[i]]) best[kinds[i]] = ms;
    }
}
for (i = 0; i < kinds.length; ++i) WScript.Echo("figure js." + kinds[i] + " " + best[kinds[i]]);
