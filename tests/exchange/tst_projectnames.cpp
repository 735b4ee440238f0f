// Reading a project's list of names: a KNX project tool's group address export in the dialects those
// tools and spreadsheets write, an SCS list of addresses and names, and the lines that cannot be read.

#include "projectnames.h"

#include "csvtext.h"

#include <QTest>

using ProjectNames::Format;

namespace {

using Rows = QList<QStringList>;

// A list as a spreadsheet writes it: fields quoted when asked, or when they hold the separator, a quote or a
// line break, with quotes doubled.
QString written(const Rows &rows, QChar separator, bool quoteAll, const QString &lineEnd)
{
    QStringList lines;
    for (const QStringList &row : rows) {
        QStringList fields;
        // Takes a copy, since replace changes the field in place. Inner quotes are doubled before
        // the outer pair is added, so the outer ones stay single.
        for (QString field : row) {
            if (quoteAll || field.contains(separator) || field.contains(u'"') || field.contains(u'\n'))
                field = u'"' + field.replace(u"\""_qs, u"\"\""_qs) + u'"';
            fields.append(field);
        }
        lines.append(fields.join(separator));
    }
    return lines.join(lineEnd) + lineEnd;
}

// What ETS exports for a small site: the main and middle groups, then the addresses.
const Rows etsExport = {
    {"Group name", "Address", "Central", "Unfiltered", "Description", "DatapointType", "Security"},
    {"Lighting", "1/-/-", "", "", "", "", "Auto"},
    {"Ground floor", "1/3/-", "", "", "", "", "Auto"},
    {"Küche", "1/3/19", "", "", "", "DPST-1-1", "Auto"},
    {"Hall; \"main\", light", "1/3/21", "", "", "over the door", "DPST-1-1", "Auto"},
    {"Sensors", "1/5/-", "", "", "", "", "Auto"},
    {"Outside temperature", "1/5/1", "", "", "", "DPST-9-1", "Auto"},
    {"Brightness", "1/5/2", "", "", "", "DPT-5", "Auto"},
    {"Spare", "1/5/9", "", "", "", "", "Auto"},
};

// Gives line|address|name|type with the address as four hex digits. 1/3/19 has 1 times 8 plus 3 in
// its high byte and 19 in its low one, so 0b13. Without a type the text ends in a bar.
QString entryText(const ProjectNames::Entry &e)
{
    return QStringLiteral("%1|%2|%3|%4")
        .arg(e.line)
        .arg(e.address, 4, 16, QLatin1Char('0'))
        .arg(e.name, e.type ? e.type->text() : QString());
}

QStringList entryTexts(const ProjectNames::List &list)
{
    QStringList texts;
    for (const ProjectNames::Entry &e : list.entries)
        texts.append(entryText(e));
    return texts;
}

QStringList badTexts(const ProjectNames::List &list)
{
    QStringList texts;
    for (const ProjectNames::BadLine &b : list.malformed)
        texts.append(QStringLiteral("%1: %2").arg(b.line).arg(b.reason));
    return texts;
}

} // namespace

// Reading reports faults on two levels: error when the text as a whole is no list, and malformed
// for single lines that are left out while the others are kept. Line numbers count from 1, header
// included.
class TestProjectNames : public QObject
{
    Q_OBJECT

private slots:
    // The same export in every dialect reads as the same entries; the group ranges are no entries.
    void knxDialects_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("semicolons, every field quoted, UTF-8 (as ETS writes it)")
            << written(etsExport, u';', true, "\r\n").toUtf8();
        // Only the name with a comma and quotes in it gets quoted, so one file mixes quoted and
        // bare fields.
        QTest::newRow("commas, quoted where needed") << written(etsExport, u',', false, "\n").toUtf8();
        QTest::newRow("tabs") << written(etsExport, u'\t', false, "\r\n").toUtf8();
        // The mark stands before the opening quote of the first title. Taken as text, it would
        // keep that field from beginning with a quote.
        QTest::newRow("UTF-8 with its byte order mark")
            << "\xEF\xBB\xBF" + written(etsExport, u',', true, "\n").toUtf8();
        // Here ü is the single byte FC, which is not valid UTF-8, so the decoder has to tell the
        // encodings apart by the bytes.
        QTest::newRow("Latin-1") << written(etsExport, u';', false, "\r\n").toLatin1();
    }
    void knxDialects()
    {
        QFETCH(QByteArray, bytes);
        const ProjectNames::List list = ProjectNames::read(CsvText::decode(bytes), Format::KnxGroupAddresses);
        QCOMPARE(list.error, QString());
        QCOMPARE(badTexts(list), QStringList());
        QCOMPARE(entryTexts(list),
                 (QStringList{"4|0b13|Küche|1.001", "5|0b15|Hall; \"main\", light|1.001",
                              "7|0d01|Outside temperature|9.001", "8|0d02|Brightness|5", "9|0d09|Spare|"}));
    }

    void knxBadLines()
    {
        const QString text = QStringLiteral("Group name,Address,DatapointType\n"
                                            "Kitchen,1/3/19,DPST-1-1\n"
                                            "Hall\n"
                                            "Garden,1/3/300,DPST-1-1\n"
                                            "Garage,1/4/1,switch\n"
                                            "Kitchen again,1/3/19,DPST-1-1\n"
                                            "\"Cellar\" light,1/4/3,\n"
                                            ",1/4/5,DPST-9-1\n"
                                            "Living,,DPST-1-1\n"
                                            "Lighting,1/-/-,\n"
                                            "Porch,1/4/6\n"
                                            "\"Stairs,1/4/7\n"
                                            "Attic,1/4/9\n");
        const ProjectNames::List list = ProjectNames::read(text, Format::KnxGroupAddresses);
        QCOMPARE(list.error, QString());
        // A line without the type column still has its name and address.
        QCOMPARE(entryTexts(list), (QStringList{"2|0b13|Kitchen|1.001", "8|0c05||9.001", "11|0c06|Porch|"}));
        QCOMPARE(badTexts(list),
                 (QStringList{"3: 1 fields, where the header has 3",
                              "4: \"1/3/300\" is no main/middle/sub group address",
                              "5: \"switch\" is no data point type",
                              "6: the address is listed already, on line 2", "7: text after a closing quote",
                              "9: no address", "12: a quoted field is not closed"}));
    }

    void knxFilesThatAreNoList_data()
    {
        QTest::addColumn<QString>("text");
        // The first line has to name the columns, since their order is free. A line of data in its
        // place is no header.
        QTest::newRow("no header") << "Kitchen;1/3/19;DPST-1-1\n";
        QTest::newRow("no address column") << "Group name;Description\nKitchen;x\n";
        QTest::newRow("empty") << "";
    }
    void knxFilesThatAreNoList()
    {
        QFETCH(QString, text);
        const ProjectNames::List list = ProjectNames::read(text, Format::KnxGroupAddresses);
        QVERIFY(!list.error.isEmpty());
        QVERIFY(list.entries.isEmpty());
    }

    // Headers as other tools and hands write them.
    void knxHeaders_data()
    {
        QTest::addColumn<QString>("header");
        QTest::newRow("another order") << "Address\tName\tDPT";
        QTest::newRow("upper case, blanks") << " ADDRESS \t GROUP NAME \t DATA POINT TYPE ";
        QTest::newRow("Datapoint type") << "Name\tGroup address\tDatapoint type";
    }
    void knxHeaders()
    {
        QFETCH(QString, header);
        // The data line has to follow the column order of its header. Trimming comes first because
        // one header starts with a blank; the one that does not begin with an a has the name in
        // front.
        const bool addressFirst = header.trimmed().startsWith(u"a", Qt::CaseInsensitive);
        const QString line = addressFirst ? QStringLiteral("1/3/19\tKitchen\t1.001")
                                          : QStringLiteral("Kitchen\t1/3/19\t1.001");
        const ProjectNames::List list =
            ProjectNames::read(header + u'\n' + line + u'\n', Format::KnxGroupAddresses);
        QCOMPARE(entryTexts(list), QStringList{"2|0b13|Kitchen|1.001"});
    }

    void scsList()
    {
        const QString text = QStringLiteral("address;name\n"
                                            "12/31;Kitchen\n"
                                            "12/32;\"Hall; main\"\n"
                                            "13/51;Living window;left\n"
                                            "1231;Garden\n"
                                            "14/11;\n"
                                            "12/31;Kitchen again\n"
                                            "d/2; Cellar \n");
        const ProjectNames::List list = ProjectNames::read(text, Format::ScsAddresses);
        QCOMPARE(list.error, QString());
        // Both halves of an address are hex, and one digit is enough: d/2 is 0d02. Blanks around a
        // name are dropped.
        QCOMPARE(entryTexts(list), (QStringList{"2|1231|Kitchen|", "3|1232|Hall; main|", "8|0d02|Cellar|"}));
        QCOMPARE(badTexts(list), (QStringList{"4: 3 fields, where an address and a name are two",
                                              "5: \"1231\" is no address such as 12/31", "6: no name",
                                              "7: the address is listed already, on line 2"}));
        // Without a header the first line is a name like any other.
        QCOMPARE(entryTexts(ProjectNames::read(u"12/31,Kitchen\n"_qs, Format::ScsAddresses)),
                 QStringList{"1|1231|Kitchen|"});
        // A header with nothing below it is an error, not an empty list.
        QVERIFY(!ProjectNames::read(u"address,name\n"_qs, Format::ScsAddresses).error.isEmpty());
    }

    void formatFollowsTheBus_data()
    {
        QTest::addColumn<BusMode>("bus");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Format>("format");
        const QString knx = QStringLiteral("Group name,Address\nKitchen,1/3/19\n");
        const QString scs = QStringLiteral("12/31,Kitchen\n");
        // A known bus decides by itself: this case and the next pass the other bus's list, and the
        // text has no say.
        QTest::newRow("KNX bus") << BusMode::Knx << scs << Format::KnxGroupAddresses;
        QTest::newRow("SCS bus") << BusMode::Scs << knx << Format::ScsAddresses;
        // With the bus unknown the text decides: the header with an address column marks the KNX
        // list.
        QTest::newRow("bus not known, a KNX list") << BusMode::Unknown << knx << Format::KnxGroupAddresses;
        QTest::newRow("bus not known, an SCS list") << BusMode::Unknown << scs << Format::ScsAddresses;
    }
    void formatFollowsTheBus()
    {
        QFETCH(BusMode, bus);
        QFETCH(QString, text);
        QFETCH(Format, format);
        QCOMPARE(ProjectNames::formatFor(bus, text), format);
    }
};

QTEST_GUILESS_MAIN(TestProjectNames)
#include "tst_projectnames.moc"
