; The star field's vertex shader (SHADER 502): every star a point sprite
; on the sky, turned by the celestial rotation and twinkling by the
; brightness table.
;
; Stream 0: v0 the star's position, v1 its point size, v2 its colour.
; Constants: c0-c3 the celestial rotation (transposed, no translation);
;   c4-c7 the view times the sky projection (transposed); c8 (0, 1, alpha,
;   0.0005); c9 (twinkle phase, 16, 3, point scale); c10 (1, 0, -1, -2);
;   c11 (1, 2, 3, 4); c12-c27 the brightness table, register k holding
;   entries 3k, 3k + 1, 3k + 2 and 3k + 3 of the 48.
; The rotated position goes through the view as a direction (w 0): the
;   eye's translation drops out and the stars stay around the camera at the
;   sky projection's depth.
; Each star twinkles from its own place in the table: the phase plus its
;   coordinates' sum x 0.0005, as a fraction of the table; the brightness
;   is the linear blend of the two entries about that place.
; Outputs: oPos; oD0 the star's colour with its alpha x brightness x alpha;
;   oPts its size x point scale x alpha, at least 1.
vs_1_1
dcl_position v0
dcl_psize v1
dcl_color v2
; The turned direction and its place on the screen.
dp3 r0.x, v0, c0
dp3 r0.y, v0, c1
dp3 r0.z, v0, c2
mov r0.w, c8.x
dp4 oPos.x, r0, c4
dp4 oPos.y, r0, c5
dp4 oPos.z, r0, c6
dp4 oPos.w, r0, c7
; u: the star's place in the table, 0..1.
dp3 r1.x, v0, c10.xxx
mul r1.x, r1.x, c8.w
add r1.x, r1.x, c9.x
frc r2.y, r1.x
; The register k = floor(16 u) and f = 3 frac(16 u), the entry within it.
mul r1.y, r2.y, c9.y
frc r3.y, r1.y
add r3.x, r1.y, -r3.y
mov a0.x, r3.x
mov r4, c[a0.x + 12]
mul r1.z, r3.y, c9.z
; Masks of the entry j = floor(f): (f < 1, 1 <= f < 2, 2 <= f).
slt r5.xyz, r1.zzz, c11.xyz
add r6.y, r5.y, -r5.x
add r6.z, r5.z, -r5.y
mov r6.x, r5.x
; lo = entry j, hi = entry j + 1, blended by frac(f).
dp3 r7.x, r6.xyz, r4.xyz
dp3 r7.y, r6.xyz, r4.yzw
frc r8.y, r1.z
add r7.z, r7.y, -r7.x
mad r7.w, r7.z, r8.y, r7.x
; The colour: alpha x brightness x the sky's alpha.
mul r9.w, v2.w, r7.w
mul oD0.w, r9.w, c8.z
mov oD0.xyz, v2.xyz
; The size, never below 1.
mul r10.x, v1.x, c9.w
mul r10.x, r10.x, c8.z
max oPts.x, r10.x, c8.y
