#version 410 core
// Nine-tap Vogel-spiral low-pass of the spring displacement, a disc of 0.04 picture heights.
uniform sampler2D physTex;
uniform float aspYX;
in vec2 uv;
out vec4 fragColor;
void main()
{
	vec2 sum = vec2( 0.0 );
	for( int k = 0; k < 9; ++k )
	{
		float a = 2.39996 * float( k );
		float r = k == 0 ? 0.0 : 0.04 * sqrt( float( k ) / 8.0 );
		vec2 pos = clamp( uv + vec2( cos( a ) * r * aspYX, sin( a ) * r ), 0.0, 1.0 );
		float w = k == 0 ? 2.0 : 1.0;
		sum += w * texture( physTex, pos ).ba;
	}
	fragColor = vec4( sum / 10.0, 0.0, 1.0 );
}
