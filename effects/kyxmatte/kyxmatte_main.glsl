// The main program of Kyx Matte: the visible part of the input, unchanged.
// It is what the plugin draws whenever it has no matte for the frame.
void main()
{
	fragColor = texture( inputTexture, i_uv );
}
