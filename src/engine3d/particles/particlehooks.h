// The particle vector hooks: four functions from which the particles'
// vector sources read a vector for a point. Every slot starts with a
// function that writes (0, 0, 0, 0); a scene may put its own in a slot (the
// sea scene its wind in slot 0) and takes it out again when it ends. A
// vector source takes the function of its slot when it is prepared. The
// application owns the hook table, a test its own.
#pragma once

#include "common/currentcontext.h"
#include "d3d9/d3dx9.h"

using ParticleVectorHook = void (*)(D3DXVECTOR4* out, const D3DXVECTOR4* position);

inline constexpr int PARTICLE_VECTOR_HOOKS = 4;

// The function every slot starts with.
void ZeroParticleVector(D3DXVECTOR4* out, const D3DXVECTOR4* position);

class CParticleVectorHooks : public CCurrentContext<CParticleVectorHooks> {
public:
    CParticleVectorHooks() = default;

    // The function of a slot; slots outside 0..3 answer the zero function.
    ParticleVectorHook Get(int slot) const
    {
        return slot >= 0 && slot < PARTICLE_VECTOR_HOOKS ? m_hooks[slot] : ZeroParticleVector;
    }
    // Puts a function in a slot; null puts the zero function back. Slots
    // outside 0..3 are ignored.
    void Set(int slot, ParticleVectorHook hook)
    {
        if (slot >= 0 && slot < PARTICLE_VECTOR_HOOKS) m_hooks[slot] = hook ? hook : ZeroParticleVector;
    }

private:
    ParticleVectorHook m_hooks[PARTICLE_VECTOR_HOOKS] = {ZeroParticleVector, ZeroParticleVector, ZeroParticleVector,
                                                         ZeroParticleVector};
};

// The current table's function of a slot.
ParticleVectorHook GetParticleVectorHook(int slot);
