#pragma once
// A wait a coroutine makes on behalf of an object, that must not outlive it.

#include "core/platform/clock.h"

#include <QCoro/QCoroTask>

#include <chrono>

namespace qx {

// Waits `ms` on the process clock and says whether the whole time passed: false when
// `corte` was cut or destroyed meanwhile. The object holds the CorteEspera as a member
// (destroyed with it); the coroutine it started stops on false without touching it, so
// its frame ends with its owner instead of waiting on a timer nobody will see again.
QCoro::Task<bool> esperarSalvoCorte(std::chrono::milliseconds ms, CorteEspera *corte);

}  // namespace qx
