
// The program's entry: positions the effect, runs it, then applies the
// framework's finishing blocks that this program was assembled with.
void main()
{
	vec2 uv0 = i_uv / maxUV;
	fxUV = i_uv;
	fxUV0 = i_uv;
#if FX_GENERIC_INERTIA
	if ( Inertia > 0.0 )
	{
		vec2 Dm;
		if ( fxInertiaPre > 0.5 )
		{
			Dm = texture( inertiaField, clamp( uv0, 0.0, 1.0 ) ).rg;
		}
		else
		{
			Dm = inertiaDisc( physField, uv0, resolution.y / max( resolution.x, 1.0 ) );
		}
		float dl = length( Dm );
		if ( dl > 0.02 )
			Dm *= 0.02 / dl;
		// A body at rest must not jitter.
		Dm *= smoothstep( 0.0015, 0.005, dl );
		fxUV = i_uv - Dm * Inertia * maxUV;
	}
#endif
	fxMainKyx();
#if FX_MAKE_3D
	if ( Studio_3D > 0.001 )
		fragColor = make3DPM( fragColor, uv0, Studio_3D * 0.9, Studio_3D * 0.6, Studio_3D * 0.7 );
#endif
#if FX_MOTION_REVEAL
	if ( Motion_Mode > 0.5 && Motion > 0.001 )
	{
		float mv = smoothstep( 0.02, 0.5, texture( revealField, i_uv ).r );
		fragColor = mix( srcPM( uv0 ), fragColor, mix( 1.0, mv, Motion ) );
	}
#endif
#if FX_BRAND
	fragColor = brandScreen( fragColor, uv0 );
#endif
}
