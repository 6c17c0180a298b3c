#version 410 core
// A k×k convolution over every input slice with a stride, output slice
// `slice`; outside the input counts as 0. Drawn over that slice's columns.
uniform int outWidth;
uniform ivec2 inSize;
// FX_IN_SLICES, FX_KERNEL and FX_STRIDE are compiled in, so the loops unroll.
uniform ivec2 padding;  // left, top
out vec4 fragColor;
void main()
{
	ivec2 p = ivec2( gl_FragCoord.xy ) - ivec2( slice * outWidth, 0 );
	vec4 sum = fxWeight( 0 );
	int w = 1;
	ivec2 origin = p * FX_STRIDE - padding;
	for( int ky = 0; ky < FX_KERNEL; ++ky )
	{
		for( int kx = 0; kx < FX_KERNEL; ++kx )
		{
			ivec2 q = origin + ivec2( kx, ky );
			bool inside = all( greaterThanEqual( q, ivec2( 0 ) ) ) && all( lessThan( q, inSize ) );
			for( int s = 0; s < FX_IN_SLICES; ++s )
			{
				if( inside )
					sum += fxMatrixTimes( w, fxTensorAt( inA, inSize.x, s, q ) );
				w += 4;
			}
		}
	}
	fragColor = fxActivate( sum );
}
