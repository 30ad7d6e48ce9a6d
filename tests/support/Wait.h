#pragma once

#include <functional>

namespace testsupport {

// Runs the event loop until `done` is true or `timeoutMs` has passed; true when done.
// Unlike QTest::qWaitFor it never sleeps between checks, so a 1 ms timer keeps its pace.
bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

} // namespace testsupport
