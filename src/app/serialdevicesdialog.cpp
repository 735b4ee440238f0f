/*
 * Builds a form with one editable combo box per COM port and reads the four texts back in the same
 * order. The dialog only collects them: devices() gives whatever the boxes hold, so the caller has
 * to look at the result of exec first.
 */
#include "serialdevicesdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSerialPortInfo>

SerialDevicesDialog::SerialDevicesDialog(const QStringList &devices, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SerialDevicesDialog"));
    setWindowTitle(QStringLiteral("Serial devices"));
    QStringList present;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        present.append(info.systemLocation());
    present.sort();

    auto *form = new QFormLayout(this);
    for (int port = 1; port <= 4; ++port) {
        auto *box = new QComboBox(this);
        box->setObjectName(QStringLiteral("COM%1").arg(port));
        box->setEditable(true);
        // Text typed by hand stays in the edit field and is not added to the list of ports.
        box->setInsertPolicy(QComboBox::NoInsert);
        box->addItems(present);
        // value() gives an empty text when the list is shorter than four, so a missing entry shows
        // as an empty box.
        box->setCurrentText(devices.value(port - 1));
        box->setMinimumContentsLength(24);
        form->addRow(QStringLiteral("COM%1").arg(port), box);
        m_boxes.append(box);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

QStringList SerialDevicesDialog::devices() const
{
    QStringList result;
    for (const QComboBox *box : m_boxes)
        result.append(box->currentText().trimmed());
    return result;
}
