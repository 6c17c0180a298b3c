// The motion field at one field texel: frame-to-frame luminance change with a
// fading, slightly spreading history. Compiled into the mask pass
// (FX_WITH_MOTION), whose four reads of the input give both fields.
uniform sampler2D prevTex;
uniform float sens;
uniform float decay;
uniform float warm;

// Luma of the premultiplied colour as stored, so a change of alpha alone counts as motion.
float fxStoredLuma( vec4 c )
{
	return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

// lc: the mean stored luma of the texel's four input points. The caller guards
// the result for its half-float target.
vec4 fxMotionField( vec2 uv, vec2 fieldTexel, float lc )
{
	vec4 p = texture( prevTex, uv );
	float thr = mix( 0.14, 0.012, sens );
	float raw = smoothstep( thr, 2.5 * thr + 0.02, abs( lc - p.b ) ) * warm;
	float nb = 0.25 * ( texture( prevTex, uv + vec2( fieldTexel.x, 0.0 ) ).r
	                  + texture( prevTex, uv - vec2( fieldTexel.x, 0.0 ) ).r
	                  + texture( prevTex, uv + vec2( 0.0, fieldTexel.y ) ).r
	                  + texture( prevTex, uv - vec2( 0.0, fieldTexel.y ) ).r );
	float hist = max( raw, mix( p.r, nb, 0.5 ) * decay );
	return vec4( hist, raw, lc, 1.0 );
}
