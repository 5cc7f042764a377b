#include "app/ProgramInstance.h"

#include "platform/SingleInstance.h"

namespace {
// Any fixed name does; other programs will not pick it.
constexpr const char* kInstanceLockName = "vantrel-6f1c2a9e-3b47-4d8e-9a05-d2c8e71b4f60";
}  // namespace

namespace {
SingleInstanceLock& InstanceLock()
{
    static SingleInstanceLock lock(kInstanceLockName);
    return lock;
}
}  // namespace

bool InstanceAlreadyRunning() { return InstanceLock().AlreadyExists(); }

void ActivateRunningInstance() { InstanceLock().ActivateOwner(); }
