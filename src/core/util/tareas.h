#pragma once
// Tasks started "without waiting": the caller launches a coroutine and goes on.
//
// A QCoro::Task starts at once (it does not suspend before its first statement) and
// its frame outlives the Task object: when the Task goes before the coroutine ends,
// the frame destroys itself at its final suspension point. So a launched task needs
// no owner, but nobody receives what it throws: an exception left in a detached task
// is dropped with its frame. Coroutines launched this way catch and log their own
// errors.
//
// What a detached coroutine uses must live in its own frame:
// - take arguments by value (a reference parameter may name a temporary of the
//   caller's full expression, gone at the first suspension);
// - a lambda coroutine's captures live in the closure object, not in the frame:
//   `sinEsperar([x]() -> QCoro::Task<void> { ... }())` reads freed memory after its
//   first co_await. Pass such values as parameters of the lambda instead;
// - a screen the coroutine touches after a co_await is held by QPointer and checked.
// g++ 12 also mishandles some temporaries built inside a co_await expression
// (initializer lists, conditional operands): build them in a named local first.

#include <QCoro/QCoroTask>

#include <utility>

namespace qx {

// Lets a started task run on by itself. The task is taken by rvalue so that a caller
// cannot hand over a task it still holds (and later co_await a moved-from one); the
// local Task is dropped here, which leaves the running frame to free itself.
inline void sinEsperar(QCoro::Task<void> &&tarea) { QCoro::Task<void> soltada = std::move(tarea); }

}  // namespace qx
