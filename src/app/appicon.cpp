#include "appicon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

#include <optional>

namespace {

// The rendered icon, made the first time it is drawn or asked about. Rendering costs about a megabyte at
// start (the SVG code, eight pixmaps), and a window offscreen, or on a desktop that takes the icon from
// the desktop entry, never asks. Each request goes to the rendered icon at a pixel ratio of 1: the
// QIcon in front has already turned the caller's size into pixels.
class DeferredIconEngine : public QIconEngine
{
public:
    DeferredIconEngine() = default;

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        rendered().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return rendered().pixmap(size, 1.0, mode, state);
    }
    QPixmap scaledPixmap(const QSize &size, QIcon::Mode mode, QIcon::State state, qreal) override
    {
        return pixmap(size, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixmap(size, mode, state).size();
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return rendered().availableSizes(mode, state);
    }
    bool isNull() override { return m_icon ? m_icon->isNull() : false; }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }

private:
    DeferredIconEngine(const DeferredIconEngine &other) : QIconEngine(other), m_icon(other.m_icon) {}

    const QIcon &rendered()
    {
        if (!m_icon)
            m_icon = renderedApplicationIcon();
        return *m_icon;
    }

    std::optional<QIcon> m_icon;
};

} // namespace

QIcon applicationIcon()
{
    return QIcon(new DeferredIconEngine);
}

QIcon renderedApplicationIcon()
{
    // Drawn here rather than through Qt's SVG icon plugin, which a desktop may lack: each size is
    // rendered from the drawing itself, so small sizes stay sharp.
    QSvgRenderer renderer(QStringLiteral(":/icons/ponteva.svg"));
    QIcon icon;
    if (!renderer.isValid())
        return icon;
    for (const int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        renderer.render(&painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}
