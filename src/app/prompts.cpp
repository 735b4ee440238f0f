#include "prompts.h"

#include "serialdevicesdialog.h"

#include <QApplication>
#include <QMessageBox>

void DialogPrompts::message(QWidget *parent, const QString &text)
{
    QMessageBox::warning(parent, QApplication::applicationName(), text, QMessageBox::Ok);
}

void DialogPrompts::about(QWidget *parent, const QString &title, const QString &text)
{
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    box.exec();
}

std::optional<QStringList> DialogPrompts::serialDevices(QWidget *parent, const QStringList &current)
{
    SerialDevicesDialog dialog(current, parent);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.devices();
}
