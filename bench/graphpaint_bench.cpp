// Painting the graphs into an 800 x 300 memory bitmap: a level graph with 6 series of
// 3600 samples and the traffic graph with 7200 samples a direction, each against a bare
// DrawLines of the same points on the same bitmap. Needs an X display ($DISPLAY; a test
// desktop: eval "$(scripts/testdesktop.sh start)").

#include "ratioreporter.h"

#include "ui/graphmath.h"
#include "ui/levelgraph.h"
#include "ui/traficgraph.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/init.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{
const wxSize kSize(800, 300);
const int64_t kNow = 1700000000;
const int kSeries = 6;
const int kLevelSamples = 3600;
const int kTraficSamples = 7200;
const wxColour kColours[kSeries] = {*wxRED, *wxBLUE, *wxGREEN, *wxBLACK, wxColour(255, 128, 0), wxColour(128, 0, 128)};

class CBenchApp : public wxApp
{
public:
    bool OnInit() override { return true; }
};

wxFrame* Frame()
{
    static wxFrame* frame = new wxFrame(nullptr, wxID_ANY, wxS("bench"), wxDefaultPosition, wxSize(900, 400));
    return frame;
}

// A wobbly value that never repeats three times in a row.
uint64_t Wave(int series, int i)
{
    return static_cast<uint64_t>(500 + 400 * std::sin(i / (40.0 + 7 * series)) + (i * 37 + series * 11) % 53);
}

CLevelGraph& LevelGraph()
{
    static CLevelGraph* graph = [] {
        CLevelGraph* g = new CLevelGraph(Frame(), CLevelGraph::STYLE_CURVE, CLevelGraph::LEGEND_BELOW);
        g->SetClock([] { return kNow; });
        g->SetWidthSource([] { return kSize.x; });
        g->SetTimeRange(3600);
        for (int s = 0; s < kSeries; ++s)
        {
            const wxString name = wxString::Format(wxS("series %d"), s);
            g->SetSeriesColour(name, kColours[s]);
            for (int i = 0; i < kLevelSamples; ++i)
                g->AddValue(name, Wave(s, i), kNow - kLevelSamples + 1 + i);
        }
        return g;
    }();
    return *graph;
}

CTraficGraph& TraficGraph()
{
    static CTraficGraph* graph = [] {
        CTraficGraph* g = new CTraficGraph(Frame());
        g->SetClock([] { return kNow; });
        g->SetTimeRange(kTraficSamples);
        uint64_t recv = 0, transm = 0;
        for (int i = 0; i < kTraficSamples; ++i)
        {
            recv += 1000 * Wave(0, i);
            transm += 300 * Wave(1, i);
            g->AddRecvSample(wxS("ppp"), recv, kNow - kTraficSamples + 1 + i);
            g->AddTransmSample(wxS("ppp"), transm, kNow - kTraficSamples + 1 + i);
        }
        return g;
    }();
    return *graph;
}

struct CPaintTarget
{
    wxBitmap bitmap{kSize, 24};
    wxMemoryDC dc{bitmap};
};

// The level graph's curve points of every series as its paint places them, not thinned.
std::vector<std::vector<wxPoint>> LevelPoints()
{
    CLevelGraph& graph = LevelGraph();
    CPaintTarget target;
    graph.Render(target.dc, kSize);
    const wxRect plot = graph.GetPlotRect();
    const wxRect inner(plot.x + 1, plot.y + 1, plot.width - 1, plot.height - 1);
    std::vector<std::vector<wxPoint>> all;
    for (const auto& s : graph.GetSeries())
    {
        std::vector<wxPoint> points;
        const GraphSamples& samples = s.second.Samples();
        const int64_t newest = samples.front().time;
        for (const CGraphSample& sample : samples)
        {
            points.emplace_back(inner.GetRight() - OffsetFromRight(inner.width - 1, newest - sample.time, 3600),
                                inner.y + OffsetFromTop(inner.height - 1, sample.value, graph.GetAxisMaximum()));
            if (newest - sample.time > 3600)
                break;
        }
        all.push_back(points);
    }
    return all;
}

std::vector<std::vector<wxPoint>> TraficPoints()
{
    CTraficGraph& graph = TraficGraph();
    CPaintTarget target;
    graph.Render(target.dc, kSize);
    std::vector<std::vector<wxPoint>> all;
    for (const auto* series : {&graph.GetRecvSeries(), &graph.GetTransmSeries()})
        all.push_back(CTraficGraph::AreaOutline(series->at(wxS("ppp")).Samples(), graph.GetPlotRect(),
                                                kTraficSamples, graph.GetAxisMaximum(), kNow));
    return all;
}

void BareLines(benchmark::State& state, const std::vector<std::vector<wxPoint>>& lines, int width, bool join)
{
    CPaintTarget target;
    size_t points = 0;
    for (const auto& l : lines)
        points += l.size();
    for (auto _ : state)
    {
        for (size_t s = 0; s < lines.size(); ++s)
        {
            wxPen pen(kColours[s % kSeries], width);
            if (join)
                pen.SetJoin(wxJOIN_BEVEL);
            target.dc.SetPen(pen);
            target.dc.DrawLines(static_cast<int>(lines[s].size()), lines[s].data());
        }
    }
    state.counters["points"] = static_cast<double>(points);
}

void BM_LevelGraphPaint(benchmark::State& state)
{
    CLevelGraph& graph = LevelGraph();
    CPaintTarget target;
    for (auto _ : state)
        graph.Render(target.dc, kSize);
}

// The bare lines with the graphs' pen (2 pixels, bevel joins) and with the default pen
// (round joins).
void BM_LevelGraphBareLines(benchmark::State& state)
{
    BareLines(state, LevelPoints(), 2, true);
}

void BM_LevelGraphBareLinesRound(benchmark::State& state)
{
    BareLines(state, LevelPoints(), 2, false);
}

void BM_TraficGraphPaint(benchmark::State& state)
{
    CTraficGraph& graph = TraficGraph();
    CPaintTarget target;
    for (auto _ : state)
        graph.Render(target.dc, kSize);
}

void BM_TraficGraphBareLines(benchmark::State& state)
{
    BareLines(state, TraficPoints(), 2, true);
}

void BM_TraficGraphBareLinesRound(benchmark::State& state)
{
    BareLines(state, TraficPoints(), 2, false);
}

BENCHMARK(BM_LevelGraphPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LevelGraphBareLines)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_LevelGraphBareLinesRound)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TraficGraphPaint)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TraficGraphBareLines)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_TraficGraphBareLinesRound)->Unit(benchmark::kMillisecond)->MinTime(2.0);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display)
    {
        std::fprintf(stderr, "graphpaint_bench: needs an X display; start one with\n"
                             "  eval \"$(scripts/testdesktop.sh start)\"\n");
        return 2;
    }
    setenv("GDK_BACKEND", "x11", 1);
    setenv("NO_AT_BRIDGE", "1", 0);
    wxApp::SetInstance(new CBenchApp);
    int wxArgc = 1;
    char* wxArgv[] = {argv[0], nullptr};
    if (!wxEntryStart(wxArgc, wxArgv) || !wxTheApp->CallOnInit())
    {
        std::fprintf(stderr, "graphpaint_bench: display %s not usable\n", display);
        return 2;
    }
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const struct
    {
        const char* ours;
        const char* bare;
    } pairs[] = {{"BM_LevelGraphPaint", "BM_LevelGraphBareLines"},
                 {"BM_LevelGraphPaint", "BM_LevelGraphBareLinesRound"},
                 {"BM_TraficGraphPaint", "BM_TraficGraphBareLines"},
                 {"BM_TraficGraphPaint", "BM_TraficGraphBareLinesRound"}};
    for (const auto& p : pairs)
        if (reporter.Has(p.ours) && reporter.Has(p.bare))
            std::printf("%s / %s: %.2f (target at most 2)\n", p.ours, p.bare, reporter.Time(p.ours) / reporter.Time(p.bare));
    Frame()->Destroy();
    wxTheApp->OnExit();
    wxEntryCleanup();
    benchmark::Shutdown();
    return 0;
}
