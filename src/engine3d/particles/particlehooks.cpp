/*
 * Supplies the zero hook and reads slots through the current hook table.
 */
#include "engine3d/particles/particlehooks.h"

void ZeroParticleVector(D3DXVECTOR4* out, const D3DXVECTOR4*)
{
    if (out) *out = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
}

ParticleVectorHook GetParticleVectorHook(int slot) { return CParticleVectorHooks::Current().Get(slot); }
