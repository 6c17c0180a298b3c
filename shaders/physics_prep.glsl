#version 410 core
// What each tap of the physics pass's flow window needs, worked out once per
// field texel: rg the tracking signal's central-difference gradient (per picture
// unit), b its change since the spring field was written. Both are linear in the
// fields, so read back with linear filtering at any point they equal the same
// differences taken there from the filtered fields; only beyond the outer texel
// centres does the physics pass correct the gradient (see there).
// Output 1 gathers what the physics pass's neighbour spread reads at each of its
// points, so that one filtered fetch there gives both: the mask field's g and a
// around the physics field's velocity (r g b a = field g, velocity x, y, field a).
uniform sampler2D fieldTex;
uniform sampler2D physTex;
uniform sampler2D physVTex;
uniform vec2 fieldTexel;
layout( location = 0 ) out vec4 fragColor;
layout( location = 1 ) out vec4 spreadOut;

float signalOf( vec4 f )
{
	return 0.75 * f.g + 0.25 * f.a;
}

// Tracking signal at a texel, the edge texel standing in for any beyond.
float sigAt( ivec2 p, ivec2 last )
{
	return signalOf( texelFetch( fieldTex, clamp( p, ivec2( 0 ), last ), 0 ) );
}

void main()
{
	ivec2 c = ivec2( gl_FragCoord.xy );
	ivec2 last = textureSize( fieldTex, 0 ) - 1;
	vec4 F = texelFetch( fieldTex, c, 0 );
	vec2 g = vec2( ( sigAt( c + ivec2( 1, 0 ), last ) - sigAt( c - ivec2( 1, 0 ), last ) ) / ( 2.0 * fieldTexel.x ),
	               ( sigAt( c + ivec2( 0, 1 ), last ) - sigAt( c - ivec2( 0, 1 ), last ) ) / ( 2.0 * fieldTexel.y ) );
	vec4 v = texelFetch( physVTex, c, 0 );
	float change = signalOf( F ) - ( 0.75 * v.b + 0.25 * v.a );
	fragColor = vec4( g, change, 0.0 );
	spreadOut = vec4( F.g, texelFetch( physTex, c, 0 ).rg, F.a );
}
