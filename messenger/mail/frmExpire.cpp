/*
 * Runs the expiry chooser dialog. setUp stores the given hours as the result and, through
 * ExpiryChoice::shown, turns them into a number, a unit index and a checkbox state.
 * Command1_Click, reached by the Close button, Enter or Esc, recomputes ExpireHours from the three
 * controls through ExpiryChoice::result and ends the modal exec. Closing the window any other way
 * skips that step, so ExpireHours keeps the value setUp stored.
 */
#include "messenger/mail/frmExpire.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "messenger/core/ErrorTrap.h"
#include "messenger/core/MessengerContext.h"
#include "messenger/mail/ExpiryChoice.h"

namespace telvora {

frmExpire::frmExpire(MessengerContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_text1(new QLineEdit(this)),
      m_combo1(new QComboBox(this)), m_check1(new QCheckBox(this)) {
    setObjectName(QStringLiteral("frmExpire"));
    setWindowTitle(QStringLiteral("Expiration"));
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_combo1->setObjectName(QStringLiteral("Combo1"));
    // The position of each item is the unit index that ExpiryChoice reads and writes, so the order
    // must match it.
    m_combo1->addItems({QStringLiteral("Hours"), QStringLiteral("Days"), QStringLiteral("Weeks"),
                        QStringLiteral("Months!")});
    m_check1->setObjectName(QStringLiteral("Check1"));
    m_check1->setText(QStringLiteral("Mail will be expired after the following time period"));
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("Command1"));
    // As the default button, Close also answers Enter.
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &frmExpire::Command1_Click);

    auto* line1 = new QFrame(this);
    line1->setFrameShape(QFrame::HLine);
    auto* line2 = new QFrame(this);
    line2->setFrameShape(QFrame::HLine);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Erase mail if not received in :"), this));
    row->addWidget(m_text1);
    row->addWidget(m_combo1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_check1);
    layout->addWidget(line1);
    layout->addLayout(row);
    layout->addWidget(line2);
    layout->addWidget(close, 0, Qt::AlignRight);
}

void frmExpire::setUp(qint32 Hours) {
    TrapScope trap(m_context.errorTrap(), QStringLiteral("Display"));
    // Stored before the controls are set, so a dialog closed from the window frame returns Hours
    // unchanged.
    trap.step([&] { ExpireHours = Hours; });
    trap.step([&] {
        const ExpiryChoice::Shown shown = ExpiryChoice::shown(Hours);
        m_text1->setText(shown.number);
        m_check1->setChecked(shown.checked);
        m_combo1->setCurrentIndex(shown.unit);
    });
}

void frmExpire::Display(qint32 Hours) {
    setUp(Hours);
    exec();
}

void frmExpire::Command1_Click() {
    ExpireHours =
        ExpiryChoice::result(m_check1->isChecked(), m_text1->text(), m_combo1->currentIndex());
    hide();
    // Ends the modal wait of Display, whatever the result.
    done(QDialog::Accepted);
}

void frmExpire::keyPressEvent(QKeyEvent* event) {
    // Esc is Close too: the chosen values count.
    if (event->key() == Qt::Key_Escape) {
        Command1_Click();
        return;
    }
    // Every other key keeps the dialog's usual handling.
    QDialog::keyPressEvent(event);
}

} // namespace telvora
