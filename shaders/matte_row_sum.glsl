#version 410 core
// The first half of a global average: per slice and row, the sum over the
// row. Each fragment is one row of a group of four slices, one to each layer.
uniform int inputWidth;
void main()
{
	ivec2 t = ivec2( gl_FragCoord.xy );
	int first = 4 * t.x;
	vec4 sum0 = vec4( 0.0 ), sum1 = vec4( 0.0 ), sum2 = vec4( 0.0 ), sum3 = vec4( 0.0 );
	for( int x = 0; x < inputWidth; ++x )
	{
		ivec2 p = ivec2( x, t.y );
		sum0 += fxInputAt( first, p );
		sum1 += fxInputAt( first + 1, p );
		sum2 += fxInputAt( first + 2, p );
		sum3 += fxInputAt( first + 3, p );
	}
	slice0 = sum0;
	slice1 = sum1;
	slice2 = sum2;
	slice3 = sum3;
}
