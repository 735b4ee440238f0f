#pragma once

#include <QObject>

class QSocketNotifier;

// SIGINT, SIGTERM and SIGHUP, caught while it lives and told by caught() from the event loop: a signal
// handler may do no more than write to a pipe, which a socket notifier reads. One at a time; the default
// handlers come back when it goes.
class SignalWatch : public QObject
{
    Q_OBJECT

public:
    explicit SignalWatch(QObject *parent = nullptr);
    ~SignalWatch() override;

signals:
    void caught(int signal);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
};
