#version 410 core
// A k×k depthwise convolution of the four slices of group `group` with a
// stride; outside the input counts as 0. Drawn over that group's columns, one
// slice to each layer.
uniform int outWidth;
uniform int outOrigin;
uniform ivec2 inSize;
uniform ivec2 padding;  // left, top
// One tap of the kernel. With the weights in the program's text the taps are
// written out for each kernel size, so every weight's index is a constant.
#define FX_TAP( ky, kx ) { ivec2 q = origin + ivec2( kx, ky ); int w = 1 + ky * FX_KERNEL + kx; if( all( greaterThanEqual( q, ivec2( 0 ) ) ) && all( lessThan( q, inSize ) ) ) { sum0 += fxWeight0( w ) * fxTensorAt( inA, aOrigin, inSize.x, first, q ); sum1 += fxWeight1( w ) * fxTensorAt( inA, aOrigin, inSize.x, first + 1, q ); sum2 += fxWeight2( w ) * fxTensorAt( inA, aOrigin, inSize.x, first + 2, q ); sum3 += fxWeight3( w ) * fxTensorAt( inA, aOrigin, inSize.x, first + 3, q ); } }
#if FX_KERNEL != 3 && FX_KERNEL != 5
#error kernels of 3 and 5 only
#endif
void main()
{
	ivec2 p = ivec2( gl_FragCoord.xy ) - ivec2( outOrigin + group * outWidth, 0 );
	vec4 sum0 = fxWeight0( 0 ), sum1 = fxWeight1( 0 ), sum2 = fxWeight2( 0 ), sum3 = fxWeight3( 0 );
	ivec2 origin = p * FX_STRIDE - padding;
	int first = 4 * group;
#ifndef FX_WEIGHTS_IN_TEXT
	for( int ky = 0; ky < FX_KERNEL; ++ky )
		for( int kx = 0; kx < FX_KERNEL; ++kx )
			FX_TAP( ky, kx )
#elif FX_KERNEL == 3
	FX_TAP( 0, 0 )
	FX_TAP( 0, 1 )
	FX_TAP( 0, 2 )
	FX_TAP( 1, 0 )
	FX_TAP( 1, 1 )
	FX_TAP( 1, 2 )
	FX_TAP( 2, 0 )
	FX_TAP( 2, 1 )
	FX_TAP( 2, 2 )
#else
	FX_TAP( 0, 0 )
	FX_TAP( 0, 1 )
	FX_TAP( 0, 2 )
	FX_TAP( 0, 3 )
	FX_TAP( 0, 4 )
	FX_TAP( 1, 0 )
	FX_TAP( 1, 1 )
	FX_TAP( 1, 2 )
	FX_TAP( 1, 3 )
	FX_TAP( 1, 4 )
	FX_TAP( 2, 0 )
	FX_TAP( 2, 1 )
	FX_TAP( 2, 2 )
	FX_TAP( 2, 3 )
	FX_TAP( 2, 4 )
	FX_TAP( 3, 0 )
	FX_TAP( 3, 1 )
	FX_TAP( 3, 2 )
	FX_TAP( 3, 3 )
	FX_TAP( 3, 4 )
	FX_TAP( 4, 0 )
	FX_TAP( 4, 1 )
	FX_TAP( 4, 2 )
	FX_TAP( 4, 3 )
	FX_TAP( 4, 4 )
#endif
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
