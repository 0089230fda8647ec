// How fast the planner plans and samples, against the 1 ms it has per
// sample: a program of 0.01 mm pieces queued, then sampled to its end.
#include <benchmark/benchmark.h>

#include "Planner.h"

namespace {

Planner MachineOfThreeAxes() {
    Kinematics k;
    k.master.fill(-1);
    for (int32_t m = 0; m < 3; ++m) {
        k.motors[static_cast<size_t>(m)] = {m, 1000.0, 40000.0, 400000.0};
        k.master[static_cast<size_t>(m)] = m;
    }
    Planner planner;
    planner.SetKinematics(k);
    return planner;
}

void QueuePieces(Planner& planner, int count) {
    for (int i = 1; i <= count; ++i) {
        PlanItem item;
        item.target[0] = 0.01 * i;
        item.target[1] = 0.001 * (i % 2);
        item.feed = 20.0;
        planner.Queue(item);
    }
}

// Queuing one piece: the look-ahead pass it starts.
void BM_QueuePiece(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Planner planner = MachineOfThreeAxes();
        state.ResumeTiming();
        QueuePieces(planner, 1000);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_QueuePiece);

// One sample along a line of pieces at F1200 (two pieces per sample).
void BM_Sample(benchmark::State& state) {
    int64_t samples = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Planner planner = MachineOfThreeAxes();
        QueuePieces(planner, 1000);
        state.ResumeTiming();
        McPlannerSample sample;
        while (planner.Busy()) {
            planner.Step(&sample);
            planner.AnswerAllStops();
            ++samples;
        }
    }
    state.SetItemsProcessed(samples);
}
BENCHMARK(BM_Sample);

} // namespace

BENCHMARK_MAIN();
