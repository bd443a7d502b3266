// The particle vector hooks: four process-wide functions from which the
// particles' vector sources read a vector for a point. Every slot starts
// with a function that writes (0, 0, 0, 0); a scene may put its own in a
// slot (the sea scene its wind in slot 0) and takes it out again when it
// ends. A vector source takes the function of its slot when it is prepared.
#pragma once

#include "d3d9/d3dx9.h"

using ParticleVectorHook = void (*)(D3DXVECTOR4* out, const D3DXVECTOR4* position);

inline constexpr int PARTICLE_VECTOR_HOOKS = 4;

// The function of a slot; slots outside 0..3 answer the zero function.
ParticleVectorHook GetParticleVectorHook(int slot);
// Puts a function in a slot; null puts the zero function back. Slots outside
// 0..3 are ignored.
void SetParticleVectorHook(int slot, ParticleVectorHook hook);
// The function every slot starts with.
void ZeroParticleVector(D3DXVECTOR4* out, const D3DXVECTOR4* position);
