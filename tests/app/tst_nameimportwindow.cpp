// File > "Import names..." in the window: a project's list fills the "Device name" cells only once the
// operator has confirmed the summary, names that rows have are replaced only when asked, lines that cannot
// be read are told in one message, the names go into the data file as typed ones, and a KNX row's tooltip
// shows what its group addresses last said, read as their types.

#include "datafile.h"
#include "knxframes.h"
#include "qtwarnings.h"
#include "rowhighlighter.h"
#include "windowrig.h"

#include <QTableView>
#include <QTest>

namespace {

// The window on screen with a KNX site's rows: two lights (the hall named already) and a sensor row.
struct Fixture : WindowRig
{
    Fixture()
    {
        window->show();
        core().state().busMode = BusMode::Knx;
        for (const quint16 key : {0x0B13, 0x0B15, 0x0D01})
            core().table().findGridRow(BusKey{quint8(key >> 8), quint8(key & 0xFF)});
        core().table().setText(2, DeviceTable::DeviceName, QStringLiteral("hall"));
        // Kept in a data file, so that only the import is unsaved work.
        prompts.saveAnswer = dir.filePath(QStringLiteral("site-data.txt"));
        action("SaveDataMenu")->trigger();
        prompts.saveAnswer.clear();
        prompts.saveQuestions.clear();
    }
    QString name(int row) const { return core().table().text(row, DeviceTable::DeviceName); }
    QStringList names() const { return {name(1), name(2), name(3)}; }
    RowHighlighter *highlighter() const
    {
        return qobject_cast<RowHighlighter *>(control<QTableView>("Griglia1")->itemDelegate());
    }
    void frame(const QByteArray &bytes)
    {
        HandledFrame frame;
        frame.payload = bytes;
        frame.busMode = BusMode::Knx;
        frame.announced = bytes.size();
        emit core().receiveLoop().frameHandled(frame);
    }
};

// An export as ETS writes it, in Latin-1, with a line it cannot read.
const QByteArray etsList = "\"Group name\";\"Address\";\"DatapointType\"\r\n"
                           "\"Lighting\";\"1/-/-\";\"\"\r\n"
                           "\"K\xFC"
                           "che\";\"1/3/19\";\"DPST-1-1\"\r\n"
                           "\"Hall light\";\"1/3/21\";\"DPST-1-1\"\r\n"
                           "\"Outside temperature\";\"1/5/1\";\"DPST-9-1\"\r\n"
                           "\"Brightness\";\"1/5/2\";\"DPST-5-1\"\r\n"
                           "\"Stairs\";\"1/3/999\";\"DPST-1-1\"\r\n"
                           "\"Cellar\";\"1/6/1\";\"DPST-1-1\"\r\n";

} // namespace

class TestNameImportWindow : public QObject
{
    Q_OBJECT

private slots:
    void init() { failOnQtWarnings(); }

    void importAfterTheSummary()
    {
        Fixture f;
        QAction *entry = f.action("ImportNamesMenu");
        QVERIFY(entry);
        QCOMPARE(entry->text(), u"&Import names..."_qs);
        const QByteArray logBefore = f.core().log().toBytes();

        entry->trigger(); // the operator cancels the dialog
        QCOMPARE(f.prompts.openQuestions.size(), 1);
        QCOMPARE(f.prompts.openQuestions[0].title, u"Import names"_qs);
        QVERIFY(f.prompts.confirmQuestions.isEmpty());

        const QString path = f.writeFile(QStringLiteral("site.csv"), etsList);
        f.prompts.openAnswer = path;
        f.prompts.confirmAnswers = {false, true}; // keep the hall's name; import
        entry->trigger();
        QCOMPARE(f.prompts.messages,
                 QList<QString>{u"1 line of %1 cannot be read and is left out:\n"
                                "line 7: \"1/3/999\" is no main/middle/sub group address"_qs.arg(path)});
        QCOMPARE(f.prompts.confirmQuestions.size(), 2);
        QVERIFY2(f.prompts.confirmQuestions[0].startsWith(u"1 row already has a name other than the list's "
                                                          "(\"hall\" would become \"Hall light\")"_qs),
                 qPrintable(f.prompts.confirmQuestions[0]));
        QCOMPARE(f.prompts.confirmQuestions[1],
                 u"Import from %1:\n"
                 "- 2 empty name cells filled in\n"
                 "- 1 name kept as it is\n"
                 "- data point types for 4 group addresses, shown with their values in the rows' tooltips\n"
                 "- 1 address matches no row of the table and is left out: 1/6/1\n"
                 "Import?"_qs.arg(path));
        QCOMPARE(f.names(), (QStringList{u"Küche"_qs, "hall", "Outside temperature"}));
        QCOMPARE(f.core().log().toBytes().mid(logBefore.size()),
                 "imported from " + path.toLatin1() + ": 2 device names, 4 data point types\r\n");
        QCOMPARE(f.stored()->folder(Folder::Names), f.dir.path());

        // Names as typed ones: in the data file, and work that Exit does not throw away unasked.
        QVERIFY(DataFile::format(f.core().table())
                    .contains("\"K\xFC"
                              "che\","));
        f.prompts.unsavedAnswer = Prompts::Unsaved::Cancel;
        QVERIFY(!f.window->mayExit());
        QCOMPARE(f.prompts.unsavedQuestions.size(), 1);

        // The sensor row's tooltip reads its two addresses as their types.
        QCOMPARE(
            f.highlighter()->toolTip(3),
            u"group address 1/5/1\n1/5/1 (9.001): no value read yet\n1/5/2 (5.001): no value read yet"_qs);
        f.frame(knxFrame("BC12010D01E300800C33"));
        f.frame(knxFrame("BC12010D02E2008080"));
        QCOMPARE(f.highlighter()->toolTip(3),
                 u"group address 1/5/1\n1/5/1 (9.001): 21.5 °C\n1/5/2 (5.001): 50 %"_qs);
        f.frame(knxFrame("BC11010B13E10081"));
        QCOMPARE(f.highlighter()->toolTip(1), u"group address 1/3/19\n1/3/19 (1.001): on"_qs);
    }

    void replacingNamesAfterTheQuestion()
    {
        Fixture f;
        f.prompts.openAnswer = f.writeFile(QStringLiteral("site.csv"), etsList);
        f.prompts.confirmAnswer = true;
        f.action("ImportNamesMenu")->trigger();
        QCOMPARE(f.prompts.confirmQuestions.size(), 2);
        QVERIFY(f.prompts.confirmQuestions[1].contains(u"\n- 1 name replaced\n"_qs));
        QCOMPARE(f.names(), (QStringList{u"Küche"_qs, "Hall light", "Outside temperature"}));
    }

    void noChangeUntilConfirmed()
    {
        Fixture f;
        const QStringList before = f.names();
        const QByteArray logBefore = f.core().log().toBytes();
        f.prompts.openAnswer = f.writeFile(QStringLiteral("site.csv"), etsList);
        f.prompts.confirmAnswers = {true, false}; // replace, then No to the summary
        f.action("ImportNamesMenu")->trigger();
        QCOMPARE(f.prompts.confirmQuestions.size(), 2);
        QCOMPARE(f.names(), before);
        QVERIFY(f.core().groupValues().types().isEmpty());
        QCOMPARE(f.core().log().toBytes(), logBefore);
        QVERIFY(f.window->mayExit()); // nothing unsaved
    }

    void whatCannotBeImportedIsTold_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message"); // %1: the file
        QTest::newRow("no list of names")
            << QByteArray("just some text\n")
            << "%1 is no list of names: its first line names no column of group "
               "names and of addresses (a header such as \"Group name\", "
               "\"Address\", \"DatapointType\").";
        QTest::newRow("no address matches")
            << QByteArray("Group name,Address\nAttic,2/0/1\n")
            << "Nothing to import from %1: no address it lists matches a row of the table.";
    }
    void whatCannotBeImportedIsTold()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        Fixture f;
        const QStringList before = f.names();
        const QString path = f.writeFile(QStringLiteral("list.csv"), bytes);
        f.prompts.openAnswer = path;
        f.prompts.confirmAnswer = true;
        f.action("ImportNamesMenu")->trigger();
        QCOMPARE(f.prompts.messages, QList<QString>{message.arg(path)});
        QVERIFY(f.prompts.confirmQuestions.isEmpty());
        QCOMPARE(f.names(), before);
    }

    void aFileThatCannotBeRead()
    {
        Fixture f;
        f.prompts.openAnswer = f.dir.filePath(QStringLiteral("gone.csv"));
        f.action("ImportNamesMenu")->trigger();
        QCOMPARE(f.prompts.messages.size(), 1);
        QVERIFY2(f.prompts.messages[0].startsWith(
                     u"The names cannot be read from %1: "_qs.arg(f.prompts.openAnswer)),
                 qPrintable(f.prompts.messages[0]));
    }

    // On an SCS bus the list is one of addresses and names, and no row has a second object.
    void anScsList()
    {
        Fixture f;
        f.core().state().busMode = BusMode::Scs;
        f.core().table().findGridRow(BusKey{0x12, 0x31});
        f.prompts.openAnswer =
            f.writeFile(QStringLiteral("scs.txt"), "12/31\tKitchen\n0B/14\tHall dimmer\n0B/13\tLight\n");
        f.prompts.confirmAnswer = true;
        f.action("ImportNamesMenu")->trigger();
        QCOMPARE(f.prompts.messages, QList<QString>{});
        QCOMPARE(f.name(4), u"Kitchen"_qs);
        QCOMPARE(f.names(), (QStringList{"Light", "hall", ""}));
        QVERIFY(
            f.prompts.confirmQuestions.last().contains(u"1 address matches no row of the table and is left "
                                                       "out: 0B/14"_qs));
        QVERIFY(f.core().groupValues().types().isEmpty());
    }
};

QTEST_MAIN(TestNameImportWindow)
#include "tst_nameimportwindow.moc"
