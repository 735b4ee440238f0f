#pragma once

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;

// Lets the operator say which device each of COM1 to COM4 opens: one of the serial ports present, or a
// path typed by hand (pseudo-terminals and links are not listed by the system).
class SerialDevicesDialog : public QDialog
{
    Q_OBJECT

public:
    // `devices` holds the current device of COM1 to COM4, in that order.
    explicit SerialDevicesDialog(const QStringList &devices, QWidget *parent = nullptr);

    QStringList devices() const;

private:
    QList<QComboBox *> m_boxes;
};
