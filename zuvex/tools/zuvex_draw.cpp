// Draws a small scene through DirectFB and the graphics-driver module on the stand-in GPU, shows it
// on the primary layer and writes it to a PNG file.
//
//   zuvex_draw [--png FILE] [--shapes] [DirectFB options...]
//
// --shapes also draws with DirectFB's other functions (outlined rectangle, line, triangle, spans,
// tiled blit, textured triangles), which the module does not install: DirectFB draws them in
// software, whatever the GPU's capability record claims.
//
// Video memory is a temporary memory file. The GPU library "libtarvik.so.1" is found through
// LD_LIBRARY_PATH, as on the device. Prints the screen, the layers and what it drew; exits 1 when
// DirectFB cannot be started or drawn on.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DfbHost.h"

namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 270;

int Fail(const char* what, DFBResult result)
{
    std::printf("%s failed: %s\n", what, DirectFBErrorString(result));
    return 1;
}

// A 16 x 16 ARGB4444 tile of four coloured squares with a magenta corner to be keyed out.
DFBResult MakeTile(IDirectFB* dfb, IDirectFBSurface** tile)
{
    DFBResult r = zuvexhost::CreateSurface(dfb, 16, 16, DSPF_ARGB4444, zuvexhost::Memory::Video, tile);
    if (r != DFB_OK)
        return r;
    IDirectFBSurface* t = *tile;
    struct Square {
        int x, y;
        u8 r, g, b;
    };
    const Square squares[] = {
        {0, 0, 0xff, 0xcc, 0x00}, {8, 0, 0x00, 0x99, 0xff}, {0, 8, 0x33, 0xcc, 0x66}, {8, 8, 0xff, 0x00, 0xff}};
    for (const Square& s : squares) {
        t->SetColor(t, s.r, s.g, s.b, 0xff);
        t->FillRectangle(t, s.x, s.y, 8, 8);
    }
    return DFB_OK;
}

DFBResult DrawScene(IDirectFB* dfb, IDirectFBSurface* scene)
{
    struct Box {
        int x, y, w, h;
        u8 r, g, b;
    };
    const Box boxes[] = {{0, 0, kWidth, kHeight, 0x10, 0x18, 0x30}, {24, 24, 180, 100, 0xe0, 0x40, 0x30},
        {120, 80, 160, 120, 0x30, 0xa0, 0xe0}, {300, 30, 150, 60, 0xf0, 0xd0, 0x20}};
    for (const Box& b : boxes) {
        scene->SetColor(scene, b.r, b.g, b.b, 0xff);
        scene->FillRectangle(scene, b.x, b.y, b.w, b.h);
    }
    IDirectFBSurface* tile = nullptr;
    DFBResult r = MakeTile(dfb, &tile);
    if (r != DFB_OK)
        return r;
    scene->SetBlittingFlags(scene, DSBLIT_NOFX);
    scene->Blit(scene, tile, nullptr, 24, 140);
    // The stretched tile leaves out its magenta corner.
    tile->SetSrcColorKey(tile, 0xff, 0x00, 0xff);
    scene->SetBlittingFlags(scene, DSBLIT_SRC_COLORKEY);
    DFBRectangle to = {300, 110, 150, 150};
    scene->StretchBlit(scene, tile, nullptr, &to);
    tile->Release(tile);
    return DFB_OK;
}

// DirectFB's drawing and blitting functions besides fills, blits and stretch blits.
DFBResult DrawShapes(IDirectFB* dfb, IDirectFBSurface* scene)
{
    scene->SetColor(scene, 0xff, 0xff, 0xff, 0xff);
    scene->DrawRectangle(scene, 200, 150, 80, 50);
    scene->DrawLine(scene, 10, 260, 470, 210);
    scene->FillTriangle(scene, 20, 200, 90, 200, 55, 250);
    const DFBSpan spans[] = {{100, 20}, {98, 24}, {96, 28}};
    scene->FillSpans(scene, 230, spans, 3);
    IDirectFBSurface* tile = nullptr;
    DFBResult r = MakeTile(dfb, &tile);
    if (r != DFB_OK)
        return r;
    scene->SetBlittingFlags(scene, DSBLIT_NOFX);
    DFBRectangle band = {0, 0, 16, 8};
    scene->TileBlit(scene, tile, &band, 300, 5);
    const DFBVertex vertices[] = {{150, 210, 0, 1, 0, 0}, {190, 210, 0, 1, 1, 0}, {170, 250, 0, 1, 0.5f, 1}};
    scene->TextureTriangles(scene, tile, vertices, nullptr, 3, DTTF_LIST);
    tile->Release(tile);
    return DFB_OK;
}

// Shows the scene on the primary layer, double-buffered, and flips it.
DFBResult Show(IDirectFB* dfb, IDirectFBSurface* scene)
{
    IDirectFBDisplayLayer* layer = nullptr;
    DFBResult r = dfb->GetDisplayLayer(dfb, DLID_PRIMARY, &layer);
    if (r != DFB_OK)
        return r;
    IDirectFBSurface* surface = nullptr;
    DFBDisplayLayerConfig config{};
    config.flags = DLCONF_BUFFERMODE;
    config.buffermode = DLBM_BACKVIDEO;
    if ((r = layer->SetCooperativeLevel(layer, DLSCL_EXCLUSIVE)) == DFB_OK &&
        (r = layer->SetConfiguration(layer, &config)) == DFB_OK && (r = layer->GetSurface(layer, &surface)) == DFB_OK) {
        surface->SetBlittingFlags(surface, DSBLIT_NOFX);
        surface->StretchBlit(surface, scene, nullptr, nullptr);
        r = surface->Flip(surface, nullptr, DSFLIP_WAITFORSYNC);
        surface->Release(surface);
    }
    layer->Release(layer);
    return r;
}

DFBEnumerationResult PrintLayer(DFBDisplayLayerID id, DFBDisplayLayerDescription desc, void*)
{
    std::printf("layer %u: %s\n", id, desc.name);
    return DFENUM_OK;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // in order with DirectFB's messages on stderr
    std::string png;
    bool shapes = false;
    std::vector<std::string> options;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--png" && i + 1 < argc)
            png = argv[++i];
        else if (arg == "--shapes")
            shapes = true;
        else
            options.push_back(arg);
    }

    const std::string memory = zuvexhost::MakeVideoMemory();
    if (memory.empty()) {
        std::printf("cannot make the video memory file\n");
        return 1;
    }

    int status = 1;
    IDirectFB* dfb = nullptr;
    DFBResult r = zuvexhost::StartDirectFB("zuvex_draw", options, &dfb);
    if (r != DFB_OK) {
        Fail("DirectFB", r);
    } else {
        IDirectFBScreen* screen = nullptr;
        int w = 0, h = 0;
        if (dfb->GetScreen(dfb, DSCID_PRIMARY, &screen) == DFB_OK) {
            screen->GetSize(screen, &w, &h);
            screen->Release(screen);
        }
        std::printf("screen: %dx%d\n", w, h);
        dfb->EnumDisplayLayers(dfb, PrintLayer, nullptr);

        IDirectFBSurface* scene = nullptr;
        if ((r = zuvexhost::CreateSurface(dfb, kWidth, kHeight, DSPF_ARGB, zuvexhost::Memory::Video, &scene)) !=
            DFB_OK) {
            Fail("scene surface", r);
        } else if ((r = DrawScene(dfb, scene)) != DFB_OK || (shapes && (r = DrawShapes(dfb, scene)) != DFB_OK)) {
            Fail("drawing", r);
        } else if ((r = Show(dfb, scene)) != DFB_OK) {
            Fail("primary layer", r);
        } else {
            std::printf("drew 4 rectangles, a blit and a stretched blit (16x16 to 150x150) on a %dx%d ARGB surface "
                        "in video memory, and flipped it onto the primary layer\n",
                kWidth, kHeight);
            status = 0;
            if (!png.empty()) {
                if (zuvexhost::WritePng(png, kWidth, kHeight, zuvexhost::ReadArgb(dfb, scene))) {
                    std::printf("wrote %s\n", png.c_str());
                } else {
                    std::printf("cannot write %s\n", png.c_str());
                    status = 1;
                }
            }
        }
        if (scene != nullptr)
            scene->Release(scene);
        dfb->Release(dfb);
    }
    ::unlink(memory.c_str());
    return status;
}
