/*
 * Installs a prompt handler for the recorder's lifetime. Each request is stored in order and
 * answered from the scripted queue first; the destructor restores the handler captured at
 * construction, so nested recorders must end in reverse order.
 */
#include "tests/support/PromptRecorder.h"

namespace testsupport {

using namespace platform::ui;

PromptRecorder::PromptRecorder() : m_previous(Prompts::currentHandler())
{
    Prompts::setHandler([this](const PromptRequest& r) {
        m_asked.push_back(r);
        if (!m_script.empty()) {
            PromptReply reply = m_script.front();
            m_script.pop_front();
            return reply;
        }
        // Once the script is used up, the answer comes from Prompts::safeAnswer with empty text.
        return PromptReply{Prompts::safeAnswer(r), {}};
    });
}

PromptRecorder::~PromptRecorder() { Prompts::setHandler(m_previous); }

void PromptRecorder::script(PromptAnswer answer, const QString& text)
{
    m_script.push_back(PromptReply{answer, text});
}

bool PromptRecorder::sawText(const QString& fragment) const
{
    for (const PromptRequest& r : m_asked)
        if (r.text.contains(fragment) || r.title.contains(fragment))
            return true;
    return false;
}

} // namespace testsupport
