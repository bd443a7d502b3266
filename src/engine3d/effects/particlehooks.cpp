/*
 * Holds the process-wide hook table; the lookup answers with the zero function wherever the slot
 * number is out of range.
 */
#include "engine3d/effects/particlehooks.h"

namespace {

ParticleVectorHook g_hooks[PARTICLE_VECTOR_HOOKS] = {ZeroParticleVector, ZeroParticleVector, ZeroParticleVector,
                                                     ZeroParticleVector};

}  // namespace

void ZeroParticleVector(D3DXVECTOR4* out, const D3DXVECTOR4*)
{
    if (out) *out = D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f);
}

ParticleVectorHook GetParticleVectorHook(int slot)
{
    return slot >= 0 && slot < PARTICLE_VECTOR_HOOKS ? g_hooks[slot] : ZeroParticleVector;
}

void SetParticleVectorHook(int slot, ParticleVectorHook hook)
{
    // Storing the zero function for null keeps every slot callable without a test.
    if (slot >= 0 && slot < PARTICLE_VECTOR_HOOKS) g_hooks[slot] = hook ? hook : ZeroParticleVector;
}
