// Passes that feed back into their own history write through these, so a
// value that is no number (from a driver, or a float input holding NaN) never
// enters a history: such a component becomes what a fresh start would hold
// there, and failing that 0. Bit tests, so no compiler folds them away.
bvec4 fxFinite4( vec4 v )
{
	return notEqual( floatBitsToUint( v ) & uvec4( 0x7F800000u ), uvec4( 0x7F800000u ) );
}

bool fxAllFinite( vec4 v )
{
	return all( fxFinite4( v ) );
}

vec4 fxFiniteOr( vec4 v, vec4 fresh )
{
	vec4 safeFresh = mix( vec4( 0.0 ), fresh, fxFinite4( fresh ) );
	return mix( safeFresh, v, fxFinite4( v ) );
}

// For half-float targets: also within the largest half, which a write would
// otherwise turn into infinity.
vec4 fxHalfSafe( vec4 v, vec4 fresh )
{
	return clamp( fxFiniteOr( v, fresh ), vec4( -65504.0 ), vec4( 65504.0 ) );
}
