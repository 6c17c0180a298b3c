#version 410 core
// The matte reduced to 32×32 cells for the framing: the highest probability of
// each 8×8 block, row 0 at the bottom of the region.
uniform sampler2D matte;  // 256×256, row 0 at the top
out vec4 fragColor;
void main()
{
	ivec2 cell = ivec2( gl_FragCoord.xy ) * 8;
	float most = 0.0;
	for( int dy = 0; dy < 8; ++dy )
		for( int dx = 0; dx < 8; ++dx )
			most = max( most, texelFetch( matte, ivec2( cell.x + dx, 255 - cell.y - dy ), 0 ).r );
	fragColor = vec4( most, 0.0, 0.0, 1.0 );
}
