#version 410 core
// The last layer: a 2×2 stride-2 transposed convolution to one channel, so
// each output pixel reads one input pixel with the kernel tap its parity picks;
// then the sigmoid. The probability is written to every channel.
uniform ivec2 inSize;
// FX_IN_SLICES is compiled in, so the loop unrolls.
out vec4 fragColor;
void main()
{
	ivec2 p = ivec2( gl_FragCoord.xy );
	ivec2 source = p >> 1;
	ivec2 tap = p & 1;
	float z = fxWeight( 0, 0 ).x;
	int w = 1 + ( tap.y * 2 + tap.x ) * FX_IN_SLICES;
	for( int s = 0; s < FX_IN_SLICES; ++s )
		z += dot( fxWeight( 0, w + s ), fxTensorAt( inA, aOrigin, inSize.x, s, source ) );
	// The logits reach several hundred; exp of more than about 88 overflows a float.
	float m = 1.0 / ( 1.0 + exp( -clamp( z, -80.0, 80.0 ) ) );
	fragColor = vec4( m );
}
