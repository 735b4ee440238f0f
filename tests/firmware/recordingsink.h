#pragma once

#include "firmwaresink.h"

#include <QByteArray>
#include <QList>

#include <functional>

// Records what a transfer writes, in order; `written` also sees each write as it happens.
class RecordingSink : public FirmwareSink
{
public:
    enum class Kind { Buf, Com, Udp, Close, StartTicks, StopTicks };
    struct Entry
    {
        Kind kind;
        QByteArray bytes;
    };

    void WriteBuf(const QByteArray &bytes) override { add(Kind::Buf, bytes); }
    void WriteBufCOM(const QByteArray &bytes) override { add(Kind::Com, bytes); }
    bool WriteBufUDP(const QByteArray &bytes) override
    {
        add(Kind::Udp, bytes);
        return udpSends;
    }
    void CloseChannel() override
    {
        add(Kind::Close, {});
        ticking = false;
    }
    void startTicks() override
    {
        add(Kind::StartTicks, {});
        ticking = true;
    }
    void stopTicks() override
    {
        add(Kind::StopTicks, {});
        ticking = false;
    }

    QList<QByteArray> of(Kind kind) const
    {
        QList<QByteArray> bytes;
        for (const Entry &e : entries) {
            if (e.kind == kind)
                bytes.append(e.bytes);
        }
        return bytes;
    }
    int count(Kind kind) const { return int(of(kind).size()); }
    // Everything written to the gateway, joined.
    QByteArray allBytes() const
    {
        // Close and tick entries hold no bytes, so they add nothing here.
        QByteArray bytes;
        for (const Entry &e : entries)
            bytes += e.bytes;
        return bytes;
    }

    QList<Entry> entries;
    bool ticking = false;
    // What WriteBufUDP returns; the datagram is recorded even when this is false.
    bool udpSends = true;
    std::function<void(Kind, const QByteArray &)> written;

private:
    // The entry is stored before `written` runs, so a callback already finds it in `entries`.
    void add(Kind kind, const QByteArray &bytes)
    {
        entries.append({kind, bytes});
        if (written)
            written(kind, bytes);
    }
};
