#pragma once

#include <functional>
#include <memory>

#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QTimer>
#include <QWidget>

#include "messenger/chat/WindowBarModel.h"
#include "platform/ui/PointerMotion.h"

class QLabel;

namespace telvora {

class HButton;
class MessengerContext;

// The window bar: a borderless strip at the top right corner of the screen listing the open
// private and channel windows as rows, with the windows that hold unread text under a notice
// header at its bottom. It rests above the screen (parked), with the notice strip showing when
// there are notices, and slides down (expanded) when the pointer rests on the top edge within
// its columns; a row click brings its window to the front.
//
// The bar polls the pointer and places itself on the screen, which not every platform allows
// (Wayland): there the bar is off and says so once on standard error.
class frmPopup : public QWidget {
    Q_OBJECT
public:
    static constexpr int PollInterval = 15;      // ms, while the pointer can reach the bar soon
    static constexpr int FarPollInterval = 100;  // ms, while it moves away from the bar
    static constexpr int RestPollInterval = 500; // ms at most, while it rests away from the bar
    // ms, while it rests away from the bar and the platform tells when the pointer moves: the
    // poll then only looks after pointers whose moves are not told (see PointerMotion).
    static constexpr int ParkedPollInterval = 4000;
    static constexpr int NearPixels = 150;       // how close to the bar counts as near
    static constexpr int ShowDelay = 500;        // ms
    static constexpr int SlideStepInterval = 10; // ms
    static constexpr int InitialTop = -19995;    // twips, until the first rebuild

    explicit frmPopup(MessengerContext& context, QWidget* parent = nullptr);
    ~frmPopup() override;

    // Whether a platform lets the bar place itself and read the pointer.
    static bool platformSupportsBar(const QString& platformName);
    bool barAvailable() const { return m_available; }

    // Rebuilds both lists of rows and the layout from the window tables, then parks the bar.
    void RefreshWins();

    // Test hooks: where the pointer is (screen pixels), and a factor for the show delay and the
    // slide's step interval.
    void setPointerSource(std::function<QPoint()> source) { m_pointer = std::move(source); }
    // Test hook: what tells of the pointer's moves (the platform's by default).
    void setPointerMotion(std::unique_ptr<platform::ui::PointerMotion> motion);
    platform::ui::PointerMotion* pointerMotion() const { return m_motion.get(); }
    void setTimerScale(double scale);

    bool Expanded() const { return m_expanded; }
    bool sliding() const { return m_sliding; }
    bool showDelayRunning() const { return m_tmrShowDelay.isActive(); }
    // The pointer poll's interval now, in ms.
    int pollInterval() const { return m_timer1.interval(); }
    qint16 HoverWins() const { return m_hoverWins; }
    qint16 HoverNotice() const { return m_hoverNotice; }
    const WindowBarLayout& layout() const { return m_layout; }
    // The rows of the window list and of the notice list (element 0 always exists).
    HButton* Wins(int index) const;
    int winsCount() const { return static_cast<int>(m_wins.size()); }
    HButton* WinNotice(int index) const;
    int winNoticeCount() const { return static_cast<int>(m_winNotice.size()); }
    // Row icons followed by their grey copies; image k + 3 is the grey copy of image k.
    const QList<QPixmap>& ImageList1() const { return m_imageList; }
    // The bar's top in twips relative to the screen, as last placed.
    int topTwips() const { return m_topTwips; }

    // The pointer poll and the end of the show delay, run by their timers.
    void Timer1_Timer();
    void tmrShowDelay_Timer();

    void setVisible(bool visible) override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Form_Load();
    void pollPointer(const QPoint& global);
    void schedulePoll(const QPoint& global);
    bool pointerNearBar(const QPoint& global) const;
    void Form_Click();
    void Notice();
    void ShowAll();
    void Display();
    void slideStep();
    void Wins_HOver(int Index);
    void WinNotice_HOver(int Index);
    void Wins_Click(int Index);
    void WinNotice_Click(int Index);
    void rowClick(const QString& procedure, const HButton* row);
    void rebuildRows(QList<HButton*>& rows, QWidget* panel, const std::vector<WindowBarRow>& model,
                     bool notice);
    HButton* newRow(QWidget* panel, bool notice, int index);
    void endHover();
    bool settingOn(const QString& key) const;
    QRect screenGeometry() const;
    int screenWidthTwips() const;
    void placeAt(int topTwips);
    void applyIntervals();

    MessengerContext& m_context;
    bool m_available;
    WindowBarLayout m_layout;
    QList<QPixmap> m_imageList;
    QLabel* m_image3;
    QLabel* m_label3;
    QWidget* m_picture1;
    QLabel* m_image4;
    QLabel* m_image5;
    QLabel* m_label1;
    QWidget* m_picture2;
    QList<HButton*> m_wins;
    QList<HButton*> m_winNotice;
    QTimer m_timer1;
    QPoint m_lastPointer;
    QTimer m_tmrShowDelay;
    QTimer m_slideTimer;
    double m_timerScale = 1.0;
    std::function<QPoint()> m_pointer;
    std::unique_ptr<platform::ui::PointerMotion> m_motion;
    qint16 m_hoverWins = -1;
    qint16 m_hoverNotice = -1;
    bool m_expanded = false;
    bool m_sliding = false;
    int m_topTwips = InitialTop;
};

} // namespace telvora
