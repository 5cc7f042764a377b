// The 23 engine singletons: created together after the device exists and
// deleted together before it goes, each in its own fixed order.
#pragma once

void CreateEngineSingletons();
void DestroyEngineSingletons();
// Asks the render-state cache for its default states: after device creation
// and after every device reset.
void ApplyDefaultRenderStates();

// Called after each singleton is created or deleted (tests watch the order).
using SingletonStepObserver = void (*)();
void SetSingletonStepObserver(SingletonStepObserver observer);
