#pragma once

#include <QString>

namespace telvora {

// What the list editors of the settings page share about the lines of their files.
class ListFileLines {
public:
    // A line that carries nothing: empty once blanks are trimmed.
    static bool isBlank(const QString& line);
    // Typed text without CR and LF, so that it stays one line of its file.
    static QString withoutBreaks(const QString& typed);
};

} // namespace telvora
