#version 410 core
// The last layer: a 2×2 stride-2 transposed convolution to one channel, so
// each output pixel reads one input pixel with the kernel tap its parity picks;
// then the sigmoid. The probability is written to every channel.
uniform ivec2 inSize;
uniform int inSlices;
uniform int weightBase;
out vec4 fragColor;
void main()
{
	ivec2 p = ivec2( gl_FragCoord.xy );
	ivec2 source = p >> 1;
	ivec2 tap = p & 1;
	float z = fxWeight( weightBase ).x;
	int w = weightBase + 1 + ( tap.y * 2 + tap.x ) * inSlices;
	for( int s = 0; s < inSlices; ++s )
		z += dot( fxWeight( w + s ), fxTensorAt( inA, inSize.x, s, source ) );
	float m = 1.0 / ( 1.0 + exp( -z ) );
	fragColor = vec4( m );
}
