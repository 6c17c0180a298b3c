#version 410 core
// A 1×1 convolution: the four output slices of group `group` from every input
// slice, then the activation, then the residual. Drawn over that group's
// columns, one slice to each layer.
uniform int outWidth;
uniform int outOrigin;
// One input slice against the group's four output slices. With the weights in
// the program's text it is written out for every slice the input has, so
// every weight's index is a constant.
#define FX_SLICE( s ) { vec4 x = fxInputAt( s, p ); FX_ADD_COLUMNS( fxWeight0, sum0, 1 + 4 * s, x, fxChannelsOf( s ) ); FX_ADD_COLUMNS( fxWeight1, sum1, 1 + 4 * s, x, fxChannelsOf( s ) ); FX_ADD_COLUMNS( fxWeight2, sum2, 1 + 4 * s, x, fxChannelsOf( s ) ); FX_ADD_COLUMNS( fxWeight3, sum3, 1 + 4 * s, x, fxChannelsOf( s ) ); }
#if FX_IN_SLICES > 32
#error at most 32 input slices
#endif
void main()
{
	ivec2 p = ivec2( gl_FragCoord.xy ) - ivec2( outOrigin + group * outWidth, 0 );
	vec4 sum0 = fxWeight0( 0 ), sum1 = fxWeight1( 0 ), sum2 = fxWeight2( 0 ), sum3 = fxWeight3( 0 );
#ifndef FX_WEIGHTS_IN_TEXT
	for( int s = 0; s < FX_IN_SLICES; ++s )
		FX_SLICE( s )
#else
#if FX_IN_SLICES > 0
	FX_SLICE( 0 )
#endif
#if FX_IN_SLICES > 1
	FX_SLICE( 1 )
#endif
#if FX_IN_SLICES > 2
	FX_SLICE( 2 )
#endif
#if FX_IN_SLICES > 3
	FX_SLICE( 3 )
#endif
#if FX_IN_SLICES > 4
	FX_SLICE( 4 )
#endif
#if FX_IN_SLICES > 5
	FX_SLICE( 5 )
#endif
#if FX_IN_SLICES > 6
	FX_SLICE( 6 )
#endif
#if FX_IN_SLICES > 7
	FX_SLICE( 7 )
#endif
#if FX_IN_SLICES > 8
	FX_SLICE( 8 )
#endif
#if FX_IN_SLICES > 9
	FX_SLICE( 9 )
#endif
#if FX_IN_SLICES > 10
	FX_SLICE( 10 )
#endif
#if FX_IN_SLICES > 11
	FX_SLICE( 11 )
#endif
#if FX_IN_SLICES > 12
	FX_SLICE( 12 )
#endif
#if FX_IN_SLICES > 13
	FX_SLICE( 13 )
#endif
#if FX_IN_SLICES > 14
	FX_SLICE( 14 )
#endif
#if FX_IN_SLICES > 15
	FX_SLICE( 15 )
#endif
#if FX_IN_SLICES > 16
	FX_SLICE( 16 )
#endif
#if FX_IN_SLICES > 17
	FX_SLICE( 17 )
#endif
#if FX_IN_SLICES > 18
	FX_SLICE( 18 )
#endif
#if FX_IN_SLICES > 19
	FX_SLICE( 19 )
#endif
#if FX_IN_SLICES > 20
	FX_SLICE( 20 )
#endif
#if FX_IN_SLICES > 21
	FX_SLICE( 21 )
#endif
#if FX_IN_SLICES > 22
	FX_SLICE( 22 )
#endif
#if FX_IN_SLICES > 23
	FX_SLICE( 23 )
#endif
#if FX_IN_SLICES > 24
	FX_SLICE( 24 )
#endif
#if FX_IN_SLICES > 25
	FX_SLICE( 25 )
#endif
#if FX_IN_SLICES > 26
	FX_SLICE( 26 )
#endif
#if FX_IN_SLICES > 27
	FX_SLICE( 27 )
#endif
#if FX_IN_SLICES > 28
	FX_SLICE( 28 )
#endif
#if FX_IN_SLICES > 29
	FX_SLICE( 29 )
#endif
#if FX_IN_SLICES > 30
	FX_SLICE( 30 )
#endif
#if FX_IN_SLICES > 31
	FX_SLICE( 31 )
#endif
#endif
	slice0 = fxActivate( sum0 );
	slice1 = fxActivate( sum1 );
	slice2 = fxActivate( sum2 );
	slice3 = fxActivate( sum3 );
#ifdef FX_RESIDUAL
	slice0 += fxTensorAt( inResidual, outOrigin, outWidth, 4 * group, p );
	slice1 += fxTensorAt( inResidual, outOrigin, outWidth, 4 * group + 1, p );
	slice2 += fxTensorAt( inResidual, outOrigin, outWidth, 4 * group + 2, p );
	slice3 += fxTensorAt( inResidual, outOrigin, outWidth, 4 * group + 3, p );
#endif
}
