#pragma once

#include "platform/hub/Hub.h"

#include <array>
#include <functional>

#include <QPointer>
#include <QWidget>

class QLabel;
class QStackedWidget;

namespace ardovan {

class ScrollBar;

// The components panel: the home page with the computer's network status, and one page per
// panel component that a plug-in announced, switched by the button bar at the bottom.
class frmUI : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxComponents = 41; // slots 0 to 40

    // Fills the home page's rows as the panel loads (the network tools know the values).
    using HomeFiller = std::function<void(frmUI&)>;

    explicit frmUI(HomeFiller fillHome = {}, QWidget* parent = nullptr);
    ~frmUI() override;

    void Install(const QString& ProgID, const QVariant& Picture, const QString& Caption);
    void Reset();
    void RefreshList();

    platform::Hub* MsgDB() const { return m_msgDB; }
    ScrollBar* ScrollBar1() const { return m_bar; }
    QLabel* Label1() const { return m_header; }
    int NextComponent() const { return m_nextComponent; }
    int pageCount() const;
    int visiblePage() const;
    QWidget* pageContainer(int n) const;
    QWidget* component(int n) const;
    // The home page's value label of a row ("Host name:", "DNS Server:", ...), for filling.
    QLabel* homeValue(const QString& row) const;

private:
    void MsgDB_MessageBroadcasted(platform::HubMessage& message);
    void ScrollBar1_ItemClick(const QString& Key, int Index, const QString& Caption);
    void showPage(int index);
    QPixmap homePicture() const;

    QPointer<platform::Hub> m_msgDB;
    ScrollBar* m_bar;
    QLabel* m_header;
    QStackedWidget* m_pages;
    QWidget* m_home;
    std::array<QPointer<QWidget>, MaxComponents> m_components{};
    QList<QPointer<QWidget>> m_containers; // index n = page container n; 0 is home
    QList<QPair<QString, QLabel*>> m_homeValues;
    int m_nextComponent = 1;
};

} // namespace ardovan
