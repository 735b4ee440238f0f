#include "prompts.h"

#include "serialdevicesdialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// The dialog of either form. Saving accepts a new name.
QString askFileName(QWidget *parent, const Prompts::FileQuestion &question, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, question.title, question.folder, question.filter);
    dialog.setAcceptMode(mode);
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(question.defaultSuffix);
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !question.confirmOverwrite);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

} // namespace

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

bool DialogPrompts::confirm(QWidget *parent, const QString &text)
{
    return QMessageBox::warning(parent, QApplication::applicationName(), text,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

QString DialogPrompts::openFileName(QWidget *parent, const FileQuestion &question)
{
    return askFileName(parent, question, QFileDialog::AcceptOpen);
}

QString DialogPrompts::saveFileName(QWidget *parent, const FileQuestion &question)
{
    return askFileName(parent, question, QFileDialog::AcceptSave);
}
