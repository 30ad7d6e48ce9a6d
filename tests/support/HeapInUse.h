#pragma once

#include <QtGlobal>

namespace testsupport {

// Bytes the program has allocated and not freed yet: glibc's count (mallinfo2), or under
// AddressSanitizer its own allocator's, which keeps freed blocks aside for a while (so the
// resident size of a sanitized program grows with every free until that quarantine is full,
// while this count does not).
qint64 heapInUse();

} // namespace testsupport
