/*
 * Hosts one add-on control inside a collapsible panel. Init asks the class registry for the
 * ProgID. It hosts the result in Picture1 under the Label1 title strip and wires the control's
 * DataBroadcast event to Client_ObjectEvent. It then sends the "###|" greeting, and if creation or
 * the greeting fails, failLoad leaves a red, collapsed panel. Every change to Expanded goes
 * through RefView, which swaps the arrow, resizes the panel, emits Resize so the window re-stacks
 * its panels, and shows or hides the host area.
 */
#include "messenger/chat/Container.h"

#include "messenger/chat/AddonMessage.h"
#include "messenger/core/ErrorTrap.h"
#include "messenger/core/IconCanvas.h"
#include "messenger/core/MessengerContext.h"
#include "platform/com/ClassRegistry.h"
#include "platform/com/Dispatch.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPolygon>

namespace telvora {

namespace {

constexpr int HostTop = 16;           // 240 twips
constexpr int DefaultHostHeight = 40; // until an add-on gives its own height
const QColor TitleBack(0x1E, 0x57, 0xC7);
const QColor TitleText(Qt::white);
const QColor FailedText(0xFF, 0x00, 0x00);
const QColor FailedNote(0xC0, 0xC0, 0xC0);

// Draws the title's white triangle on an icon canvas; the upward one is shown while the panel is
// expanded, the downward one while it is collapsed.
QPixmap arrow(bool up) {
    IconCanvas icon(11);
    icon->setPen(Qt::NoPen);
    icon->setBrush(Qt::white);
    const QPolygon shape = up ? QPolygon({QPoint(1, 8), QPoint(10, 8), QPoint(5, 2)})
                              : QPolygon({QPoint(1, 3), QPoint(10, 3), QPoint(5, 9)});
    icon->drawPolygon(shape);
    return icon.finish();
}

void setTextColor(QLabel* label, const QColor& color) {
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
}

} // namespace

Container::Container(MessengerContext& context, QWidget* parent)
    : QWidget(parent), m_context(context), Label1(new QLabel(this)), Image2(new QLabel(this)),
      Picture1(new QWidget(this)), Label2(new QLabel(Picture1)), imgUp(arrow(true)),
      imgDown(arrow(false)) {
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setTextFormat(Qt::PlainText);
    Label1->setGeometry(0, 0, TitleWidth, TitleHeight);
    Label1->setAutoFillBackground(true);
    QPalette titlePal = Label1->palette();
    titlePal.setColor(QPalette::Window, TitleBack);
    Label1->setPalette(titlePal);
    setTextColor(Label1, TitleText);
    Label1->setIndent(3);
    Label1->installEventFilter(this);

    Image2->setObjectName(QStringLiteral("Image2"));
    // Places the button at the right end of the title strip, 3 pixels in from the edge and centred
    // vertically on the arrow's own size.
    Image2->setGeometry(TitleWidth - imgDown.width() - 3, (TitleHeight - imgDown.height()) / 2,
                        imgDown.width(), imgDown.height());
    Image2->setPixmap(imgDown);
    Image2->setCursor(Qt::PointingHandCursor);
    Image2->installEventFilter(this);

    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setGeometry(0, HostTop, TitleWidth, DefaultHostHeight);
    Picture1->hide();

    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setText(QStringLiteral("Could not load plugin"));
    setTextColor(Label2, FailedNote);
    Label2->setGeometry(4, 4, TitleWidth - 8, TitleHeight);
    Label2->hide();

    // Picture1 and its failure note are created after the button, so the button is raised to stay
    // on top of every sibling.
    Image2->raise();
    applySize();
}

Container::~Container() {
    // The add-on goes first, while the panel it may still talk to is whole.
    delete Client.data();
}

// Collapsed, the panel is just the title (161 x 17); expanded with the default host it is 17 + 40
// = 57 pixels high.
void Container::applySize() {
    const int height = Expanded ? Label1->height() + Picture1->height() : Label1->height();
    setFixedSize(Label1->width(), height);
}

void Container::Init(const QString& ProgID, const QString& Name, bool Expand) {
    Label1->setText(Name);
    // Any add-on from an earlier Init is deleted first, so a second Init replaces it rather than
    // stacking two controls.
    delete Client.data();
    Client = nullptr;
    m_failed = false;
    try {
        QString error;
        QObject* created = platform::com::ClassRegistry::createObject(ProgID, &error);
        auto* control = qobject_cast<QWidget*>(created);
        if (!control) {
            // Anything that is not a widget cannot be placed in the host area, so it is deleted
            // and counts as a failed load.
            delete created; // not a control: nothing the panel can host
            failLoad();
            return;
        }
        control->setObjectName(QStringLiteral("Plugin"));
        control->setParent(Picture1);
        control->move(0, 0);
        // The host area takes the control's height, so the expanded panel grows to fit the add-on.
        Picture1->resize(Picture1->width(), control->height());
        control->show();
        Client = control;
        // The control is the connection's context, so the connection ends when the control is
        // deleted.
        platform::com::connectByName(
            control, "DataBroadcast",
            [this](const QVariantList& args) { Client_ObjectEvent(args.value(0).toString()); },
            control);
        setTextColor(Label1, TitleText);
        Label2->hide();
        Expanded = Expand;
        RefView();
        // The greeting is a "###" message with an empty rest; a call that does not go through
        // counts as a failed load even though the control exists.
        QVariantList hello{QStringLiteral("###|")};
        const platform::com::CallResult r =
            platform::com::callByNameInOut(control, "Broadcast", hello);
        if (!r.ok)
            failLoad();
    } catch (...) {
        failLoad();
    }
}

// Deletes the add-on, marks the panel failed, shows the note and collapses the panel.
void Container::failLoad() {
    delete Client.data();
    Client = nullptr;
    m_failed = true;
    Label2->show();
    setTextColor(Label1, FailedText);
    Expanded = false;
    RefView();
}

void Container::Broadcast(QString& Data) {
    if (!Client)
        return;
    QVariantList args{Data};
    try {
        // Data is an in-out argument: only a call that reports success writes the add-on's value
        // back.
        if (platform::com::callByNameInOut(Client, "Broadcast", args).ok)
            Data = args.value(0).toString();
    } catch (...) {
        // A failing add-on leaves the line as it was.
        ErrorTrap::toStandardError(ErrorTrap::fromException(std::current_exception()),
                                   QStringLiteral("Broadcast"), true);
    }
}

void Container::Disable() {
    // Each step runs under the error trap named after the method.
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Disable"));
    trap.step([&] { Expanded = false; });
    trap.step([&] { RefView(); });
    trap.step([&] { Label1->setEnabled(false); });
    trap.step([&] { Image2->hide(); });
}

void Container::Enable() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Enable"));
    trap.step([&] { Label1->setEnabled(true); });
    trap.step([&] { Image2->show(); });
}

void Container::RefView() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("RefView"));
    trap.step([&] {
        Image2->setPixmap(Expanded ? imgUp : imgDown);
        applySize();
    });
    trap.step([&] { Q_EMIT Resize(); });
    trap.step([&] { Picture1->setVisible(Expanded); });
}

void Container::Image2_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Image2_Click"));
    trap.step([&] { Expanded = !Expanded; });
    trap.step([&] { RefView(); });
}

void Container::Label1_Click() {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Label1_Click"));
    trap.step([&] { Image2_Click(); });
}

void Container::Client_ObjectEvent(const QString& message) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Client_ObjectEvent"));
    trap.step([&] {
        // Messages of any other kind are forwarded to the window unchanged; "###" messages never
        // leave the panel.
        if (AddonMessage::kind(message) != QLatin1String("###")) {
            const QString copy = message; // what the window does to it never reaches the add-on
            Q_EMIT DataBroadcast(copy);
            return;
        }
        const QString command = AddonMessage::rest(message);
        // Commands other than these four are ignored.
        if (command == QLatin1String("ENABLE")) {
            Enable();
        } else if (command == QLatin1String("DISABLE")) {
            Disable();
        } else if (command == QLatin1String("EXPAND")) {
            Expanded = true;
            RefView();
        } else if (command == QLatin1String("INSET")) {
            Expanded = false;
            RefView();
        }
    });
}

bool Container::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The button toggles on a left release without checking enabled state; Disable hides it
        // instead. The title answers only while enabled.
        if (watched == Image2) {
            Image2_Click();
            return true;
        }
        if (watched == Label1 && Label1->isEnabled()) {
            Label1_Click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace telvora
