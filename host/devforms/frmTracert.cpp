/*
 * Builds the route trace window and runs a trace one hop at a time through the event loop. TraceRT
 * starts Windows Sockets through Module2, resolves the chosen target, starts the TraceRoute state
 * and creates an IcmpEcho. sendHop sends one echo with the next TTL, and the echo's finished
 * signal calls hopDone, which appends the hop's text and either sends the next hop or ends the
 * trace. Every ending path shown goes through finishTrace, which restores the button and emits
 * traceFinished, and a live m_echo is what marks a trace as running.
 */
#include "host/devforms/frmTracert.h"

#include "host/core/ToolCaption.h"
#include "host/devforms/Module2.h"
#include "platform/ui/Prompts.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextOption>

namespace ardovan {

using platform::ui::PromptIcon;
using platform::ui::Prompts;

namespace {

// Plain text, so a label's text is never read as rich-text markup.
QLabel* plain(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return l;
}

QString toolName() {
    return toolCaption(QStringLiteral("Form1"));
}

} // namespace

frmTracert::frmTracert(const QStringList& targets, QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(toolName());
    m_combo = new QComboBox(this);
    m_combo->setEditable(true);
    m_combo->addItems(targets);
    // With more than one target the second becomes current; with one it stays on the first, and
    // with none the editable box starts empty.
    if (m_combo->count() > 1)
        m_combo->setCurrentIndex(1);
    m_text1 = new QLineEdit(this);
    m_text1->setReadOnly(true);
    m_text2 = new QLineEdit(this);
    m_text2->setReadOnly(true);
    m_text3 = new QLineEdit(QStringLiteral("32"), this);
    m_text4 = new QPlainTextEdit(this);
    m_text4->setReadOnly(true);
    m_text4->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab stops at 30, 54, 105 and 182 dialog units (a quarter of the average character each).
    QTextOption option = m_text4->document()->defaultTextOption();
    // At an average character width of 8 pixels a unit is 2 pixels, so the stops fall at 60, 108,
    // 210 and 364 pixels.
    const qreal unit = QFontMetrics(m_text4->font()).averageCharWidth() / 4.0;
    QList<QTextOption::Tab> tabs;
    for (const int du : {30, 54, 105, 182})
        tabs << QTextOption::Tab(du * unit, QTextOption::LeftTab);
    option.setTabs(tabs);
    m_text4->document()->setDefaultTextOption(option);
    m_list = new QListWidget(this);
    m_command1 = new QPushButton(QStringLiteral("tracert"), this);
    m_warning = plain(QStringLiteral("If a trace hangs for more than a minute it has crashed: "
                                     "end it from the task manager."),
                      this);
    m_warning->setStyleSheet(QStringLiteral("color: red"));
    m_warning->setWordWrap(true);

    auto* layout = new QGridLayout(this);
    layout->addWidget(plain(QStringLiteral("Target:"), this), 0, 0);
    layout->addWidget(m_combo, 0, 1);
    layout->addWidget(m_command1, 0, 2);
    layout->addWidget(plain(QStringLiteral("Address:"), this), 1, 0);
    layout->addWidget(m_text1, 1, 1);
    layout->addWidget(plain(QStringLiteral("Hop:"), this), 2, 0);
    layout->addWidget(m_text2, 2, 1);
    layout->addWidget(plain(QStringLiteral("Payload (32-128):"), this), 3, 0);
    layout->addWidget(m_text3, 3, 1);
    // The hop list spans rows 1 to 3, beside the address, hop and payload boxes, and is capped at
    // 80 pixels wide below.
    layout->addWidget(m_list, 1, 2, 3, 1);
    layout->addWidget(m_text4, 4, 0, 1, 3);
    layout->addWidget(m_warning, 5, 0, 1, 3);
    // Only the output row takes extra height when the window grows.
    layout->setRowStretch(4, 1);
    m_list->setMaximumWidth(80);
    resize(520, 380);

    m_text1->clear();
    m_text4->clear();
    connect(m_command1, &QPushButton::clicked, this, &frmTracert::Command1_Click);
}

void frmTracert::Command1_Click() {
    // While a trace runs, clicks are ignored until hopDone clears m_echo at the end of the trace.
    if (m_echo)
        return;
    m_command1->setEnabled(false);
    m_command1->setText(QStringLiteral("in progress..."));
    TraceRT();
}

void frmTracert::TraceRT() {
    m_text1->clear();
    m_text2->setText(QStringLiteral("1"));
    m_text4->clear();
    m_list->clear();
    // The payload is that many 'a' bytes, sized by TraceRoute::payloadSize from the payload box
    // text; payloadSize() reports this size afterwards.
    m_payload = QByteArray(TraceRoute::payloadSize(m_text3->text()), 'a');

    if (!Module2::SocketsStartup()) {
        Prompts::message(QStringLiteral("Unable to initialize the Windows Sockets"), toolName(),
                         PromptIcon::None, platform::ui::PromptButtons::Ok, this);
        finishTrace();
        return;
    }
    const QString text = m_combo->currentText();
    const QString target = Module2::ResolveAddress(text);
    if (!platform::net::IcmpEcho::canOpen()) {
        Prompts::message(QStringLiteral("Unable to Open an Icmp File Handle"), toolName(),
                         PromptIcon::None, platform::ui::PromptButtons::Ok, this);
        // Sockets were started above, so this failure cleans them up before the button is
        // restored.
        Module2::SocketsCleanup();
        finishTrace();
        return;
    }
    m_text1->setText(target);
    m_text4->setPlainText(QStringLiteral("Tracing Route to ") + text + QStringLiteral(":\n\n"));
    // m_trace keeps the target and hands out each hop's TTL to sendHop.
    m_trace.start(target);
    m_echo = new platform::net::IcmpEcho(this);
    connect(m_echo, &platform::net::IcmpEcho::finished, this,
            [this](qint32, const platform::net::EchoReply& reply) { hopDone(reply); });
    sendHop();
}

void frmTracert::sendHop() {
    const int ttl = m_trace.nextTtl();
    // Each TTL sent is listed, so the list shows how far the trace has got.
    m_list->addItem(QString::number(ttl));
    m_echo->start(m_trace.target(), m_payload, TraceRoute::EchoTimeoutMs, ttl);
}

void frmTracert::hopDone(const platform::net::EchoReply& reply) {
    bool done = false;
    // hop turns the reply into a line of text and sets done when the trace must stop.
    const QString line = m_trace.hop(reply, &done);
    if (!line.isEmpty()) {
        // The cursor moves to the end first, so the line is appended even if the user clicked
        // elsewhere in the box.
        m_text4->moveCursor(QTextCursor::End);
        m_text4->insertPlainText(line);
    }
    if (!done) {
        sendHop();
        return;
    }
    m_text4->moveCursor(QTextCursor::End);
    m_text4->insertPlainText(QStringLiteral("\nTrace Route Complete"));
    // This runs inside the echo's own finished signal, so the echo is deleted later from the event
    // loop; clearing the pointer makes tracing() false again.
    m_echo->deleteLater();
    m_echo = nullptr;
    Module2::SocketsCleanup();
    finishTrace();
}

void frmTracert::finishTrace() {
    m_command1->setEnabled(true);
    m_command1->setText(QStringLiteral("tracert"));
    Q_EMIT traceFinished();
}

} // namespace ardovan
