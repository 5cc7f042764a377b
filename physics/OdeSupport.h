// ODE at the engine's boundary: the library's start and end (counted, so
// every world and test may start it), its fault handlers, and conversions
// between the engine's single-precision vectors and quaternions (x, y, z, w)
// and ODE's dReal ones (quaternions w, x, y, z).
#pragma once

#include <ode/ode.h>

#include "core/MathTypes.h"

// dInitODE2 with per-thread data on the first call, dCloseODE on the last
// release. Installs handlers that log ODE's messages instead of aborting
// quietly.
void AcquireOde();
void ReleaseOde();
// Messages ODE gave since start (faults included), for tests.
int GetOdeMessageCount();

void ToOde(const D3DXVECTOR3& v, dVector3 out);
// Normalised; a zero or non-finite quaternion becomes the identity.
void ToOde(const D3DXQUATERNION& q, dQuaternion out);
inline D3DXVECTOR3 FromOde(const dReal* v) { return {float(v[0]), float(v[1]), float(v[2])}; }
// The quaternion at unit length; a zero or non-finite one is the identity.
D3DXQUATERNION UnitQuaternion(const D3DXQUATERNION& q);
inline D3DXQUATERNION FromOdeQuaternion(const dReal* q) { return {float(q[1]), float(q[2]), float(q[3]), float(q[0])}; }

// A mass ODE accepts: positive and finite, with a positive inertia diagonal.
bool IsUsableMass(const dMass& mass);

// Transform geoms are deprecated in ODE but contacts must report the
// transform and its user data: they are made and filled only here.
// The transform cleans up its shape and reports itself in contacts.
dGeomID CreateTransformGeom(dSpaceID space);
void SetTransformGeom(dGeomID transform, dGeomID shape);
void SetHinge2Axes(dJointID joint, const D3DXVECTOR3& axis1, const D3DXVECTOR3& axis2);
