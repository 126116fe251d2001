// Fills, blits and stretch blits per second through the graphics-driver module against DirectFB's
// software renderer. The module draws on surfaces in video memory, handing each operation to the
// stand-in GPU, whose in-memory drawing is the same work as the software renderer's; the software
// renderer draws on twin surfaces in system memory (same size, format and content). The ratio is the
// driver's own cost per operation: state cache, clipping and one GPU call.
//
// Each iteration does a batch of 16 operations and waits until DirectFB is idle.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "DfbHost.h"
#include "TarvikStandin.h"

namespace {

IDirectFB* g_dfb = nullptr;
constexpr int kBatch = 16;

enum class Path { Module, Software };

zuvexhost::Memory MemoryOf(Path path)
{
    return path == Path::Module ? zuvexhost::Memory::Video : zuvexhost::Memory::System;
}

IDirectFBSurface* Make(int w, int h, Path path)
{
    IDirectFBSurface* s = nullptr;
    if (zuvexhost::CreateSurface(g_dfb, w, h, DSPF_ARGB, MemoryOf(path), &s) != DFB_OK)
        std::abort();
    s->Clear(s, 0x20, 0x40, 0x60, 0xFF);
    return s;
}

template <Path P> void BM_Fill(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    IDirectFBSurface* dst = Make(512, 512, P);
    dst->SetColor(dst, 0xC0, 0x80, 0x40, 0xFF);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            dst->FillRectangle(dst, (i * 29) % (512 - size), (i * 13) % (512 - size), size, size);
        g_dfb->WaitIdle(g_dfb);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    dst->Release(dst);
}

template <Path P> void BM_Blit(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    IDirectFBSurface* dst = Make(512, 512, P);
    IDirectFBSurface* src = Make(size, size, P);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            dst->Blit(dst, src, nullptr, (i * 29) % (512 - size), (i * 13) % (512 - size));
        g_dfb->WaitIdle(g_dfb);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    src->Release(src);
    dst->Release(dst);
}

template <Path P> void BM_StretchBlit(benchmark::State& state)
{
    const int size = static_cast<int>(state.range(0));
    IDirectFBSurface* dst = Make(512, 512, P);
    IDirectFBSurface* src = Make(size, size, P);
    DFBRectangle to = {0, 0, size * 3 / 2, size * 3 / 2};
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            to.x = (i * 29) % (512 - to.w);
            to.y = (i * 13) % (512 - to.h);
            dst->StretchBlit(dst, src, nullptr, &to);
        }
        g_dfb->WaitIdle(g_dfb);
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    src->Release(src);
    dst->Release(dst);
}

BENCHMARK_TEMPLATE(BM_Fill, Path::Module)->Name("fill/module")->Arg(8)->Arg(64)->Arg(256);
BENCHMARK_TEMPLATE(BM_Fill, Path::Software)->Name("fill/software")->Arg(8)->Arg(64)->Arg(256);
BENCHMARK_TEMPLATE(BM_Blit, Path::Module)->Name("blit/module")->Arg(8)->Arg(64)->Arg(256);
BENCHMARK_TEMPLATE(BM_Blit, Path::Software)->Name("blit/software")->Arg(8)->Arg(64)->Arg(256);
BENCHMARK_TEMPLATE(BM_StretchBlit, Path::Module)->Name("stretch/module")->Arg(8)->Arg(64)->Arg(256);
BENCHMARK_TEMPLATE(BM_StretchBlit, Path::Software)->Name("stretch/software")->Arg(8)->Arg(64)->Arg(256);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    const std::string memory = zuvexhost::MakeVideoMemory();
    if (memory.empty() || zuvexhost::StartDirectFB("zuvex_bench", {}, &g_dfb) != DFB_OK) {
        std::fprintf(stderr, "cannot start DirectFB over a memory file\n");
        return 1;
    }
    tarvikstandin::SetRecording(false);  // the stand-in keeps no record of the calls it is timed on
    benchmark::RunSpecifiedBenchmarks();
    g_dfb->Release(g_dfb);
    unlink(memory.c_str());
    return 0;
}
