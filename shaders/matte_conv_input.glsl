#version 410 core
// A k×k convolution over every input slice with a stride, to the four output
// slices of group `group`; outside the input counts as 0. Drawn over that
// group's columns, one slice to each layer.
uniform int outWidth;
uniform int outOrigin;
uniform ivec2 inSize;
uniform ivec2 padding;  // left, top
// FX_IN_SLICES, FX_KERNEL and FX_STRIDE are compiled in, so the loops unroll.
void main()
{
	ivec2 p = ivec2( gl_FragCoord.xy ) - ivec2( outOrigin + group * outWidth, 0 );
	vec4 sum0 = fxWeight( 0, 0 ), sum1 = fxWeight( 1, 0 ), sum2 = fxWeight( 2, 0 ), sum3 = fxWeight( 3, 0 );
	ivec2 origin = p * FX_STRIDE - padding;
	for( int ky = 0; ky < FX_KERNEL; ++ky )
	{
		for( int kx = 0; kx < FX_KERNEL; ++kx )
		{
			ivec2 q = origin + ivec2( kx, ky );
			if( !( all( greaterThanEqual( q, ivec2( 0 ) ) ) && all( lessThan( q, inSize ) ) ) )
				continue;
			for( int s = 0; s < FX_IN_SLICES; ++s )
			{
				vec4 x = fxTensorAt( inA, aOrigin, inSize.x, s, q );
				int w = 1 + ( ( ky * FX_KERNEL + kx ) * FX_IN_SLICES + s ) * 4;
				fxAddColumns( sum0, 0, w, x, fxChannelsOf( s ) );
				fxAddColumns( sum1, 1, w, x, fxChannelsOf( s ) );
				fxAddColumns( sum2, 2, w, x, fxChannelsOf( s ) );
				fxAddColumns( sum3, 3, w, x, fxChannelsOf( s ) );
			}
		}
	}
	slice0 = fxActivate( sum0 );
	slice1 = fxActivate( sum1 );
	slice2 = fxActivate( sum2 );
	slice3 = fxActivate( sum3 );
}
