#version 410 core
// What each tap of the physics pass's flow window needs, worked out once per
// field texel: rg the tracking signal's central-difference gradient (per picture
// unit), b its change since the spring field was written. Both are linear in the
// fields, so read back with linear filtering at any point they equal the same
// differences taken there from the filtered fields; only beyond the outer texel
// centres does the physics pass correct the gradient (see there).
uniform sampler2D fieldTex;
uniform sampler2D physVTex;
uniform vec2 fieldTexel;
out vec4 fragColor;

// Tracking signal at a texel, the edge texel standing in for any beyond.
float sigAt( ivec2 p, ivec2 last )
{
	vec4 f = texelFetch( fieldTex, clamp( p, ivec2( 0 ), last ), 0 );
	return 0.75 * f.g + 0.25 * f.a;
}

void main()
{
	ivec2 c = ivec2( gl_FragCoord.xy );
	ivec2 last = textureSize( fieldTex, 0 ) - 1;
	vec2 g = vec2( ( sigAt( c + ivec2( 1, 0 ), last ) - sigAt( c - ivec2( 1, 0 ), last ) ) / ( 2.0 * fieldTexel.x ),
	               ( sigAt( c + ivec2( 0, 1 ), last ) - sigAt( c - ivec2( 0, 1 ), last ) ) / ( 2.0 * fieldTexel.y ) );
	vec4 v = texelFetch( physVTex, c, 0 );
	float change = sigAt( c, last ) - ( 0.75 * v.b + 0.25 * v.a );
	fragColor = vec4( g, change, 0.0 );
}
