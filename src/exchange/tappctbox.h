#pragma once

// The "tapparelle %" box as the configuration link sees it: an upload reads it when its header goes out,
// and a download of a shutter positioned in percent ticks it. The window lends its check box; tests a flag.
class TapPctBox
{
public:
    virtual ~TapPctBox() = default;

    virtual bool isTicked() const = 0;
    virtual void tick() = 0;
};
