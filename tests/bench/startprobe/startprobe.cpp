// Loaded into a Qt widget program by QT_QPA_GENERIC_PLUGINS=startprobe (its folder's parent in
// QT_PLUGIN_PATH), so that the program itself needs no code for it: once the first window has been painted
// and flushed, prints to stderr
//   startprobe: painted NS window WxH
// with NS the monotonic clock in nanoseconds, then STARTPROBE_SETTLE_MS later (default 1000)
//   startprobe: rss BYTES anon BYTES file BYTES shmem BYTES
// from /proc/self/status, and ends the program at once, before anything it does on quitting.

#include <QCoreApplication>
#include <QFile>
#include <QGenericPlugin>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

qint64 statusKilobytes(const QByteArray &status, const QByteArray &field)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

class StartProbe : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (m_painted || event->type() != QEvent::Paint)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget)
            return false;
        m_painted = true;
        // The whole window is painted and flushed in this one pass of the event loop; the next is after it.
        QTimer::singleShot(0, this, [this, window = widget->window()] {
            timespec now{};
            clock_gettime(CLOCK_MONOTONIC, &now);
            std::fprintf(stderr, "startprobe: painted %lld window %dx%d\n",
                         static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec, window->width(),
                         window->height());
            QTimer::singleShot(qEnvironmentVariableIntValue("STARTPROBE_SETTLE_MS") > 0
                                   ? qEnvironmentVariableIntValue("STARTPROBE_SETTLE_MS")
                                   : 1000,
                               this, &StartProbe::reportMemory);
        });
        return false;
    }

private:
    void reportMemory()
    {
        QFile file(QStringLiteral("/proc/self/status"));
        const QByteArray status = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        std::fprintf(stderr, "startprobe: rss %lld anon %lld file %lld shmem %lld\n",
                     statusKilobytes(status, "VmRSS") * 1024, statusKilobytes(status, "RssAnon") * 1024,
                     statusKilobytes(status, "RssFile") * 1024, statusKilobytes(status, "RssShmem") * 1024);
        std::fflush(stderr);
        std::_Exit(0);
    }

    bool m_painted = false;
};

} // namespace

class StartProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "startprobe.json")

public:
    QObject *create(const QString &, const QString &) override
    {
        auto *probe = new StartProbe;
        QCoreApplication::instance()->installEventFilter(probe);
        return probe;
    }
};

#include "startprobe.moc"
