#version 410 core
// The first half of a global average: per slice and row, the sum over the
// row. Each fragment is one row of a group of four slices, one to each layer.
//
// Only the total of all rows matters, so a pooled a + up2( up ) adds up's own
// rows, each weighted 4, to the first rows: the 2× upsample with half-pixel
// centres and clamped edges gives every source pixel a total weight of 2 along
// each axis. That reads each pixel of up once instead of four times for every
// pixel of the upsampled picture.
uniform int inputWidth;
void main()
{
	ivec2 t = ivec2( gl_FragCoord.xy );
	int first = 4 * t.x;
	vec4 sum0 = vec4( 0.0 ), sum1 = vec4( 0.0 ), sum2 = vec4( 0.0 ), sum3 = vec4( 0.0 );
#if defined( FX_UP ) && defined( FX_A )
	for( int x = 0; x < inputWidth; ++x )
	{
		ivec2 p = ivec2( x, t.y );
		sum0 += fxTensorAt( inA, aOrigin, aWidth, first, p );
		sum1 += fxTensorAt( inA, aOrigin, aWidth, first + 1, p );
		sum2 += fxTensorAt( inA, aOrigin, aWidth, first + 2, p );
		sum3 += fxTensorAt( inA, aOrigin, aWidth, first + 3, p );
	}
	if( t.y < upSize.y )
	{
		vec4 up0 = vec4( 0.0 ), up1 = vec4( 0.0 ), up2 = vec4( 0.0 ), up3 = vec4( 0.0 );
		for( int x = 0; x < upSize.x; ++x )
		{
			ivec2 p = ivec2( x, t.y );
			up0 += fxTensorAt( inUp, upOrigin, upSize.x, first, p );
			up1 += fxTensorAt( inUp, upOrigin, upSize.x, first + 1, p );
			up2 += fxTensorAt( inUp, upOrigin, upSize.x, first + 2, p );
			up3 += fxTensorAt( inUp, upOrigin, upSize.x, first + 3, p );
		}
		sum0 += 4.0 * up0;
		sum1 += 4.0 * up1;
		sum2 += 4.0 * up2;
		sum3 += 4.0 * up3;
	}
#else
	for( int x = 0; x < inputWidth; ++x )
	{
		ivec2 p = ivec2( x, t.y );
		sum0 += fxInputAt( first, p );
		sum1 += fxInputAt( first + 1, p );
		sum2 += fxInputAt( first + 2, p );
		sum3 += fxInputAt( first + 3, p );
	}
#endif
	slice0 = sum0;
	slice1 = sum1;
	slice2 = sum2;
	slice3 = sum3;
}
