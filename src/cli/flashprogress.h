#pragma once

#include <QObject>
#include <QString>

class CliOutput;
class FirmwareUpdate;

// The firmware update's progress on stderr: a bar on a terminal, redrawn as blocks go out, and elsewhere
// a plain line each time another tenth of the blocks has gone.
class FlashProgress : public QObject
{
    Q_OBJECT

public:
    FlashProgress(FirmwareUpdate &update, CliOutput &output, QObject *parent = nullptr);
    ~FlashProgress() override;

    // "[=============>                ]  45%  446 of 992 blocks"
    static QString bar(int sent, int toSend, int width = 30);
    // "firmware update: 40% (397 of 992 blocks sent)"
    static QString line(int sent, int toSend);

private:
    void show(int sent, int toSend);

    CliOutput &m_output;
    int m_tenthsShown = 0;
};
