#pragma once

#include "tappctbox.h"

#include <QObject>

// The "tapparelle %" choice as the tool keeps it: the window's check box shows it and sets it, the
// configuration link reads it for an upload and ticks it for a download of shutters in percent.
class TapPctSetting : public QObject, public TapPctBox
{
    Q_OBJECT

public:
    bool isTicked() const override { return m_ticked; }
    void tick() override { setTicked(true); }

    void setTicked(bool on)
    {
        if (on == m_ticked)
            return;
        m_ticked = on;
        emit changed(on);
    }

signals:
    void changed(bool ticked);

private:
    bool m_ticked = false;
};
