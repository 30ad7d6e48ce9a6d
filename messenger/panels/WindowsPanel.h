#pragma once

#include <QWidget>

class QCheckBox;
class QTreeWidget;

namespace telvora {

class MessengerContext;

// The main window's "Windows" page: every open private and channel window, with the partners
// who quit and the windows with unread text marked. A click on a row brings its window
// forward; under "Hide inactive windows" every other chat window is hidden first.
class WindowsPanel : public QWidget {
    Q_OBJECT
public:
    explicit WindowsPanel(MessengerContext& context, QWidget* parent = nullptr);

    // Rebuilds the list from the two window tables.
    void RefreshWindows();
    // A click on row `row` (counted from 1), acting on the window at that position.
    void ListView1_ItemClick(int row);
    void Check1_Click();

    QTreeWidget& ListView1() const { return *m_listView1; }
    QCheckBox& Check1() const { return *m_check1; }

private:
    void hideEveryWindow();

    MessengerContext& m_context;
    QTreeWidget* m_listView1;
    QCheckBox* m_check1;
};

} // namespace telvora
