#version 410 core
// The last layer: a 2×2 stride-2 transposed convolution to one channel, so
// each output pixel reads one input pixel with the kernel tap its parity picks;
// then the sigmoid. The probability is written to every channel.
uniform ivec2 inSize;
// One input slice's part of all four taps' sums, each in the same order; the
// parity then picks one sum. With the weights in the program's text the
// slices are written out, so every weight's index is a constant.
#define FX_SLICE( s ) { vec4 x = fxTensorAt( inA, aOrigin, inSize.x, s, source ); z += vec4( dot( fxWeight0( 1 + s ), x ), dot( fxWeight0( 1 + FX_IN_SLICES + s ), x ), dot( fxWeight0( 1 + 2 * FX_IN_SLICES + s ), x ), dot( fxWeight0( 1 + 3 * FX_IN_SLICES + s ), x ) ); }
#if FX_IN_SLICES > 8
#error at most 8 input slices
#endif
out vec4 fragColor;
void main()
{
	ivec2 p = ivec2( gl_FragCoord.xy );
	ivec2 source = p >> 1;
	ivec2 tap = p & 1;
	vec4 z = vec4( fxWeight0( 0 ).x );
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
#endif
	float zt = z[tap.y * 2 + tap.x];
	// The logits reach several hundred; exp of more than about 88 overflows a float.
	float m = 1.0 / ( 1.0 + exp( -clamp( zt, -80.0, 80.0 ) ) );
	fragColor = vec4( m );
}
