#version 410 core
// Frame-to-frame luminance change with a fading, slightly spreading history.
uniform sampler2D inputTexture;
uniform sampler2D prevTex;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float sens;
uniform float decay;
uniform float warm;
in vec2 uv;
out vec4 fragColor;

// Luma of the premultiplied colour as stored, so a change of alpha alone counts as motion.
float lumaAt( vec2 pos )
{
	vec3 c = texture( inputTexture, clamp( pos, 0.0, 1.0 ) * maxUV ).rgb;
	return 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
}

void main()
{
	vec2 o = 0.25 * fieldTexel;
	float lc = 0.25 * ( lumaAt( uv + vec2( -o.x, -o.y ) ) + lumaAt( uv + vec2( o.x, -o.y ) )
	                  + lumaAt( uv + vec2( -o.x, o.y ) ) + lumaAt( uv + vec2( o.x, o.y ) ) );
	vec4 p = texture( prevTex, uv );
	float thr = mix( 0.14, 0.012, sens );
	float raw = smoothstep( thr, 2.5 * thr + 0.02, abs( lc - p.b ) ) * warm;
	float nb = 0.25 * ( texture( prevTex, uv + vec2( fieldTexel.x, 0.0 ) ).r
	                  + texture( prevTex, uv - vec2( fieldTexel.x, 0.0 ) ).r
	                  + texture( prevTex, uv + vec2( 0.0, fieldTexel.y ) ).r
	                  + texture( prevTex, uv - vec2( 0.0, fieldTexel.y ) ).r );
	float hist = max( raw, mix( p.r, nb, 0.5 ) * decay );
	fragColor = fxHalfSafe( vec4( hist, raw, lc, 1.0 ), vec4( 0.0, 0.0, lc, 1.0 ) );
}
