#include "messenger/core/modCommands.h"

#include "messenger/core/ErrorTrap.h"

namespace telvora {

int modCommands::findCommand(const QString& CommandText) const {
    const QString word = CommandText.section(QLatin1Char(' '), 0, 0).toUpper();
    for (int i = 0; i < m_table.size(); ++i) {
        if (m_table.at(i).section(QChar(1), 0, 0).toUpper() == word)
            return i;
    }
    return -1;
}

void modCommands::RunCommand(const QString& CommandText, const QString& Nick, QObject* Window) {
    Q_UNUSED(Nick);
    Q_UNUSED(Window);
    // There is no script engine: a command found in the (empty) table would have nothing to run.
    runSilently(QStringLiteral("RunCommand"), [&] { findCommand(CommandText); });
}

} // namespace telvora
