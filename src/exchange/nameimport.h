#pragma once

#include "datapointtype.h"
#include "projectnames.h"

#include <QHash>
#include <QList>
#include <QString>

class DeviceTable;

// Importing a project's list of names into the device table: first what it would do (the plan), shown to
// the operator, then, once confirmed, doing it. A name goes to the row whose Line and Adrs hold its
// address; a KNX row also takes the name of its second object (the address above its own) when the list
// has none for its own. A name is kept as a typed one is: Latin-1 characters (others become '?', control
// characters blanks), cut to the cell's limit. Data point types are kept for the addresses of the rows.
namespace NameImport {

struct Change
{
    int row = 0;
    QString name; // as the cell will hold it
    // What the row held when the plan was made: its key and its name.
    quint16 key = 0;
    QString before;
    bool cut = false;
    bool notLatin1 = false;
};

struct Plan
{
    QList<Change> intoEmpty; // name cells that are empty
    QList<Change> overNamed; // name cells that hold another name
    int sameName = 0;        // rows that hold the list's name already
    QStringList unmatched;   // the addresses, as the list writes them, that no row holds
    QHash<quint16, DatapointType> types;

    bool changesNothing() const { return intoEmpty.isEmpty() && overNamed.isEmpty() && types.isEmpty(); }
};

// What the cell keeps of a name.
Change cellText(int row, const QString &name);

Plan plan(const DeviceTable &table, const ProjectNames::List &list, ProjectNames::Format format);
// Writes the names into the empty cells and, with `replaceNames`, over the other names too, each only
// while its row holds the key and the name it held for the plan (the bus or a download may change the
// table while the operator reads the plan). Gives the number of cells written.
int apply(DeviceTable &table, const Plan &plan, bool replaceNames);

// The operator's texts: the lines left out, the question whether names that rows have are replaced, and
// the summary to confirm.
QString malformedText(const QString &file, const QList<ProjectNames::BadLine> &lines);
QString replaceQuestion(const Plan &plan, const DeviceTable &table);
QString summary(const QString &file, const Plan &plan, bool replaceNames);
// Why there is nothing to import.
QString nothingText(const QString &file, const Plan &plan);

} // namespace NameImport
