#pragma once

#include <QWidget>

class QProgressBar;
class QPushButton;

// Shown while a firmware update runs, below its button: the blocks sent of the blocks to send, and the
// button that cancels the update.
class FirmwareProgress : public QWidget
{
    Q_OBJECT

public:
    explicit FirmwareProgress(QWidget *parent = nullptr);

    void setProgress(int blocksSent, int blocksToSend);
    int blocksSent() const;

signals:
    void cancelClicked();

private:
    QProgressBar *m_bar = nullptr;
    QPushButton *m_cancel = nullptr;
};
