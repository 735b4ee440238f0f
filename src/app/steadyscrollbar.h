#pragma once

#include <QRect>
#include <QScrollBar>

// A scroll bar that repaints only when what it draws has changed: the slider's place and size, and whether
// it stands at either end (the arrows grey out there). A log that grows by a line a telegram changes the
// range every time, but moves the slider by less than a pixel, and a scroll bar costs more to draw than the
// line.
class SteadyScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    explicit SteadyScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    struct Look
    {
        QRect slider;
        bool atMinimum = false;
        bool atMaximum = false;
        bool operator==(const Look &) const = default;
    };
    Look look() const;

    Look m_painted;
    bool m_hasPainted = false;
    bool m_checkQueued = false;
};
