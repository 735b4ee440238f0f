#include "gatewayaddress.h"

#include <QHostAddress>
#include <QRegularExpression>

namespace GatewayAddress {

namespace {

bool isHostName(const QString &text)
{
    // Labels of letters, digits and inner hyphens; a last label of digits alone is a mistyped address.
    static const QRegularExpression name(
        QStringLiteral("^(?=.{1,253}$)([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.)*[A-Za-z0-9]([A-Za-z0-"
                       "9-]{0,61}[A-Za-z0-9])?\\.?$"));
    static const QRegularExpression numericEnd(QStringLiteral("(^|\\.)[0-9]+\\.?$"));
    return name.match(text).hasMatch() && !numericEnd.match(text).hasMatch();
}

} // namespace

bool isValid(const QString &text)
{
    // Digits and dots are an IPv4 address, written in full: the short forms ("192.168.1") are slips.
    static const QRegularExpression digitsAndDots(QStringLiteral("^[0-9.]*$"));
    static const QRegularExpression dottedQuad(QStringLiteral("^([0-9]{1,3}\\.){3}[0-9]{1,3}$"));
    QHostAddress address;
    if (digitsAndDots.match(text).hasMatch())
        return dottedQuad.match(text).hasMatch() && address.setAddress(text);
    return address.setAddress(text) || isHostName(text);
}

QString problem(const QString &text)
{
    return QStringLiteral("\"%1\" is not an IPv4 address or a host name").arg(text);
}

} // namespace GatewayAddress
