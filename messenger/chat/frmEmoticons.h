#pragma once

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class QScrollBar;

namespace platform::ui {
class RichTextBox;
}

namespace telvora {

class MessengerContext;

// The emoticon picker: the loaded emoticons as pictures in a grid of 5 x 5 cells, a page at a
// time (a table that fills one page shows only the rows it uses, and no scroll bar). A click on a cell hands its code to the chat window that opened the picker (its
// member Emotion, called by name) and closes the picker; so does another window coming to the
// foreground, without a code. One picker per messenger, made anew at every opening.
class frmEmoticons : public QWidget {
    Q_OBJECT
public:
    explicit frmEmoticons(MessengerContext& context, QWidget* parent = nullptr);
    ~frmEmoticons() override;

    // Opens the messenger's picker (loading it when it is not open) with its top-left corner
    // at (x, y), screen twips, for `HostForm`.
    static frmEmoticons* Display(MessengerContext& context, QObject* HostForm, double x, double y);
    // The messenger's open picker, null when none is open.
    static frmEmoticons* current(MessengerContext& context);

    void Display(QObject* HostForm, double x, double y);

    // A mouse button released over cell `index`.
    void Ico_MouseUp(int index);
    // The foreground watch of the 1 ms timer.
    void Timer1_Timer();

    QScrollBar* VScroll1() const { return m_scroll; }
    int page() const { return m_page; }
    // The code of each cell and its box.
    const QStringList& codes() const { return m_codes; }
    platform::ui::RichTextBox* Ico(int index) const { return m_cells.value(index); }

private:
    void Form_Load();
    void Reload();
    // Sizes the picker to what it shows: the full grid with its scroll bar for more than one
    // page, else only the rows in use.
    void fitToPages(int pageMax, qint32 count);
    void VScroll1_Change(int value);
    void unload();

    MessengerContext& m_context;
    QList<platform::ui::RichTextBox*> m_cells;
    QStringList m_codes;
    QScrollBar* m_scroll;
    QTimer m_timer1;
    QPointer<QObject> m_host;
    int m_page = 0;
    bool m_wasInFront = false;
    bool m_unloaded = false;
};

} // namespace telvora
