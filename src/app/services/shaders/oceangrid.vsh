; The ocean grid's vertex shaders for the fixed-function techniques,
; one text assembled as each id below (SHADER_ID tells which): 600 to 620
; and 805 the flat ocean, 700 to 720 and 809 the same with the five
; waves.
; ids: 600-620 700-720 805 809
;
; Stream 0: v0 the grid point (x across, y up, z -1; w 1).
; Constants: c0-c3 the grid-to-world ray transform (transposed), c4-c7 the
;   view-projection of the moved camera (transposed), c19 the moved camera,
;   c20 the water plane (0, 1, 0, sea level - camera y); c25 (uv scale / 2,
;   uv scale, 0.5, 0.25), c26 the device's fog parameters, c28 and c29 the
;   lit water and deep water colours, c15 (sun colour, specular power) and
;   c16 (toward the sun, reflection scale) with the sun, c18 the shoal map
;   (origin x, -, origin z, 1 / size); c93 the fog mode (linear, exp, exp2,
;   none). The waves: c10 the trapezoid (the row's spread is
;   c10.x + c10.y y), c11 (1, detail limit, 1 / D, time), c30 + 2i
;   (1 / 2 pi, 32 / 2 pi, 32, A) and c31 + 2i (-k, phase at the moved
;   origin) for waves 0 to 4, c52 the wind over (0.45 L)^2, c60-c92 the
;   profile table (height and slope for steepness 0.35, then 0.95).
; The grid ray meets the plane at r2 (moved world coordinates); the waves
;   add their heights there (wave 4 on the steep profile) and their slopes to
;   the normal; the point on the screen (0..1, v down) serves every render
;   target, the ocean texture takes the world x and z times the uv scale.
; Outputs by technique (local id = id - 600 or - 700; 805 and 809 the
;   reflection pass): coordinates W the ocean texture, S the screen, Q the
;   shoal map.
;   0 basic: none; 1 basic with a shoal map: t0 Q.
;   2, 4, 6 temp with the shoal target: t0 S, t1 W, t2 S, t3 S;
;   3, 5, 7 temp with a shoal map: t0 Q, t1 W, t2 S, t3 S.
;   8 refraction: t0 S, t1 S, t2 W, t3 S, t4 S; 9 the same with t0 Q.
;   10 first pass: t0 S, t1 S; 11 the same with t0 Q.
;   12 ocean pass: t0 W, t1 S, diffuse the Fresnel vector.
;   13 foam pass: t0 S.
;   14 sun pass: t0 W, t1 S, diffuse the sun colour, specular the glint
;     vector.
;   15 to 17 two-stage: t0 W, t1 S, t2 S.
;   18 to 20 temp with the refraction: t0 S, t1 W, t2 S, t3 S.
;   Reflection pass: t0 W, t2 S.
;   Diffuse is otherwise the lit water colour c28, specular the Fresnel
;   vector: (0, F, 0) as the ocean texture holds normals (red x, green z,
;   blue up), alpha F, so DOTPRODUCT3 with the texture gives F.
;   Fog: oFog from the view depth, as the fixed-function stages apply it.

vs_1_1
def c21, 0.5, -0.5, 0.0, 0.0
def c22, 20.0, 0.75, 0.0, 0.0
def c94, 0.0, 0.5, 1.0, 2.0
def c95, 0.02, 0.98, 0.15915494, 0.25
#define WAVES ((SHADER_ID >= 700 && SHADER_ID <= 720) || SHADER_ID == 809)
#define RPASS (SHADER_ID == 805 || SHADER_ID == 809)
#if WAVES
#define L (SHADER_ID - 700)
#else
#define L (SHADER_ID - 600)
#endif
dcl_position v0
; The grid point (the waves spread each row by the trapezoid of c10).
#if WAVES
mad r0.x, c10.y, v0.y, c10.x
mul r0.x, r0.x, v0.x
mov r0.yzw, v0
#endif
#if !WAVES
mov r0, v0
#endif
; Its ray in the world, cut with the water plane from the camera.
dp4 r1.x, r0, c0
dp4 r1.y, r0, c1
dp4 r1.z, r0, c2
dp3 r1.w, r1, c20
rcp r1.w, r1.w
mul r1.w, r1.w, c20.w
mad r2.xyz, r1.xyz, r1.www, c19.xyz
mov r2.w, c94.z
; r6.x the height, r7 the normal.
mov r6, c94.xxxx
mov r7, c94.xzxx
#if WAVES
; Waves fade out from the far distance D to 2 D and under the detail limit c11.y.
add r8.xyz, r2.xyz, -c19.xyz
dp3 r8.w, r8, r8
rsq r8.w, r8.w
rcp r8.w, r8.w
mad r8.x, -r8.w, c11.z, c94.w
max r8.x, r8.x, c94.x
min r8.x, r8.x, c94.z
mov r8.y, c11.y
min r8.y, r8.y, c94.z
max r8.y, r8.y, c94.x
min r8.x, r8.x, r8.y
mov r7, c94.xxxx
; wave 0: c30 (1 / 2 pi, 32 / 2 pi, 32, A), c31 (-k, phase)
dp3 r3.x, r2, c31
add r3.x, r3.x, c31.w
mul r3.x, r3.x, c30.x
frc r3.y, r3.x
mul r3.x, r3.y, c30.z
frc r3.y, r3.x
add r3.z, r3.x, -r3.y
add r3.z, r3.z, c95.w
mov a0.x, r3.z
mov r4, c[a0.x+60]
mov r5, c[a0.x+61]
add r5, r5, -r4
mad r4, r5, r3.yyyy, r4
mul r4, r4, c30.w
add r6.x, r6.x, r4.x
mad r7.xyz, r4.yyy, c31.xyz, r7.xyz
; wave 1: c32 (1 / 2 pi, 32 / 2 pi, 32, A), c33 (-k, phase)
dp3 r3.x, r2, c33
add r3.x, r3.x, c33.w
mul r3.x, r3.x, c32.x
frc r3.y, r3.x
mul r3.x, r3.y, c32.z
frc r3.y, r3.x
add r3.z, r3.x, -r3.y
add r3.z, r3.z, c95.w
mov a0.x, r3.z
mov r4, c[a0.x+60]
mov r5, c[a0.x+61]
add r5, r5, -r4
mad r4, r5, r3.yyyy, r4
mul r4, r4, c32.w
add r6.x, r6.x, r4.x
mad r7.xyz, r4.yyy, c33.xyz, r7.xyz
; wave 2: c34 (1 / 2 pi, 32 / 2 pi, 32, A), c35 (-k, phase)
dp3 r3.x, r2, c35
add r3.x, r3.x, c35.w
mul r3.x, r3.x, c34.x
frc r3.y, r3.x
mul r3.x, r3.y, c34.z
frc r3.y, r3.x
add r3.z, r3.x, -r3.y
add r3.z, r3.z, c95.w
mov a0.x, r3.z
mov r4, c[a0.x+60]
mov r5, c[a0.x+61]
add r5, r5, -r4
mad r4, r5, r3.yyyy, r4
mul r4, r4, c34.w
add r6.x, r6.x, r4.x
mad r7.xyz, r4.yyy, c35.xyz, r7.xyz
; wave 3: c36 (1 / 2 pi, 32 / 2 pi, 32, A), c37 (-k, phase)
dp3 r3.x, r2, c37
add r3.x, r3.x, c37.w
mul r3.x, r3.x, c36.x
frc r3.y, r3.x
mul r3.x, r3.y, c36.z
frc r3.y, r3.x
add r3.z, r3.x, -r3.y
add r3.z, r3.z, c95.w
mov a0.x, r3.z
mov r4, c[a0.x+60]
mov r5, c[a0.x+61]
add r5, r5, -r4
mad r4, r5, r3.yyyy, r4
mul r4, r4, c36.w
add r6.x, r6.x, r4.x
mad r7.xyz, r4.yyy, c37.xyz, r7.xyz
; wave 4: c38 (1 / 2 pi, 32 / 2 pi, 32, A), c39 (-k, phase)
dp3 r3.x, r2, c39
add r3.x, r3.x, c39.w
mul r3.x, r3.x, c38.x
frc r3.y, r3.x
mul r3.x, r3.y, c38.z
frc r3.y, r3.x
add r3.z, r3.x, -r3.y
add r3.z, r3.z, c95.w
mov a0.x, r3.z
mov r4, c[a0.x+60]
mov r5, c[a0.x+61]
add r5, r5, -r4
mad r4, r5, r3.yyyy, r4
mul r4, r4, c38.w
add r6.x, r6.x, r4.z
mad r7.xyz, r4.www, c39.xyz, r7.xyz
mul r6.x, r6.x, r8.x
mul r7.xyz, r7.xyz, r8.xxx
add r7.y, r7.y, c94.z
add r2.y, r2.y, r6.x
; Crest: (h / 0.45 L)^2 from c52 = wind / (0.45 L)^2, for the caps.
dp3 r8.z, c52, c52
rsq r8.z, r8.z
rcp r8.z, r8.z
mul r6.y, r6.x, r6.x
mul r6.y, r6.y, r8.z
slt r8.y, c94.x, r6.x
mul r6.y, r6.y, r8.y
#endif
; The unit normal.
dp3 r7.w, r7, r7
rsq r7.w, r7.w
mul r7.xyz, r7.xyz, r7.www
; The clip position and the point on the screen (0..1, v down).
dp4 r9.x, r2, c4
dp4 r9.y, r2, c5
dp4 r9.z, r2, c6
dp4 r9.w, r2, c7
mov oPos, r9
; Fog from the view depth: c26 the device's fog parameters, c93 weighs
; linear, exp, exp2 and none.
mul r0.x, r9.w, c26.x
add r0.y, r0.x, c26.y
max r0.y, r0.y, c94.x
min r0.y, r0.y, c94.z
exp r0.z, r0.x
mul r0.w, r0.x, r9.w
exp r0.w, r0.w
mul r0.y, r0.y, c93.x
mad r0.y, r0.z, c93.y, r0.y
mad r0.y, r0.w, c93.z, r0.y
add r0.y, r0.y, c93.w
mov oFog, r0.y
rcp r10.w, r9.w
mul r10.xy, r9.xy, r10.ww
mad r10.xy, r10.xy, c21.xy, c21.xx
mov r10.zw, c94.xxxz
; The ocean texture's coordinates.
mul r11.xy, r2.xz, c25.yy
mov r11.zw, c94.xxxz
; Toward the eye (r8) and the Fresnel term (r5.z): 0.02 + 0.98 (1 - cos)^5.
add r8.xyz, c19.xyz, -r2.xyz
dp3 r8.w, r8, r8
rsq r8.w, r8.w
mul r8.xyz, r8.xyz, r8.www
dp3 r5.x, r8, r7
max r5.x, r5.x, c94.x
add r5.y, c94.z, -r5.x
mul r5.z, r5.y, r5.y
mul r5.z, r5.z, r5.z
mul r5.z, r5.z, r5.y
mad r5.z, r5.z, c95.y, c95.x
; The Fresnel vector (r4).
mov r4.xy, c21.xx
mad r4.z, r5.z, c21.x, c21.x
mov r4.w, r5.z
#if !RPASS && (L == 1 || L == 3 || L == 5 || L == 7 || L == 9 || L == 11)
add r3.xy, r2.xz, -c18.xz
mul oT0.xy, r3.xy, c18.ww
mov oT0.zw, c94.xxxz
#endif
#if RPASS || L == 12 || L == 14 || (L >= 15 && L <= 17)
mov oT0, r11
#endif
#if !RPASS && (L == 2 || L == 4 || L == 6 || L == 8 || L == 10 || L == 13 || L >= 18)
mov oT0, r10
#endif
#if !RPASS && ((L >= 2 && L <= 7) || L >= 18)
mov oT1, r11
#endif
#if !RPASS && ((L >= 8 && L <= 12) || L == 14 || (L >= 15 && L <= 17))
mov oT1, r10
#endif
#if !RPASS && (L == 8 || L == 9)
mov oT2, r11
#endif
#if RPASS || (L >= 2 && L <= 7) || (L >= 15 && L <= 20)
mov oT2, r10
#endif
#if !RPASS && ((L >= 2 && L <= 9) || L >= 18)
mov oT3, r10
#endif
#if !RPASS && (L == 8 || L == 9)
mov oT4, r10
#endif
#if !RPASS && L == 12
mov oD0, r4
mov oD1, r4
#elif !RPASS && L == 14
; The sun's glint: the reflected view ray against the light, power c15.w, scale c16.w.
dp3 r1.x, r7, r8
add r1.x, r1.x, r1.x
mad r1.xyz, r7.xyz, r1.xxx, -r8.xyz
dp3 r1.y, r1, c16
mov r1.x, c94.z
mov r1.w, c15.w
lit r1, r1
mul r1.z, r1.z, c16.w
mul r1.z, r1.z, c22.x
min r1.z, r1.z, c94.z
mov oD0.xyz, c15.xyz
mov oD0.w, c94.z
mov r4.xy, c21.xx
mad r4.z, r1.z, c21.x, c21.x
mov r4.w, r1.z
mov oD1, r4
#else
mov oD0, c28
mov oD1, r4
#endif
