/*
 * Keeps every non-blank line of a list file together with a shown flag, and maps shown indexes to
 * positions in that list. Edits therefore reach only shown lines, while hidden lines keep their
 * places when saved.
 */
#include "messenger/main/ListFileEditor.h"

#include "messenger/core/ListFileLines.h"
#include "messenger/core/TextCodec.h"

namespace telvora {

ListFileEditor::ListFileEditor(int maxShown, Showable showable)
    : m_maxShown(maxShown), m_showable(showable) {}

bool ListFileEditor::load(const QString& path) {
    QString text;
    const bool ok = TextCodec::readFile(path, &text);
    // setLines runs even when the read fails, so the earlier lines are replaced either way.
    setLines(TextCodec::splitLines(text));
    return ok;
}

void ListFileEditor::setLines(const QStringList& lines) {
    m_lines.clear();
    int shown = 0;
    for (const QString& line : lines) {
        if (ListFileLines::isBlank(line))
            continue;
        // Only accepted lines count toward the limit: with a limit of 50, the 51st accepted line
        // is kept but hidden.
        const bool show = shown < m_maxShown && m_showable(line);
        if (show)
            ++shown;
        m_lines.append({line, show});
    }
    reindex();
}

QStringList ListFileEditor::lines() const {
    QStringList out;
    for (const Line& line : m_lines)
        out << line.text;
    return out;
}

bool ListFileEditor::save(const QString& path) const {
    return TextCodec::writeLines(path, lines());
}

// m_shown stores positions, so this must follow every change to m_lines.
void ListFileEditor::reindex() {
    m_shown.clear();
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        if (m_lines.at(i).shown)
            m_shown << i;
    }
}

QString ListFileEditor::line(int index) const {
    if (index < 0 || index >= m_shown.size())
        return {};
    return m_lines.at(m_shown.at(index)).text;
}

QString* ListFileEditor::shownText(int index) {
    if (index < 0 || index >= m_shown.size())
        return nullptr;
    return &m_lines[m_shown.at(index)].text;
}

int ListFileEditor::appendShown(const QString& line) {
    if (m_shown.size() >= m_maxShown)
        return -1;
    // The new line goes after every kept line, hidden ones included, and is shown without passing
    // the rule.
    m_lines.append({line, true});
    reindex();
    return int(m_shown.size()) - 1;
}

bool ListFileEditor::removeShown(int index) {
    if (index < 0 || index >= m_shown.size())
        return false;
    // Removing shifts the positions of every later line, hence the reindex.
    m_lines.removeAt(m_shown.at(index));
    reindex();
    return true;
}

} // namespace telvora
