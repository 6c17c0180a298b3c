#version 410 core
// One direction of the separable small (sigma 2) and large (sigma 12, stride 3) blurs of the mask.
// The horizontal pass blurs r into g and b; the vertical pass blurs those g and b further.
uniform sampler2D src;
uniform vec2 dir;
uniform float passIndex;
in vec2 uv;
out vec4 fragColor;
void main()
{
	vec4 c = texture( src, uv );
	bool horizontal = passIndex < 0.5;

	float smallSum = 0.0;
	float smallWeight = 0.0;
	for( int i = -4; i <= 4; ++i )
	{
		float w = exp( -float( i * i ) / 8.0 );
		vec4 s = texture( src, uv + dir * float( i ) );
		smallSum += w * ( horizontal ? s.r : s.g );
		smallWeight += w;
	}

	float largeSum = 0.0;
	float largeWeight = 0.0;
	for( int i = -7; i <= 7; ++i )
	{
		float w = exp( -float( i * i ) / 32.0 );
		vec4 s = texture( src, uv + dir * float( 3 * i ) );
		largeSum += w * ( horizontal ? s.r : s.b );
		largeWeight += w;
	}

	fragColor = vec4( c.r, smallSum / smallWeight, largeSum / largeWeight, c.a );
}
