#include "firmwareprogress.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>

FirmwareProgress::FirmwareProgress(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FirmwareProgress"));
    // The window's client area is black.
    setAutoFillBackground(true);
    m_bar = new QProgressBar(this);
    m_bar->setObjectName(QStringLiteral("FirmwareProgressBar"));
    m_bar->setTextVisible(true);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("FirmwareCancel"));
    m_cancel->setAutoDefault(false);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(m_bar, 1);
    layout->addWidget(m_cancel);
    connect(m_cancel, &QPushButton::clicked, this, &FirmwareProgress::cancelClicked);
    setProgress(0, 0);
}

void FirmwareProgress::setProgress(int blocksSent, int blocksToSend)
{
    // A blank image has nothing to send; the bar stays empty rather than turning into a busy indicator.
    m_bar->setRange(0, qMax(blocksToSend, 1));
    m_bar->setValue(qMin(blocksSent, m_bar->maximum()));
    m_bar->setFormat(QStringLiteral("%1 of %2 blocks").arg(blocksSent).arg(blocksToSend));
}

int FirmwareProgress::blocksSent() const
{
    return m_bar->value();
}
