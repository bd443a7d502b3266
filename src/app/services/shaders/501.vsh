; The sea sky dome's vertex shader (SHADER 501): the scattering colour of
; every dome vertex, worked out on the card from the dome's constant block.
;
; Stream 0: v0 the dome position (dome coordinates, y up, |v0| = R).
; Constants: c0-c3 the view-projection transposed; c4 the dome's centre;
;   c5 the direction of the light (w 0); c6 the light colour, w its weight;
;   c7 the base colour, w -1 / (base distance R); c8 the extinction colour,
;   w -1 / (extinction distance R); c9 the ambient colour, w -1 / R; c10
;   the phase terms (-2g, 1 + g^2, (1 - g)^2 glow, cosine weight); c11
;   (cosine weight, base strength, extinction strength, haze strength); c12
;   the haze colour, w -1 / (haze distance R).
; Outputs: oPos; oD0 the sky colour, every channel within 0..1, alpha 1.
; One constant register per instruction: the colours are moved into
;   temporaries where two meet.
vs_1_1
def c95, 1.0, 0.0, 0.000001, -1.0
dcl_position v0
; The world position.
add r0.xyz, v0.xyz, c4.xyz
mov r0.w, c95.x
dp4 oPos.x, r0, c0
dp4 oPos.y, r0, c1
dp4 oPos.z, r0, c2
dp4 oPos.w, r0, c3
; r1.x: the cosine towards the light, -(P . dir) / R.
dp3 r1.x, v0, c5
mul r1.x, r1.x, c9.w
; r2: the base, extinction and haze factors, 2^(P.y w) each; the haze
; factor scaled by its strength and held at 1.
mul r3.x, v0.y, c7.w
exp r2.x, r3.x
mul r3.y, v0.y, c8.w
exp r2.y, r3.y
mul r3.z, v0.y, c12.w
exp r2.z, r3.z
mul r2.z, r2.z, c11.w
min r2.z, r2.z, c95.x
; r4.w: the glow, weight x ((1 - g)^2 glow / phase^1.5 + max(cos, 0)^2 cw).
mad r3.w, c10.x, r1.x, c10.y
max r3.w, r3.w, c95.z
rsq r4.x, r3.w
mul r4.y, r4.x, r4.x
mul r4.y, r4.y, r4.x
mul r4.y, r4.y, c10.z
max r4.z, r1.x, c95.y
mul r4.z, r4.z, r4.z
mad r4.w, r4.z, c10.w, r4.y
mul r4.w, r4.w, c6.w
; r5: (base + light x base factor x base strength) x weight + light x
; glow, held at 1.
mov r7, c6
mul r5.x, r2.x, c11.y
mad r5.xyz, r7.xyz, r5.xxx, c7.xyz
mul r5.xyz, r5.xyz, r7.www
mad r5.xyz, r7.xyz, r4.www, r5.xyz
min r5.xyz, r5.xyz, c95.xxx
; Extinction: x (1 + e (extinction colour - 1)); then the ambient.
mov r8, c8
add r6.xyz, r8.xyz, c95.www
mad r6.xyz, r6.xyz, r2.yyy, c95.xxx
mul r5.xyz, r5.xyz, r6.xyz
add r5.xyz, r5.xyz, c9.xyz
; Haze: v + h (haze colour - v).
mov r8, c12
add r6.xyz, r8.xyz, -r5.xyz
mad r5.xyz, r6.xyz, r2.zzz, r5.xyz
max r5.xyz, r5.xyz, c95.yyy
min r5.xyz, r5.xyz, c95.xxx
mov r5.w, c95.x
mov oD0, r5
