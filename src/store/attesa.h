#pragma once
// A fixed pause on the window thread that does not freeze the windows.

namespace qz {

// Returns after at least `ms` milliseconds. Meanwhile windows repaint and
// timers and sockets run, but no user input is handled (keys and clicks
// wait in the queue until the pause is over) and no deferred deletion posted
// before the pause runs. Code run by those events may re-enter the caller:
// callers keep their own busy guards. Without an application object the
// thread simply sleeps.
void attendi(int ms);

} // namespace qz
