// Benchmarks of the page members that a page calls again and again, and the report of host
// round trips, allocations and memory that matter for a page.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/AllocationCounter.h"
#include "bench/ReferenceScan.h"
#include "bench/TableBytes.h"
#include "support/TestPlatform.h"

namespace vantry::bench {
namespace {

using testing::ScriptedHost;
using testing::TestPlatform;

// A filled page on the scripted host of the tests. db is declared after env, so it is destroyed
// first, while the members of env still exist.
struct PageFixture {
    TestPlatform env;
    std::unique_ptr<DBInterface> db;
    int16_t page = 0;

    // A page of n tags: `ascii` ASCII tags, `real` real tags, the rest sum tags, mixed.
    PageFixture(int n, int ascii, int real) {
        env.host->keepCalls = false;
        db = std::make_unique<DBInterface>(env.platform());
        page = db->NewPage();
        for (int i = 0; i < n; ++i) {
            // Even i takes an ASCII tag while ascii lasts, odd i a real one; each falls back to
            // the other kind and then to sum use, 4096. The tag of i gets handle i + 1, so with
            // 1200, 600, 600 odd handles are ASCII and even ones real. With 1200, 720, 360 the
            // kinds alternate for 720 tags, then come 360 ASCII tags and last the sum tags,
            // handles 1081 to 1200.
            int16_t use = i % 2 == 0 ? (ascii-- > 0 ? 1 : real-- > 0 ? 2 : 4096)
                                     : (real-- > 0 ? 2 : ascii-- > 0 ? 1 : 4096);
            db->AddTagName(u"LOOP" + decimal(i) + u".PV", 0, use, page);
        }
    }
    int16_t tagCount() const { return DBInterfaceProbe::pages(*db)[page].tags.count(); }
    const Page& pageState() const { return DBInterfaceProbe::pages(*db)[page]; }
    // One read is enough for the whole page: it makes the handles and fetches the values of the
    // other tags too, so later reads come from the cache. Benchmarks of cached reads call it
    // before their timed loop.
    void firstRead() { db->GetTag(1, page); }
};

// ---- micro benchmarks ----

void BM_CachedRefresh1200(benchmark::State& state) {
    PageFixture f(1200, 600, 600);
    f.firstRead();
    for (auto _ : state)
        for (int16_t h = 1; h <= 1200; ++h) benchmark::DoNotOptimize(f.db->GetTag(h, f.page));
    state.SetItemsProcessed(state.iterations() * 1200);
}
BENCHMARK(BM_CachedRefresh1200);

void BM_ReferenceScanRefresh1200(benchmark::State& state) {
    PageFixture f(1200, 600, 600);
    f.firstRead();
    // For each ASCII handle the scan adds up the lengths before its slot, so 600 ASCII tags cost 0
    // + 1 + ... + 599 = 179700 additions per refresh, besides the searches through the lists.
    for (auto _ : state)
        for (int16_t h = 1; h <= 1200; ++h)
            benchmark::DoNotOptimize(referenceCachedValue(f.pageState(), h));
    state.SetItemsProcessed(state.iterations() * 1200);
}
BENCHMARK(BM_ReferenceScanRefresh1200);

void BM_GetTagCachedAscii(benchmark::State& state) {
    PageFixture f(1200, 600, 600);
    f.firstRead();
    // Handle 1199 comes from i = 1198, which is even, so it is the last ASCII tag; handle 1200,
    // used for the real case, is the last real one.
    for (auto _ : state) benchmark::DoNotOptimize(f.db->GetTag(1199, f.page));
}
BENCHMARK(BM_GetTagCachedAscii);

void BM_GetTagCachedReal(benchmark::State& state) {
    PageFixture f(1200, 600, 600);
    f.firstRead();
    for (auto _ : state) benchmark::DoNotOptimize(f.db->GetTag(1200, f.page));
}
BENCHMARK(BM_GetTagCachedReal);

void BM_AddTagName(benchmark::State& state) {
    PageFixture f(0, 0, 0);
    for (auto _ : state) {
        // The page is emptied at 1200 tags, with the clock paused. The loop goes on with the same
        // page index, so it relies on PageDone to bring the count down again; otherwise each
        // further iteration would pause and empty it.
        if (f.tagCount() >= 1200) {
            state.PauseTiming();
            f.db->PageDone(f.page);
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(f.db->AddTagName(u"FIC101.PV", 0, 2, f.page));
    }
}
BENCHMARK(BM_AddTagName);

void BM_NewPageReuse(benchmark::State& state) {
    PageFixture f(0, 0, 0);
    // No page is given back between the calls, so they soon outnumber the 6 pages of the object.
    for (auto _ : state) benchmark::DoNotOptimize(f.db->NewPage());
}
BENCHMARK(BM_NewPageReuse);

void BM_PollOf400ChangedTags(benchmark::State& state) {
    PageFixture f(1200, 600, 600);
    f.firstRead();
    ScriptedHost& host = *f.env.host;
    // Each iteration must end with the page's own queue empty. Were updates left over, the next
    // NextUpdateNoWait would hand out one of them instead of polling, and the loop would no longer
    // measure a poll of 400.
    for (auto _ : state) {
        for (int16_t h = 1; h <= 400; ++h) host.pendingUpdates.push_back(h);
        benchmark::DoNotOptimize(f.db->NextUpdateNoWait(f.page));  // the poll
        // hand out the 399 that it queued, without a host call
        while (DBInterfaceProbe::pages(*f.db)[f.page].updates.count() > 0) f.db->NextUpdateNoWait(f.page);
    }
}
BENCHMARK(BM_PollOf400ChangedTags);

// ---- the report ----

template <typename F>
double secondsOf(int rounds, F&& body) {
    auto start = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r) body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The best per-round time of each of two bodies. Their trials alternate, so that a change in
// the machine's pace meets both and a busy moment does not decide the ratio.
template <typename A, typename B>
std::pair<double, double> bestSecondsOfEach(int trials, int rounds, A&& a, B&& b) {
    std::pair<double, double> best{1e9, 1e9};
    for (int t = 0; t < trials; ++t) {
        best.first = std::min(best.first, secondsOf(rounds, a) / rounds);
        best.second = std::min(best.second, secondsOf(rounds, b) / rounds);
    }
    return best;
}

void reportRefreshRatio(int ascii, int real, int sum) {
    PageFixture f(ascii + real + sum, ascii, real);
    f.firstRead();
    const int16_t n = f.tagCount();
    size_t differing = 0;
    for (int16_t h = 1; h <= n; ++h)  // the two must agree before they are compared
        if (f.db->GetTag(h, f.page) != referenceCachedValue(f.pageState(), h)) ++differing;
    auto [cached, reference] = bestSecondsOfEach(
        15, 50,
        [&] {
            for (int16_t h = 1; h <= n; ++h) benchmark::DoNotOptimize(f.db->GetTag(h, f.page));
        },
        [&] {
            for (int16_t h = 1; h <= n; ++h)
                benchmark::DoNotOptimize(referenceCachedValue(f.pageState(), h));
        });
    // The ratio is reference over cached, so a value above 1 means that the cache is faster: 300
    // us against 20 us prints 15.0x.
    std::printf("cached refresh of %d tags (%d ASCII, %d real, %d sum): %.1f us; linear scan: %.1f us;"
                " ratio %.1fx; answers differing: %zu\n",
                n, ascii, real, sum, cached * 1e6, reference * 1e6, reference / cached, differing);
}

void reportHostCalls() {
    struct Row {
        int n, ascii, real;
    };
    const Row rows[] = {{1, 1, 0},       {1, 0, 1},       {100, 100, 0},   {100, 50, 50},
                        {400, 200, 200}, {401, 201, 200}, {1000, 600, 300}, {1000, 1000, 0},
                        {1200, 600, 600}, {1200, 400, 400}};
    std::printf("\nfirst read of a page: host calls per entry point (minimum in brackets)\n");
    std::printf("%6s %6s %6s | %12s %12s %12s | %s\n", "tags", "ascii", "real", "hchcrea", "hcgetas",
                "hcgetre", "at minimum");
    bool all = true;
    for (const Row& row : rows) {
        PageFixture f(row.n, row.ascii, row.real);
        // Cleared after the constructor has registered the tags, so only calls made by reading are
        // counted.
        f.env.host->clearCalls();
        f.firstRead();
        for (int16_t h = 1; h <= row.n; ++h) f.db->GetTag(h, f.page);  // all from the cache
        size_t crea = f.env.host->count("hchcrea"), getas = f.env.host->count("hcgetas"),
               getre = f.env.host->count("hcgetre");
        // Divisions rounded up: 400 handles per hchcrea, 100 text values per hcgetas, and one
        // hcgetre for all real values. The row of 401 tags with 201 ASCII needs (401 + 399) / 400
        // = 2 and (201 + 99) / 100 = 3 calls. Sum tags need handles too, so the first division
        // takes n, not ascii + real.
        size_t minCrea = static_cast<size_t>((row.n + 399) / 400), minGetas = static_cast<size_t>((row.ascii + 99) / 100),
               minGetre = row.real > 0 ? 1 : 0;
        // The total is compared as well, so a call to some other entry point also breaks the
        // minimum.
        bool atMinimum = crea == minCrea && getas == minGetas && getre == minGetre &&
                         f.env.host->totalCalls == crea + getas + getre;
        all = all && atMinimum;
        std::printf("%6d %6d %6d | %5zu (%4zu) %5zu (%4zu) %5zu (%4zu) | %s\n", row.n, row.ascii,
                    row.real, crea, minCrea, getas, minGetas, getre, minGetre, atMinimum ? "yes" : "NO");
    }
    std::printf("every row at the protocol's minimum: %s\n", all ? "yes" : "NO");
}

size_t heapBytesInUse() {
    const struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;  // the arenas' busy chunks and the blocks mapped alone
}

void reportAllocations() {
    PageFixture f(1200, 600, 600);
    f.firstRead();
    const int reads = 100000;
    AllocationCount before = allocationsSoFar();
    // Goes round handles 1 to 1200, ASCII and real by turns, so the average covers both kinds.
    for (int i = 0; i < reads; ++i) benchmark::DoNotOptimize(f.db->GetTag(int16_t(1 + i % 1200), f.page));
    AllocationCount after = allocationsSoFar();
    std::printf("\nheap allocations per cached GetTag: %.2f (the result string only; values of up to "
                "7 characters need none)\n",
                double(after.allocations - before.allocations) / reads);

    // The allocator's own count of busy bytes: the tables come from calloc, not operator new.
    TestPlatform env;
    // env exists before this mark, so what it already holds stays out of the difference; db must
    // live until the second mark.
    const size_t beforeObject = heapBytesInUse();
    auto db = std::make_unique<DBInterface>(env.platform());
    const size_t held = heapBytesInUse() - beforeObject;
    const size_t perPage = kTableBytesPerPage;
    std::printf("bytes held by one DBInterface: %zu; its tables: %zu (6 pages of %zu); overhead %.1f%%\n",
                held, kTableBytes, perPage, 100.0 * (double(held) / double(kTableBytes) - 1));
}

}  // namespace
}  // namespace vantry::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n==== report ====\n");
    vantry::bench::reportRefreshRatio(600, 600, 0);
    vantry::bench::reportRefreshRatio(720, 360, 120);  // the mix of the 1000-tag example page
    vantry::bench::reportHostCalls();
    vantry::bench::reportAllocations();
    return 0;
}
