#version 410 core
// One direction of the separable small (sigma 2) and large (sigma 12, stride 3) blurs of the mask.
// The horizontal pass blurs r into g and b; the vertical pass blurs those g and b further.
// Every tap lies on a texel centre of the source (the target has its size), so taps are
// fetched, the edge texel standing in for any beyond.
uniform sampler2D src;
uniform vec2 dir;  // one texel of the source along the blur
uniform float passIndex;
out vec4 fragColor;
void main()
{
	ivec2 size = textureSize( src, 0 );
	ivec2 last = size - 1;
	ivec2 p = ivec2( gl_FragCoord.xy );
	ivec2 step = ivec2( round( dir * vec2( size ) ) );
	vec4 c = texelFetch( src, p, 0 );
	bool horizontal = passIndex < 0.5;

	float smallSum = 0.0;
	float smallWeight = 0.0;
	for( int i = -4; i <= 4; ++i )
	{
		float w = exp( -float( i * i ) / 8.0 );
		vec4 s = texelFetch( src, clamp( p + step * i, ivec2( 0 ), last ), 0 );
		smallSum += w * ( horizontal ? s.r : s.g );
		smallWeight += w;
	}

	float largeSum = 0.0;
	float largeWeight = 0.0;
	for( int i = -7; i <= 7; ++i )
	{
		float w = exp( -float( i * i ) / 32.0 );
		vec4 s = texelFetch( src, clamp( p + step * ( 3 * i ), ivec2( 0 ), last ), 0 );
		largeSum += w * ( horizontal ? s.r : s.b );
		largeWeight += w;
	}

	fragColor = vec4( c.r, smallSum / smallWeight, largeSum / largeWeight, c.a );
}
