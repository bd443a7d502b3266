// Feeds arbitrary bytes to the cloud readers. The first byte chooses: 0 the
// cloud piece pack (data file 64), 1 the far cloud pack (68), each opened
// from a file and its entry header checked for every texture number; 2 a
// cloud plane made from the bytes and asked for the opacity along segments
// read from them; 3 a cloud record and a far cloud record (112 + 16 bytes)
// whose counts size the pieces, which are scattered, moved and written.
// Every input starts the run-time generator from the same seed, so that it
// replays alike.
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine3d/core/camera.h"
#include "fuzz_input_file.h"
#include "win32/crt_rand.h"
#include "world/sea/cloudlighting.h"
#include "world/sea/cloudpieces.h"
#include "world/sea/cloudplane.h"
#include "world/sea/farclouds.h"
#include "world/sea/fieldsky.h"
#include "data/datacontext.h"
#include "engine3d/core/random.h"
#include "engine3d/resources/rytexturecreator.h"
#include "settings/options.h"
#include "world/environment/seaenvironment.h"
#include "owned_contexts.h"

namespace {

template <typename T>
T Take(const std::uint8_t*& data, std::size_t& size)
{
    T value{};
    const std::size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

void Packs(const std::uint8_t* data, std::size_t size)
{
    FuzzInputFile input("clouds", data, size);
    if (!input.IsReady()) return;
    for (DWORD number : {0u, 1u, 7u, 0xFFFFFFFFu}) {
        CCloudPiecesRenderer renderer;
        renderer.LoadPack(nullptr, nullptr, 8, nullptr, input.GetPath(), number, TRUE);
    }
}

void Plane(const std::uint8_t* data, std::size_t size)
{
    SCloudPlaneParams params;
    params.followsCamera = Take<BYTE>(data, size);
    params.originFirst = Take<float>(data, size);
    params.originSecond = Take<float>(data, size);
    params.extent = Take<float>(data, size);
    params.cells = Take<DWORD>(data, size) % 300;
    params.repeat = Take<float>(data, size);
    CCloudPlane plane;
    plane.Init(params);
    plane.Show(true);
    CCamera camera;
    camera.SetClipDistances(10.0f, Take<float>(data, size));
    plane.Update(&camera, D3DXVECTOR2(Take<float>(data, size), Take<float>(data, size)), Take<float>(data, size), true,
                 Take<float>(data, size));
    while (size >= 24) {
        float v[6];
        for (float& f : v) f = Take<float>(data, size);
        D3DXVECTOR4 hit;
        float opacity = 0.0f;
        plane.GetRayOpacity(D3DXVECTOR4(v[0], v[1], v[2], 1.0f), D3DXVECTOR4(v[3], v[4], v[5], 1.0f), &hit, &opacity);
    }
}

// A piece count up to the limit is cut to below 256: the fuzzer sees a loop
// run 128 times and more as one and the same, so a larger count only costs
// time (counts in the thousands took three quarters of the run). A count
// over the limit still goes in as it is, to be refused.
DWORD FewerPieces(DWORD count) { return count > MAX_CLOUD_PIECES ? count : count % 256; }

void Records(const std::uint8_t* data, std::size_t size)
{
    SCloudRecord clouds = Take<SCloudRecord>(data, size);
    SFarCloudRecord far = Take<SFarCloudRecord>(data, size);
    SCloudLighting lighting;
    lighting.Set(D3DXVECTOR4(clouds.sunDirection[0], clouds.sunDirection[1], clouds.sunDirection[2], 0.0f),
                 D3DXVECTOR4(clouds.light[0], clouds.light[1], clouds.light[2], clouds.light[3]),
                 D3DXVECTOR4(clouds.base[0], clouds.base[1], clouds.base[2], clouds.base[3]), 1.0f, 1.0f, clouds.g);
    CCloudPiecesOperatorRenderer renderer;
    CCloudPiecesOperator op;
    const float farDistance = clouds.fogParameters[1];
    if (op.CreateAround(FewerPieces(clouds.pieceCount), 0.3f, farDistance, &renderer)) {
        op.SetCoverage(clouds.brightness);
        op.Scatter(nullptr, nullptr);
        CCamera camera;
        camera.SetClipDistances(10.0f, clouds.fogParameters[0]);
        op.Update(clouds.windFirst, &camera, D3DXVECTOR2(clouds.windFirst, clouds.windSecond),
                  D3DXVECTOR2(-clouds.windFirst, -clouds.windSecond));
        D3DXMATRIX inside;
        std::memset(&inside, 0, sizeof(inside));
        inside._44 = 1.0f;
        std::vector<CCloudPiecesRenderer::SLitVertex> out(6);
        for (SCloudPiece& piece : op.GetPieces())
            op.WritePiece(piece, D3DXVECTOR2(clouds.fogColour[0], clouds.fogColour[1]), clouds.fogColour[2], inside,
                          lighting, 1, out.data());
    }
    CFarClouds banks;
    banks.Create(nullptr, far.lightingFactor, far, &lighting, "/nonexistent/ryo_far_clouds.bin");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    testsupport::OwnedContexts<CDataContext, engine::CEngineRandom, CTextureFormatSnapshot, CGameOptions,
                               CCloudRendererShare>
        contexts;  // fresh for every input
    if (size < 1 || size > 0x7FFFFFFF) return 0;
    crt_srand(1);
    const int kind = data[0] % 4;
    ++data;
    --size;
    switch (kind) {
    case 0:
    case 1: Packs(data, size); break;
    case 2: Plane(data, size); break;
    default: Records(data, size); break;
    }
    return 0;
}
