/*
 * Builds the panel window: a bold header, a stack of pages and a ScrollBar of buttons. Page 0 is
 * the home page of network status rows. Components are created by ProgID through ClassRegistry
 * when HubPanelAdd messages arrive on the panel's own hub object. Each component gets container
 * page n and bar button n, so one bar index serves showPage, component() and the hub IDs. Reset
 * tears all components down and restores the home-only state, and RefreshList follows it with a
 * broadcast on the hub.
 */
#include "host/panel/frmUI.h"

#include "host/panel/ScrollBar.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Dispatch.h"
#include "platform/com/PartyInit.h"
#include "platform/hub/Hub.h"
#include "platform/hub/HubProtocol.h"
#include "platform/ui/WindowFront.h"
#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>

namespace ardovan {

namespace hub = platform::hub;

namespace {

const QColor WindowColour(0x50, 0x54, 0x6D);

QString versionText() {
    return QStringLiteral("%1.%2.%3")
        .arg(ARDOVAN_VERSION_MAJOR)
        .arg(ARDOVAN_VERSION_MINOR)
        .arg(ARDOVAN_VERSION_PATCH);
}

QLabel* plain(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    // PlainText stops captions and status values from ever being read as rich text.
    l->setTextFormat(Qt::PlainText);
    return l;
}

// These labels double as the keys that homeValue looks rows up by.
const char* const HomeRows[] = {
    "Host name:",          "NetBIOS scope ID:", "IP Routing:",      "WINS proxy:",
    "NetBIOS Resolution:", "DNS Server:",       "Network Adapters:"};

} // namespace

frmUI::frmUI(HomeFiller fillHome, QWidget* parent)
    : QWidget(parent), m_bar(new ScrollBar(this)),
      m_header(plain(QStringLiteral(" Settings"), this)), m_pages(new QStackedWidget(this)),
      m_home(new QWidget) {
    setWindowTitle(QStringLiteral("Ardovan %1 - Ardovan").arg(versionText()));
    QPalette pal = palette();
    pal.setColor(QPalette::Window, WindowColour);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    resize(620, 460);

    QFont headerFont = m_header->font();
    headerFont.setBold(true);
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.2);
    m_header->setFont(headerFont);

    // The home page: product line, copyright and the network status rows.
    auto* homeLayout = new QGridLayout(m_home);
    homeLayout->addWidget(
        plain(QStringLiteral("Ardovan version %1 - Beta").arg(versionText()), m_home), 0, 0, 1, 2);
    homeLayout->addWidget(plain(QStringLiteral("Copyright (C) the Ardovan developers"), m_home), 1,
                          0, 1, 2);
    auto* heading = plain(QStringLiteral("Detailed network status"), m_home);
    QFont hf = heading->font();
    hf.setBold(true);
    heading->setFont(hf);
    homeLayout->addWidget(heading, 2, 0, 1, 2);
    int row = 3;
    for (const char* name : HomeRows) {
        homeLayout->addWidget(plain(QLatin1String(name), m_home), row, 0);
        QLabel* value = plain(QStringLiteral("-"), m_home);
        value->setWordWrap(true);
        homeLayout->addWidget(value, row, 1);
        m_homeValues.append({QLatin1String(name), value});
        ++row;
    }
    homeLayout->setRowStretch(row, 1);
    homeLayout->setColumnStretch(1, 1);
    m_pages->addWidget(m_home);
    m_containers.append(m_home);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_header);
    layout->addWidget(m_pages, 1);
    layout->addSpacing(4);
    layout->addWidget(plain(QStringLiteral("Components:"), this));
    layout->addWidget(m_bar);

    connect(m_bar, &ScrollBar::ItemClick, this, &frmUI::ScrollBar1_ItemClick);

    // Load: the home button, our own hub object, the home page's values, then the components.
    m_bar->Add(homePicture(), QStringLiteral("Home"), QStringLiteral("0"));
    // This emits ItemClick at once. Index 0 returns before m_msgDB is used, so the hub object can
    // be created afterwards.
    m_bar->SelectItem(0);
    m_msgDB = new platform::Hub(this);
    m_msgDB->setAddress(hub::HubAddressPanel);
    m_msgDB->setDescription(QStringLiteral("ARHome"));
    connect(m_msgDB, &platform::Hub::MessageBroadcasted, this, &frmUI::MsgDB_MessageBroadcasted);
    // Component numbers start at 1; 0 is the home page.
    m_nextComponent = 1;
    if (fillHome)
        fillHome(*this);
    // Its Reset replaces the "Home" button with one captioned "Ardovan home", then asks all hub
    // addresses for panel components.
    RefreshList();

    platform::ui::WindowPlacement::place(this, platform::ui::WindowPlacement::Anchor::Centre);
}

frmUI::~frmUI() {
    // Components (and the hub objects they own) go before our own hub does.
    Reset();
}

QPixmap frmUI::homePicture() const {
    return style()->standardIcon(QStyle::SP_DirHomeIcon).pixmap(32, 32);
}

int frmUI::pageCount() const {
    return int(m_containers.size());
}

QWidget* frmUI::pageContainer(int n) const {
    // Returns nullptr both for an out-of-range index and for a container already deleted, because
    // QPointer then yields null.
    return n >= 0 && n < m_containers.size() ? m_containers.at(n).data() : nullptr;
}

QWidget* frmUI::component(int n) const {
    // Components are numbered from 1, so component n lives in slot n − 1.
    return n >= 1 && n <= MaxComponents ? m_components[size_t(n - 1)].data() : nullptr;
}

QLabel* frmUI::homeValue(const QString& row) const {
    for (const auto& [name, label] : m_homeValues)
        if (name == row)
            return label;
    return nullptr;
}

int frmUI::visiblePage() const {
    // Returns −1 when the current widget is not one of the containers.
    return int(m_containers.indexOf(m_pages->currentWidget()));
}

void frmUI::showPage(int index) {
    if (QWidget* container = pageContainer(index))
        m_pages->setCurrentWidget(container);
}

void frmUI::Install(const QString& ProgID, const QVariant& Picture, const QString& Caption) {
    const int n = m_nextComponent;
    // The table has room for so many components; further ones are refused.
    if (n > MaxComponents)
        return;
    QObject* created = platform::com::ClassRegistry::createObject(ProgID);
    auto* control = qobject_cast<QWidget*>(created);
    // An object that is not a widget is deleted at once and the component number is not used up.
    if (!control) {
        delete created;
        return;
    }
    auto* container = new QWidget;
    auto* cl = new QVBoxLayout(container);
    cl->setContentsMargins(0, 0, 0, 0);
    // The control becomes a child of the container, so deleting the container also deletes the
    // control.
    control->setObjectName(QStringLiteral("Plugin%1").arg(n));
    control->setParent(container);
    cl->addWidget(control);
    // The ID is the offset plus n, e.g. offset + 3 for the third component. HubPanelNotify later
    // subtracts the offset to get bar index 3 back.
    if (!platform::com::initParty(control, hub::PanelComponentIdOffset + n)) {
        // Nothing of a component that would not start stays behind to block the next one.
        delete container;
        // m_nextComponent is not advanced, so the next Install reuses the same n.
        return;
    }
    m_pages->addWidget(container);
    m_containers.append(container);
    m_components[size_t(n - 1)] = control;
    control->show();
    // A QVariant that holds no pixmap gives a null pixmap, which paintEvent skips drawing.
    m_bar->Add(Picture.value<QPixmap>(), Caption, QString::number(n));
    m_nextComponent = n + 1;
}

void frmUI::Reset() {
    // Components are deleted before their containers. Deleting a control removes it from its
    // container, and the container's later deletion does not touch it again.
    for (int i = 1; i < m_nextComponent && i <= MaxComponents; ++i) {
        delete m_components[size_t(i - 1)].data();
        m_components[size_t(i - 1)] = nullptr;
    }
    while (m_containers.size() > 1) {
        QPointer<QWidget> c = m_containers.takeLast();
        // delete on a null pointer does nothing, so a container already destroyed elsewhere is
        // simply dropped from the list.
        delete c.data();
    }
    m_pages->setCurrentWidget(m_home);
    m_nextComponent = 1;
    m_bar->Reset();
    m_bar->Add(homePicture(), QStringLiteral("Ardovan home"), QStringLiteral("0"));
    m_bar->SelectItem(0);
}

void frmUI::RefreshList() {
    Reset();
    if (m_msgDB)
        m_msgDB->broadcast(hub::HubPanelRequest, hub::HubAddressPanel, hub::HubAddressAll,
                           QStringLiteral("ARHome"));
}

void frmUI::MsgDB_MessageBroadcasted(platform::HubMessage& m) {
    // Only messages sent to the panel or to everyone are handled.
    if (m.DstID != hub::HubAddressPanel && m.DstID != hub::HubAddressAll)
        return;
    switch (m.MsgID) {
    case hub::HubPanelAdd:
        // Parameters: 0 is the ProgID, 1 the caption, 2 the picture.
        Install(platform::hubParam(m.Parameters, 0).toString(), platform::hubParam(m.Parameters, 2),
                platform::hubParam(m.Parameters, 1).toString());
        break;
    case hub::HubPanelNotify:
        // The SrcID maps back to bar index n. An out-of-range result is ignored by the model.
        m_bar->Notify(m.SrcID - hub::PanelComponentIdOffset);
        break;
    case hub::HubPanelUnNotify:
        m_bar->UnNotify(m.SrcID - hub::PanelComponentIdOffset);
        break;
    case hub::HubPanelShow: {
        bool ok = false;
        const int page = platform::hubParam(m.Parameters, 0).toInt(&ok);
        // An invalid or non-numeric page changes nothing, but the window is still brought to the
        // front.
        if (ok && page >= 0 && page < pageCount()) {
            showPage(page);
            m_bar->SelectItem(page);
        }
        platform::ui::WindowFront::bringToFront(this);
        break;
    }
    default:
        break;
    }
}

void frmUI::ScrollBar1_ItemClick(const QString&, int Index, const QString& Caption) {
    showPage(Index);
    if (Index == 0) {
        m_header->setText(QStringLiteral("Ardovan home screen - System Status"));
        return;
    }
    if (m_msgDB)
        m_msgDB->broadcast(hub::HubPanelSelect, hub::HubAddressPanel,
                           hub::PanelComponentIdOffset + Index, QStringLiteral("ARHome"));
    bool found = false;
    const QVariant title = platform::com::propertyByName(component(Index), "Title", &found);
    // The header shows the component's "Title" property when it exists and holds a value;
    // otherwise it falls back to the button's caption.
    m_header->setText(found && title.isValid() ? title.toString() : Caption);
}

} // namespace ardovan
