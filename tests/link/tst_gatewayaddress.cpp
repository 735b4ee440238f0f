/*
 * Checks which texts GatewayAddress takes as the address of a gateway and how it words a refusal.
 * The data function pairs a text with the expected verdict, and the test body runs once per row,
 * so a new case needs just a new row. Qt Test finds the rows by the _data suffix of the function
 * name. The moc include at the end is needed because the Q_OBJECT class is defined in a .cpp file.
 */
#include "gatewayaddress.h"

#include <QTest>

class TestGatewayAddress : public QObject
{
    Q_OBJECT

private slots:
    void whatServesAsAnAddress_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("IPv4") << "192.168.1.20" << true;
        QTest::newRow("loopback") << "127.0.0.1" << true;
        QTest::newRow("IPv6") << "::1" << true;
        QTest::newRow("host name") << "pontebox" << true;
        QTest::newRow("domain name") << "gw-1.site.example" << true;
        QTest::newRow("trailing dot") << "pontebox.lan." << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("a part too large") << "192.168.1.300" << false;
        // Short forms a network library reads (192.168.0.1 for this one) are slips here.
        QTest::newRow("three parts") << "192.168.1" << false;
        QTest::newRow("one number") << "3232235777" << false;
        QTest::newRow("comma for dot") << "192,168,1,20" << false;
        QTest::newRow("blank inside a name") << "my gateway" << false;
        QTest::newRow("leading hyphen") << "-bad-" << false;
        QTest::newRow("underscore") << "my_gateway" << false;
        QTest::newRow("port typed with it") << "192.168.1.20:52056" << false;
        // 64 letters are one past the 63 that DNS allows a label.
        QTest::newRow("label over 63") << QString(64, u'a') << false;
    }
    void whatServesAsAnAddress()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(GatewayAddress::isValid(text), valid);
    }

    void problemNamesTheText()
    {
        QCOMPARE(GatewayAddress::problem(QStringLiteral("192.168.1.300")),
                 QStringLiteral("\"192.168.1.300\" is not an IPv4 address or a host name"));
    }
};

QTEST_GUILESS_MAIN(TestGatewayAddress)
#include "tst_gatewayaddress.moc"
