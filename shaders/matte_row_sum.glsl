#version 410 core
// The first half of a global average: per slice and row, the sum over the row.
uniform int inputWidth;
out vec4 fragColor;
void main()
{
	ivec2 t = ivec2( gl_FragCoord.xy );
	vec4 sum = vec4( 0.0 );
	for( int x = 0; x < inputWidth; ++x )
		sum += fxInputAt( t.x, ivec2( x, t.y ) );
	fragColor = sum;
}
