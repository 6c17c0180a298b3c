#version 410 core
// A k×k depthwise convolution of the four slices of group `group` with a
// stride; outside the input counts as 0. Drawn over that group's columns, one
// slice to each layer.
uniform int outWidth;
uniform int outOrigin;
uniform ivec2 inSize;
uniform ivec2 padding;  // left, top
// FX_KERNEL and FX_STRIDE are compiled in, so the loops unroll.
void main()
{
	ivec2 p = ivec2( gl_FragCoord.xy ) - ivec2( outOrigin + group * outWidth, 0 );
	vec4 sum0 = fxWeight( 0, 0 ), sum1 = fxWeight( 1, 0 ), sum2 = fxWeight( 2, 0 ), sum3 = fxWeight( 3, 0 );
	ivec2 origin = p * FX_STRIDE - padding;
	int first = 4 * group;
	for( int ky = 0; ky < FX_KERNEL; ++ky )
	{
		for( int kx = 0; kx < FX_KERNEL; ++kx )
		{
			ivec2 q = origin + ivec2( kx, ky );
			int w = 1 + ky * FX_KERNEL + kx;
			if( all( greaterThanEqual( q, ivec2( 0 ) ) ) && all( lessThan( q, inSize ) ) )
			{
				sum0 += fxWeight( 0, w ) * fxTensorAt( inA, aOrigin, inSize.x, first, q );
				sum1 += fxWeight( 1, w ) * fxTensorAt( inA, aOrigin, inSize.x, first + 1, q );
				sum2 += fxWeight( 2, w ) * fxTensorAt( inA, aOrigin, inSize.x, first + 2, q );
				sum3 += fxWeight( 3, w ) * fxTensorAt( inA, aOrigin, inSize.x, first + 3, q );
			}
		}
	}
	slice0 = fxActivate( sum0 );
	slice1 = fxActivate( sum1 );
	slice2 = fxActivate( sum2 );
	slice3 = fxActivate( sum3 );
#ifdef FX_RESIDUAL
	slice0 += fxTensorAt( inResidual, outOrigin, outWidth, first, p );
	slice1 += fxTensorAt( inResidual, outOrigin, outWidth, first + 1, p );
	slice2 += fxTensorAt( inResidual, outOrigin, outWidth, first + 2, p );
	slice3 += fxTensorAt( inResidual, outOrigin, outWidth, first + 3, p );
#endif
}
