; The shared ocean vertex shader (SHADER 500): every ocean loads it, and the
; shoal pass draws the scene's shallow-water shapes with it.
;
; Stream 0: v0 position in world space (w 1).
; Constants: c0-c3 the view-projection matrix transposed (register i holds
;   column i, so dp4 gives the row-vector product); c25 (uv scale / 2,
;   uv scale, 0.5, 0.25) as every ocean sets it.
; Outputs: oPos; oD0 white, so the stages take their colour from the
;   texture factor; oT0 the world x and z times the uv scale.
vs_1_1
def c95, 1.0, 1.0, 1.0, 1.0
dcl_position v0
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.z, v0, c2
dp4 oPos.w, v0, c3
mov oD0, c95
mul oT0.xy, v0.xzzz, c25.yyyy
