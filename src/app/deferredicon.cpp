#include "deferredicon.h"

#include <QGuiApplication>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>

#include <memory>
#include <optional>

namespace {

// Each request goes to the made icon at a pixel ratio of 1: the QIcon in front has already turned the
// caller's size into pixels. Copies share what is made, so it is made once.
class DeferredIconEngine : public QIconEngine
{
public:
    explicit DeferredIconEngine(std::function<QIcon()> make)
        : m_made(std::make_shared<Made>(Made{std::move(make), std::nullopt}))
    {}

    // The rect is already fitted to the icon's actual size: the pixmap fills it, as Qt's own engine draws
    // it (painting the made icon into it would fit it a second time, a pixel narrower where not square).
    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const QPaintDevice *device = painter->device();
        const qreal ratio = device ? device->devicePixelRatio() : qApp->devicePixelRatio();
        painter->drawPixmap(rect, made().pixmap(rect.size(), ratio, mode, state));
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return made().pixmap(size, 1.0, mode, state);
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
        return made().availableSizes(mode, state);
    }
    bool isNull() override { return m_made->icon ? m_made->icon->isNull() : false; }
    QString key() const override { return QStringLiteral("DeferredIconEngine"); }
    QIconEngine *clone() const override { return new DeferredIconEngine(*this); }

private:
    struct Made
    {
        std::function<QIcon()> make;
        std::optional<QIcon> icon;
    };

    DeferredIconEngine(const DeferredIconEngine &other) : QIconEngine(other), m_made(other.m_made) {}

    const QIcon &made()
    {
        if (!m_made->icon) {
            m_made->icon = m_made->make();
            m_made->make = nullptr;
        }
        return *m_made->icon;
    }

    std::shared_ptr<Made> m_made;
};

} // namespace

QIcon deferredIcon(std::function<QIcon()> make)
{
    return QIcon(new DeferredIconEngine(std::move(make)));
}
