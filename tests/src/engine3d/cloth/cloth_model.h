// Model data and objects for cloth hanging from a model: a body of four
// frames in a chain, and the lighting and texture setups the cloth drawing
// tests share.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "cloth_data.h"
#include "d3d9/d3d9.h"
#include "engine3d/resources/textureset.h"
#include "models.h"

namespace enginetest {

// Frame i (1 to 3) hangs 10 below frame i - 1; bone i, frame i's rest
// offset, moves by i along x, so the rest matrix of frame i moves by
// 0 + 1 + ... + i along x.
inline datagen::XkmdModel ClothBodyModel()
{
    datagen::XkmdModel m = datagen::SampleQuadModel("BODY");
    for (std::uint16_t i = 1; i < 4; ++i) {
        datagen::XkmdFrame frame{static_cast<std::uint16_t>(i - 1), "BODY" + std::to_string(i)};
        frame.translation = {0, -10, 0};
        m.frames.push_back(frame);
        datagen::XkmdBone bone;
        bone.rigid = i;
        bone.offset[12] = static_cast<float>(i);
        m.bones.push_back(bone);
    }
    return m;
}

// The sample cloth with a third part (a copy of part 1 with buffers of its
// own), two lighting materials (the sample's kind 1 and a kind 2) and two
// texture records; the sub-sets are the caller's.
inline datagen::ClothFileSpec ThreePartCloth()
{
    datagen::ClothFileSpec spec = datagen::SampleClothSpec();
    spec.mesh.parts.push_back(spec.mesh.parts[1]);
    spec.mesh.lighting.push_back(datagen::XkmdLighting(2, {0.2f, 0.6f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f}));
    spec.mesh.textures = {0, 1};
    return spec;
}

inline datagen::ClothSubsetSpec Subset(const datagen::ClothFileSpec& spec, std::uint16_t part, std::uint32_t flags,
                                       std::uint16_t lighting, std::uint16_t texture)
{
    datagen::ClothSubsetSpec s;
    s.flags = flags;
    s.part = part;
    s.lighting = lighting;
    s.textureRecord = texture;
    s.vertexCount = static_cast<std::uint16_t>(spec.mesh.parts[part].vertexCount);
    s.primitiveCount = static_cast<std::uint16_t>(spec.mesh.parts[part].indexCount / 3);
    return s;
}

// A texture set of one-texel textures of the colours (count 1, the caller's).
inline CTextureSet* MakeColourSet(IDirect3DDevice9* device, const std::vector<D3DCOLOR>& colours)
{
    auto* set = new CTextureSet(static_cast<DWORD>(colours.size()));
    for (DWORD i = 0; i < colours.size(); ++i) {
        IDirect3DTexture9* texture = nullptr;
        if (device->CreateTexture(1, 1, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture, nullptr) != D3D_OK) break;
        D3DLOCKED_RECT locked{};
        if (texture->LockRect(0, &locked, nullptr, 0) == D3D_OK) {
            std::memcpy(locked.pBits, &colours[i], 4);
            texture->UnlockRect(0);
        }
        set->PutEntry(i, WrapTextureEntry(texture));
    }
    return set;
}

}  // namespace enginetest
