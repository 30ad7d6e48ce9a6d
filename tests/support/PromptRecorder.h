#pragma once

#include "platform/ui/Prompts.h"

#include <deque>
#include <vector>

namespace testsupport {

// Answers every prompt from a script (first in, first out) and records what was asked.
// Without a scripted answer a message box gets its first button's "safe" answer
// (Ok / No / Cancel / Abort) and an input or file dialog is cancelled. A recorder made inside a
// test hands the prompts back to the one before it when it goes.
class PromptRecorder {
public:
    PromptRecorder();
    ~PromptRecorder();

    void script(platform::ui::PromptAnswer answer, const QString& text = {});
    const std::vector<platform::ui::PromptRequest>& asked() const { return m_asked; }
    void clear() { m_asked.clear(); }
    // True when some recorded prompt's text contains `fragment`.
    bool sawText(const QString& fragment) const;

private:
    platform::ui::PromptHandler m_previous;
    std::deque<platform::ui::PromptReply> m_script;
    std::vector<platform::ui::PromptRequest> m_asked;
};

} // namespace testsupport
