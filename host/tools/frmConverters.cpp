/*
 * Tool window converting between 2.4 GHz channel numbers and frequencies through ChannelConverter.
 * Choosing or editing a channel, or clicking "-> Frequency", runs channels_Change, which shows the
 * converter's info in the first label and clears the bold second one. "-> Channel" or Enter in the
 * frequency box runs toChannel_Click. It also writes the resulting channel into the box and uses
 * the second label for the out-of-range notice.
 */
#include "host/tools/frmConverters.h"

#include "host/tools/ChannelConverter.h"
#include "host/core/ToolCaption.h"
#include "platform/ui/WindowPlacement.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace ardovan {

frmConverters::frmConverters(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setWindowTitle(toolCaption(QStringLiteral("2.4Ghz Channel<>Frequency")));

    m_channels = new QComboBox(this);
    m_channels->setEditable(true);
    // Channels 1 to 14 are offered, but the box is editable, so any typed text reaches the
    // converter.
    for (int c = 1; c <= 14; ++c)
        m_channels->addItem(QString::number(c));
    // No channel is preselected. These calls come before the signals are connected, so no
    // conversion runs at start.
    m_channels->setCurrentIndex(-1);
    m_channels->setEditText(QString());
    m_frequency = new QLineEdit(this);
    m_toFrequency = new QPushButton(QStringLiteral("-> Frequency"), this);
    m_toChannel = new QPushButton(QStringLiteral("-> Channel"), this);
    m_toFrequency->setAutoDefault(false);
    m_toChannel->setAutoDefault(false);

    auto* info = new QGroupBox(QStringLiteral("Info"), this);
    m_info = new QLabel(info);
    m_info->setTextFormat(Qt::PlainText);
    m_info2 = new QLabel(info);
    m_info2->setTextFormat(Qt::PlainText);
    QFont bold = m_info2->font();
    bold.setBold(true);
    m_info2->setFont(bold);
    auto* il = new QVBoxLayout(info);
    il->addWidget(m_info);
    il->addWidget(m_info2);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Channel"), this), 0, 0);
    grid->addWidget(m_channels, 0, 1);
    grid->addWidget(m_toFrequency, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Frequency"), this), 1, 0);
    grid->addWidget(m_frequency, 1, 1);
    grid->addWidget(m_toChannel, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(info);

    connect(m_channels, &QComboBox::activated, this, &frmConverters::channels_Change);
    // Every keystroke converts at once, so the info line follows the text as typed.
    connect(m_channels, &QComboBox::editTextChanged, this, &frmConverters::channels_Change);
    connect(m_toFrequency, &QPushButton::clicked, this, &frmConverters::channels_Change);
    connect(m_toChannel, &QPushButton::clicked, this, &frmConverters::toChannel_Click);
    connect(m_frequency, &QLineEdit::returnPressed, this, &frmConverters::toChannel_Click);

    // Load: both info lines empty.
    m_info->clear();
    m_info2->clear();
    resize(360, 170);
    // The window cannot be resized. It is at least 360 by 170, larger if the layout's hint asks
    // for more.
    setFixedSize(sizeHint().expandedTo(QSize(360, 170)));
    platform::ui::WindowPlacement::place(this, platform::ui::WindowPlacement::Anchor::Centre);
}

void frmConverters::channels_Change() {
    const ChannelConverter::Result r = ChannelConverter::fromChannel(m_channels->currentText());
    m_info2->clear();
    m_info2->setVisible(true);
    m_info->setText(r.info);
}

void frmConverters::toChannel_Click() {
    const ChannelConverter::Result r = ChannelConverter::fromFrequency(m_frequency->text());
    // Out of range still falls through: the channel box and info line take whatever the converter
    // returned.
    if (r.outOfRange) {
        m_info2->setText(QStringLiteral("Out of legal range"));
    } else {
        m_info2->clear();
        m_info2->setVisible(true);
    }
    {
        // The channel box shows the result without converting it back.
        const QSignalBlocker block(m_channels);
        m_channels->setEditText(ChannelConverter::numberText(r.channel));
    }
    m_info->setText(r.info);
}

} // namespace ardovan
