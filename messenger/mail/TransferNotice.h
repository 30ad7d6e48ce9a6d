#pragma once

#include <QString>

#include "platform/ui/Prompts.h"

namespace telvora {

// How both sides of the file transfer tell the member about an end or a fault. A box is modal
// and runs the event loop, so a peer that keeps failing while one is open could stack them: at
// most one transfer box is open at a time, and what comes meanwhile goes to standard error.
namespace TransferNotice {

// The box through the prompts seam; false when another transfer box was open (the text then went
// to standard error instead).
bool box(const QString& text, const QString& title, platform::ui::PromptIcon icon);
// A line on standard error.
void note(const QString& text);

} // namespace TransferNotice

} // namespace telvora
