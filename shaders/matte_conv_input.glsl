#version 410 core
// A k×k convolution over every input slice with a stride, to the four output
// slices of group `group`; outside the input counts as 0. Drawn over that
// group's columns, one slice to each layer.
uniform int outWidth;
uniform int outOrigin;
uniform ivec2 inSize;
uniform ivec2 padding;  // left, top
// One tap of the kernel over the input's one slice. With the weights in the
// program's text the taps are written out, so every weight's index is a
// constant.
#define FX_TAP( ky, kx ) { ivec2 q = origin + ivec2( kx, ky ); int w = 1 + ( ky * FX_KERNEL + kx ) * 4; if( all( greaterThanEqual( q, ivec2( 0 ) ) ) && all( lessThan( q, inSize ) ) ) { vec4 x = fxTensorAt( inA, aOrigin, inSize.x, 0, q ); FX_ADD_COLUMNS( fxWeight0, sum0, w, x, fxChannelsOf( 0 ) ); FX_ADD_COLUMNS( fxWeight1, sum1, w, x, fxChannelsOf( 0 ) ); FX_ADD_COLUMNS( fxWeight2, sum2, w, x, fxChannelsOf( 0 ) ); FX_ADD_COLUMNS( fxWeight3, sum3, w, x, fxChannelsOf( 0 ) ); } }
#if FX_KERNEL != 3 || FX_IN_SLICES != 1
#error a 3 x 3 kernel over one input slice only
#endif
void main()
{
	ivec2 p = ivec2( gl_FragCoord.xy ) - ivec2( outOrigin + group * outWidth, 0 );
	vec4 sum0 = fxWeight0( 0 ), sum1 = fxWeight1( 0 ), sum2 = fxWeight2( 0 ), sum3 = fxWeight3( 0 );
	ivec2 origin = p * FX_STRIDE - padding;
#ifndef FX_WEIGHTS_IN_TEXT
	for( int ky = 0; ky < FX_KERNEL; ++ky )
		for( int kx = 0; kx < FX_KERNEL; ++kx )
			FX_TAP( ky, kx )
#else
	FX_TAP( 0, 0 )
	FX_TAP( 0, 1 )
	FX_TAP( 0, 2 )
	FX_TAP( 1, 0 )
	FX_TAP( 1, 1 )
	FX_TAP( 1, 2 )
	FX_TAP( 2, 0 )
	FX_TAP( 2, 1 )
	FX_TAP( 2, 2 )
#endif
	slice0 = fxActivate( sum0 );
	slice1 = fxActivate( sum1 );
	slice2 = fxActivate( sum2 );
	slice3 = fxActivate( sum3 );
}
