#version 410 core
// Raw mask (r) and premultiplied luminance (a) of the input at field resolution.
uniform sampler2D inputTexture;
uniform vec2 maxUV;
uniform vec2 fieldTexel;
uniform float maskMode;
uniform float lumaKey;
in vec2 uv;
out vec4 fragColor;

void accumulate( vec2 pos, int mode, inout float m, inout float l )
{
	vec4 c = texture( inputTexture, clamp( pos, 0.0, 1.0 ) * maxUV );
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
	float m = 0.0;
	float l = 0.0;
	accumulate( uv + vec2( -o.x, -o.y ), mode, m, l );
	accumulate( uv + vec2( o.x, -o.y ), mode, m, l );
	accumulate( uv + vec2( -o.x, o.y ), mode, m, l );
	accumulate( uv + vec2( o.x, o.y ), mode, m, l );
	fragColor = vec4( m / 4.0, 0.0, 0.0, l / 4.0 );
}
