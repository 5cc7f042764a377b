#include "physics/OdeSupport.h"
#include "physics/PhysicsExports.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <stdexcept>

#include "physics/OdeMemory.h"
#include "platform/HeapPolicy.h"
#include "platform/Paths.h"
#include "platform/ScratchHeap.h"

namespace {
int g_users = 0;
int g_messages = 0;

void LogOde(const char* kind, int number, const char* format, va_list args)
{
    ++g_messages;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    std::fprintf(stderr, "%s: ODE %s %d: %s\n", PlatformProgramName(), kind, number, text);
}

void OnMessage(int number, const char* format, va_list args) { LogOde("message", number, format, args); }

// ODE's fatal errors and debug traps may not return to ODE: they are logged
// and unwind to the world's step, which drops that step. The world checks
// every input ODE would refuse, so this is a last resort.
[[noreturn]] void OnFault(int number, const char* format, va_list args)
{
    LogOde("fault", number, format, args);
    // The exception's text lives until the world catches it, past the
    // broad phase's scratch scope: it is made on the heap.
    const ScratchHeapPause heap;
    throw std::runtime_error("ODE fault");
}
}  // namespace

void AcquireOde()
{
    if (g_users++ > 0) return;
    InstallOdeMemory();
    // Every step makes and frees its broad phase's and solver's tables.
    KeepFreedHeapMemory();
    dInitODE2(0);
    dAllocateODEDataForThread(dAllocateMaskAll);
    dSetErrorHandler(OnFault);
    dSetDebugHandler(OnFault);
    dSetMessageHandler(OnMessage);
}

void PrepareOdeForThread()
{
    if (g_users > 0) dAllocateODEDataForThread(dAllocateMaskAll);
}

void LeaveOdeForThread() { dCleanupODEAllDataForThread(); }

void ReleaseOde()
{
    if (g_users == 0 || --g_users > 0) return;
    dCloseODE();
}

int GetOdeMessageCount() { return g_messages; }

void ToOde(const D3DXVECTOR3& v, dVector3 out)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = 0;
}

void ToOde(const D3DXQUATERNION& q, dQuaternion out)
{
    const double length = std::sqrt(double(q.x) * q.x + double(q.y) * q.y + double(q.z) * q.z + double(q.w) * q.w);
    if (!(length > 0) || !std::isfinite(length)) {
        out[0] = 1;
        out[1] = out[2] = out[3] = 0;
        return;
    }
    out[0] = q.w / length;
    out[1] = q.x / length;
    out[2] = q.y / length;
    out[3] = q.z / length;
}

D3DXQUATERNION UnitQuaternion(const D3DXQUATERNION& q)
{
    dQuaternion o;
    ToOde(q, o);
    return FromOdeQuaternion(o);
}

bool IsUsableMass(const dMass& mass)
{
    if (!(mass.mass > 0) || !std::isfinite(mass.mass)) return false;
    for (int i : {0, 5, 10})
        if (!(mass.I[i] > 0) || !std::isfinite(mass.I[i])) return false;
    return true;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
dGeomID CreateTransformGeom(dSpaceID space)
{
    dGeomID transform = dCreateGeomTransform(space);
    dGeomTransformSetCleanup(transform, 1);
    dGeomTransformSetInfo(transform, 0);
    return transform;
}

void SetTransformGeom(dGeomID transform, dGeomID shape) { dGeomTransformSetGeom(transform, shape); }
#pragma GCC diagnostic pop

void SetHinge2Axes(dJointID joint, const D3DXVECTOR3& axis1, const D3DXVECTOR3& axis2)
{
    dVector3 a, b;
    ToOde(axis1, a);
    ToOde(axis2, b);
    dJointSetHinge2Axes(joint, a, b);
}
