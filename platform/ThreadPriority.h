// ThreadPriority: the process's own setpriority, which keeps that call from
// lowering a thread of the process other than the main thread below the
// main thread's nice value (the main thread waits for such threads).
//
// What it covers, exactly: a call of setpriority(PRIO_PROCESS, who, ...)
// that reaches this symbol (the programs' own calls, and the libraries',
// since it is exported), where who is the id of a thread of this process
// other than the main thread, or 0 from such a thread. What it does not
// cover: nice() (the C library's reaches the system without this symbol),
// sched_setscheduler and pthread_setschedparam (SCHED_IDLE, SCHED_BATCH),
// and a setpriority made as a raw system call. A thread lowered by those
// stays lowered.
#pragma once

#include <sys/types.h>

// The nice value setpriority(which, who, asked) passes on to the system:
// asked, held to the main thread's nice value when the call would lower a
// thread of this process other than the main thread. Raising a priority,
// and anything aimed at the main thread, other processes, groups or users,
// passes unchanged.
int PriorityPassedOn(int which, id_t who, int asked);
