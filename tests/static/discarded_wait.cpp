// Compiled by tests/static/check_nodiscard.cmake: with DISCARD=N the wait N is written as
// a statement without co_await, which must not compile with -Werror=unused-result.

#include "engine/object.h"
#include "engine/task.h"

struct Thing : engine::Object {};

engine::Task waits(engine::Ref<Thing> thing);
engine::Task waits(engine::Ref<Thing> thing) {
#if DISCARD == 1
  engine::seconds(5);
#elif DISCARD == 2
  engine::next_frame();
#elif DISCARD == 3
  engine::until([] { return true; });
#elif DISCARD == 4
  engine::wait_while([] { return false; });
#elif DISCARD == 5
  engine::seconds(1).needs(thing, "the thing");
#else
  co_await engine::seconds(5);
  co_await engine::next_frame();
  co_await engine::until([] { return true; });
  co_await engine::wait_while([] { return false; });
  co_await engine::seconds(1).needs(thing, "the thing");
#endif
  co_return;
}
