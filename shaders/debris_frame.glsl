// The values of one debris frame, the same for all its passes: the material
// row in its record order, then the frame's own. debris/DebrisFrameBlock.h
// mirrors this layout.
layout(std140) uniform DebrisFrame
{
	float mG;
	float mTau;
	float mInherit;
	float mPop;
	float mSpin;
	float mFlutA;
	float mFlutW;
	float mStretch;
	float mExpand;
	float mTwinkle;
	float mAdditive;
	float mLife;
	float mSizeMin;
	float mSizeMax;
	float mSpawn;
	float mDrip;
	float mQuant;
	float mTurb;
	int mShape;
	float mSizeBy;
	float mRest;
	float mFric;
	float collideScale;
	float dt;          // the frame step of this frame
	vec2 viewSize;     // the host viewport the composite draws at
	float amount;
	float inertia;
	float seed;
	float aspect;      // of the render size
	float mCollide;    // Collide × collideScale
	float mFloor;      // Ground
	float ptime;       // the debris clock after this frame's advance
	float useMotion;   // 0: the motion field is the mask field
	float useReach;    // 0: no reach list, the composite visits every piece
};
