#pragma once

#include "tappctbox.h"

#include <QCheckBox>
#include <QPointer>

// The window's "tapparelle %" check box, lent to the configuration link.
class TapPctCheckBox : public TapPctBox
{
public:
    void setBox(QCheckBox *box) { m_box = box; }

    bool isTicked() const override { return m_box && m_box->isChecked(); }
    void tick() override
    {
        if (m_box)
            m_box->setChecked(true);
    }

private:
    QPointer<QCheckBox> m_box;
};
