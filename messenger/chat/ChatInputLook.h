#pragma once

class QLineEdit;

namespace telvora {

// How the chat windows' input box looks: the windows' own colours (white text on &HEC887D), drawn
// as a text field, with a thin darker border, rounded corners and room before the text, so it
// does not read as a coloured bar.
class ChatInputLook {
public:
    static void apply(QLineEdit* box);
};

} // namespace telvora
