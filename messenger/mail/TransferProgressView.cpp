/*
 * Builds the shared progress grid: captions beside the file name and the action, two full-width
 * bars and a speed line. showValues() copies a TransferProgress into them. Object names match the
 * accessors the windows use.
 */
#include "messenger/mail/TransferProgressView.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

namespace telvora {

namespace {

QLabel* plainLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    // Plain text, so a file name or action containing markup is shown as typed.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QProgressBar* bar(const char* name, QWidget* parent) {
    auto* b = new QProgressBar(parent);
    b->setObjectName(QLatin1String(name));
    // A bar starts with range 0..1 at 0 and no text, so it shows empty before the first values
    // arrive.
    b->setRange(0, 1);
    b->setValue(0);
    b->setTextVisible(false);
    return b;
}

} // namespace

TransferProgressView::TransferProgressView(QWidget* parent) : QWidget(parent) {
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(plainLabel(QStringLiteral("Filename:"), "Label1", this), 0, 0);
    m_label2 = plainLabel(QStringLiteral("-"), "Label2", this);
    grid->addWidget(m_label2, 0, 1);
    grid->addWidget(plainLabel(QStringLiteral("Current action:"), "Label3", this), 1, 0);
    m_label4 = plainLabel(QStringLiteral("-"), "Label4", this);
    grid->addWidget(m_label4, 1, 1);
    m_bar1 = bar("ProgressBar1", this);
    grid->addWidget(m_bar1, 2, 0, 1, 2);
    m_bar2 = bar("ProgressBar2", this);
    grid->addWidget(m_bar2, 3, 0, 1, 2);
    m_label5 = plainLabel(QStringLiteral("Transfer speed: 0.00 bps"), "Label5", this);
    grid->addWidget(m_label5, 4, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    // Long names must not widen the window.
    m_label2->setMinimumWidth(1);
    // Ignored lets the label shrink below its text width; the column stretch then decides its
    // width.
    m_label2->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_label4->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void TransferProgressView::showValues(const Values& values) {
    m_label2->setText(values.fileName);
    m_label4->setText(values.action);
    m_label5->setText(values.speed);
    // A bar takes a maximum below its current value (a smaller file after a larger one).
    m_bar1->setMaximum(qMax(1, values.filesMax));
    m_bar1->setValue(qBound(0, values.filesValue, m_bar1->maximum()));
    m_bar2->setMaximum(qMax(1, values.bytesMax));
    m_bar2->setValue(qBound(0, values.bytesValue, m_bar2->maximum()));
}

} // namespace telvora
