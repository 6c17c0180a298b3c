#version 410 core
// Raw mask (r) and premultiplied luminance (a) of the input at field resolution.
// With FX_WITH_MOTION (compiled after motion.glsl) the same four reads of the
// input also give the motion field, written to output 1.
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;
in vec2 uv;
layout( location = 0 ) out vec4 fragColor;
#ifdef FX_WITH_MOTION
layout( location = 1 ) out vec4 motionColor;
#endif

vec4 inputAt( vec2 pos )
{
	return texture( inputTexture, clamp( pos, 0.0, 1.0 ) * maxUV );
}

void accumulate( vec4 c, int mode, inout float m, inout float l )
{
	vec3 s = c.a > 1e-4 ? c.rgb / c.a : vec3( 0.0 );
	float y = 0.299 * s.r + 0.587 * s.g + 0.114 * s.b;
	float v;
	if( mode >= 2 )
		v = 1.0;
	else if( mode == 1 )
		v = smoothstep( lumaKey - 0.04, lumaKey + 0.04, y ) * ( c.a >= 1e-4 ? 1.0 : 0.0 );
	else
		v = c.a;
	m += v;
	l += y * c.a;
}

void main()
{
	vec2 o = fieldTexel * 0.25;
	int mode = int( maskMode + 0.5 );
	vec4 c0 = inputAt( uv + vec2( -o.x, -o.y ) );
	vec4 c1 = inputAt( uv + vec2( o.x, -o.y ) );
	vec4 c2 = inputAt( uv + vec2( -o.x, o.y ) );
	vec4 c3 = inputAt( uv + vec2( o.x, o.y ) );
	float m = 0.0;
	float l = 0.0;
	accumulate( c0, mode, m, l );
	accumulate( c1, mode, m, l );
	accumulate( c2, mode, m, l );
	accumulate( c3, mode, m, l );
	fragColor = vec4( m / 4.0, 0.0, 0.0, l / 4.0 );
#ifdef FX_WITH_MOTION
	float lc = 0.25 * ( fxStoredLuma( c0 ) + fxStoredLuma( c1 ) + fxStoredLuma( c2 ) + fxStoredLuma( c3 ) );
	motionColor = fxHalfSafe( fxMotionField( uv, fieldTexel, lc ), vec4( 0.0, 0.0, lc, 1.0 ) );
#endif
}
