#pragma once

class QWidget;

namespace telvora::modTopMost {

// Puts the window into (true) or out of (false) the band of windows kept above all others; it
// keeps its place, size and visibility.
void SetTopMost(QWidget* window, bool onTop);

} // namespace telvora::modTopMost
