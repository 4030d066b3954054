// SPDX-License-Identifier: GPL-3.0-or-later
// The conversions against their floors: scaling the picture to the grid and
// moving the same number of bytes into a sink. Each floor is measured in the
// same run, interleaved with its conversion, in the thread's CPU time, so that
// a busy machine slows both alike.

#include "core/rule/ansiArt.h"
#include "core/rule/byteSink.h"
#include "core/rule/htmlPage.h"
#include "core/rule/textArt.h"
#include "dialog/imageOps.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/image.h>

#include <algorithm>
#include <ctime>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int sourceSide = 4096;

// Keeps the bytes observable without storing them anywhere.
class discardSink : public byteSink {
public:
    bool write(const char* data, std::size_t size) override
    {
        benchmark::DoNotOptimize(data);
        total += size;
        return true;
    }
    std::size_t total = 0;
};

// Smooth gradients for the ramps, a grey band (whose measures all sit next to
// a whole number) and noise, so that every kind of cell occurs.
const wxImage& sourcePicture()
{
    static const wxImage picture = [] {
        wxImage image(sourceSide, sourceSide, false);
        unsigned char* p = image.GetData();
        std::mt19937 random(42);
        for (int y = 0; y < sourceSide; ++y) {
            for (int x = 0; x < sourceSide; ++x, p += 3) {
                const auto noise = static_cast<unsigned char>(random() & 0x1F);
                if (y < sourceSide / 4) {
                    p[0] = p[1] = p[2] = static_cast<unsigned char>(x / 16);
                } else {
                    p[0] = static_cast<unsigned char>(x / 16 + noise);
                    p[1] = static_cast<unsigned char>(y / 16);
                    p[2] = static_cast<unsigned char>((x + y) / 32 + noise);
                }
            }
        }
        return image;
    }();
    return picture;
}

// The thread's own CPU time: on a busy machine wall time also counts the
// turns of other processes, and would swing the ratios from run to run.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Writes a whole buffer through a bufferedWriter into the sink, in pieces of
// the writer's own size: what handing over that much output costs at least.
void writeBuffer(const std::string& buffer, byteSink& sink)
{
    constexpr std::size_t piece = std::size_t(1) << 16;
    bufferedWriter writer(sink);
    for (std::size_t at = 0; at < buffer.size(); at += piece)
        writer.put(std::string_view(buffer).substr(at, piece));
    writer.flush();
}

// Writes `bytes` bytes by handing the same small block over and over, so
// that the source of the copy stays in the cache.
void writeFromBlock(const std::string& block, std::size_t bytes, byteSink& sink)
{
    bufferedWriter writer(sink);
    for (std::size_t left = bytes; left > 0;) {
        const std::size_t n = std::min(left, block.size());
        writer.put(std::string_view(block).substr(0, n));
        left -= n;
    }
    writer.flush();
}

// Runs `conversion` and `floor` alternately; the benchmark's own time is the
// conversion's CPU time, and the counters give the ratio of the two medians.
template <class conversionStep, class floorStep>
double measureAgainstFloor(benchmark::State& state, conversionStep conversion, floorStep floor, double cells,
                           double bytes)
{
    std::vector<double> conversionTimes;
    std::vector<double> floorTimes;
    for (auto _ : state) {
        double start = threadMilliseconds();
        conversion();
        const double converted = threadMilliseconds() - start;
        start = threadMilliseconds();
        floor();
        floorTimes.push_back(threadMilliseconds() - start);
        conversionTimes.push_back(converted);
        state.SetIterationTime(converted / 1000);
    }
    const double conversionMedian = median(conversionTimes);
    const double floorMedian = median(floorTimes);
    state.counters["cells/s"] = benchmark::Counter(cells / (conversionMedian / 1000));
    state.counters["MB/s"] = benchmark::Counter(bytes / 1e6 / (conversionMedian / 1000));
    state.counters["median_ms"] = conversionMedian;
    state.counters["floor_ms"] = floorMedian;
    state.counters["vs_floor"] = conversionMedian / floorMedian;
    return conversionMedian;
}

// Text at `width` characters per half line: 2 x width columns, and as many
// lines as a square picture gets at that width.
void textConversion(benchmark::State& state)
{
    const long columns = 2 * state.range(0);
    const long rows = state.range(0);
    const rampText light = splitRamp(defaultLightRamp);
    const rampText dark = splitRamp(defaultDarkRamp);
    const std::size_t bytes = std::size_t(rows) * std::size_t(columns + 2);
    const std::string sameSize(bytes, '#');
    discardSink sink;
    measureAgainstFloor(
        state,
        [&] {
            const wxImage working = makeWorkingCopy(sourcePicture(), columns, rows);
            cutoffSet cutoffs{0, 100, 256};
            benchmark::DoNotOptimize(writeTextArt(pixelGridOf(working), columns, rows, cutoffs, light, dark, sink));
        },
        [&] {
            const wxImage working = makeWorkingCopy(sourcePicture(), columns, rows);
            benchmark::DoNotOptimize(working.GetData());
            writeBuffer(sameSize, sink);
        },
        double(columns) * double(rows), double(bytes));
    if (sink.total == 0)
        state.SkipWithError("nothing written");
}

// The page at width 2000, height 2000, against writing a buffer of the
// page's size that is already in memory. Without scaling, the page alone is
// also compared with copying the same number of bytes from a block that stays
// in the cache, the least any writer through a bufferedWriter can cost.
void htmlConversion(benchmark::State& state, bool withScaling)
{
    const long columns = 4000;
    const long rows = 2000;
    const cutoffSet cutoffs{30, 100, 220};
    const wxImage prepared = makeWorkingCopy(sourcePicture(), columns, rows);
    stringSink page;
    benchmark::DoNotOptimize(writeHtmlPage(pixelGridOf(prepared), columns, rows, cutoffs, page));
    discardSink sink;
    const double pageMedian = measureAgainstFloor(
        state,
        [&] {
            if (withScaling) {
                const wxImage working = makeWorkingCopy(sourcePicture(), columns, rows);
                benchmark::DoNotOptimize(writeHtmlPage(pixelGridOf(working), columns, rows, cutoffs, sink));
            } else {
                benchmark::DoNotOptimize(writeHtmlPage(pixelGridOf(prepared), columns, rows, cutoffs, sink));
            }
        },
        [&] {
            // With scaling, the floor scales too, as the text floor does.
            if (withScaling) {
                const wxImage working = makeWorkingCopy(sourcePicture(), columns, rows);
                benchmark::DoNotOptimize(working.GetData());
            }
            writeBuffer(page.bytes, sink);
        },
        double(columns) * double(rows), double(page.bytes.size()));
    if (!withScaling) {
        const std::string block(std::size_t(1) << 16, '*');
        std::vector<double> copyTimes;
        for (int i = 0; i < 7; ++i) {
            const double start = threadMilliseconds();
            writeFromBlock(block, page.bytes.size(), sink);
            copyTimes.push_back(threadMilliseconds() - start);
        }
        state.counters["vs_cached_copy"] = pageMedian / median(copyTimes);
    }
}

void previewRender(benchmark::State& state)
{
    const cutoffSet cutoffs{30, 100, 200};
    for (auto _ : state) {
        const wxImage preview = makePreview(sourcePicture(), cutoffs);
        benchmark::DoNotOptimize(preview.GetData());
    }
}

// The terminal-colour writer on a prepared grid at each colour depth, and the
// plain text on the same grid (depth -1) beside it: the escapes add bytes and
// a colour comparison per cell, and the ratio shows what that costs.
void colourTextConversion(benchmark::State& state)
{
    const long columns = 2 * state.range(0);
    const long rows = state.range(0);
    const wxImage prepared = makeWorkingCopy(sourcePicture(), columns, rows);
    const rampText light = splitRamp(defaultLightRamp);
    const rampText dark = splitRamp(defaultDarkRamp);
    discardSink sink;
    for (auto _ : state) {
        cutoffSet cutoffs;
        if (state.range(1) < 0)
            benchmark::DoNotOptimize(writeTextArt(pixelGridOf(prepared), columns, rows, cutoffs, light, dark, sink));
        else
            benchmark::DoNotOptimize(writeAnsiArt(pixelGridOf(prepared), columns, rows, cutoffs, light, dark,
                                                  colourDepth(state.range(1)), sink));
    }
    const double cells = double(columns) * double(rows);
    state.counters["cells/s"] = benchmark::Counter(cells, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes/cell"] = double(sink.total) / double(state.iterations()) / cells;
}

} // namespace

BENCHMARK(textConversion)->Arg(60)->Arg(500)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(htmlConversion, withScaling, true)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(htmlConversion, pageOnly, false)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(colourTextConversion)
    ->ArgsProduct({{60, 500},
                   {-1, int(colourDepth::basic16), int(colourDepth::palette256), int(colourDepth::trueColour)}})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(previewRender)->Repetitions(5)->DisplayAggregatesOnly(true)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    wxInitializer toolkit;
    sourcePicture(); // made once, outside every measurement
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
