/*
 * Each await_suspend only writes a RoutineWait into the suspended coroutine's promise; it
 * schedules nothing itself. World::RunRoutines reads that record in its passes and resumes the
 * routine once the wait is met. Times are stored as absolute deadlines taken from the current
 * world, so a world must exist when a routine suspends.
 */
#include "platform/engine/core/Routine.h"

#include "platform/engine/core/World.h"

namespace engine {

void WaitForSeconds::await_suspend(Routine::Handle h) const {
  const TimeState& t = World::Current().time();
  h.promise().wait = {WaitKind::ScaledSeconds, t.time + seconds, t.frameCount, {}};
}

void WaitForSecondsRealtime::await_suspend(Routine::Handle h) const {
  const TimeState& t = World::Current().time();
  h.promise().wait = {WaitKind::RealSeconds, t.realtimeSinceStartup + seconds, t.frameCount, {}};
}

void NextFrame::await_suspend(Routine::Handle h) const {
  h.promise().wait = {WaitKind::NextFrame, 0.0, World::Current().time().frameCount, {}};
}

void WaitForEndOfFrame::await_suspend(Routine::Handle h) const {
  h.promise().wait = {WaitKind::EndOfFrame, 0.0, World::Current().time().frameCount, {}};
}

void WaitUntil::await_suspend(Routine::Handle h) const {
  h.promise().wait = {WaitKind::Predicate, 0.0, World::Current().time().frameCount, predicate};
}

bool WaitForRoutine::await_ready() const { return !World::Current().IsRoutineRunning(id); }

void WaitForRoutine::await_suspend(Routine::Handle h) const {
  // Copied out so the stored predicate holds the id itself, not a pointer to this awaitable.
  RoutineId child = id;
  h.promise().wait = {WaitKind::Predicate, 0.0, World::Current().time().frameCount,
                      [child] { return !World::Current().IsRoutineRunning(child); }};
}

}  // namespace engine
