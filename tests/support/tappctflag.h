#pragma once

#include "tappctbox.h"

// Stands in for the window's "tapparelle %" box: a flag, and how often the link ticked it.
class TapPctFlag : public TapPctBox
{
public:
    bool isTicked() const override { return ticked; }
    void tick() override
    {
        ticked = true;
        ++ticks;
    }

    bool ticked = false;
    int ticks = 0;
};
