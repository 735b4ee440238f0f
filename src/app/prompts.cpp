/*
 * Puts each question to the operator in a Qt dialog and turns the outcome into a plain value. A
 * dismissed dialog comes back as something the caller can tell from an answer: an empty string,
 * nullopt, false or Cancel. Opening and saving a file share one helper that differs only by accept
 * mode. The calls block until the operator answers, except showDocument, which returns at once and
 * leaves its window to delete itself.
 */
#include "prompts.h"

#include "capturereplay.h"
#include "serialdevicesdialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The dialog of either form. Saving accepts a new name.
QString askFileName(QWidget *parent, const Prompts::FileQuestion &question, QFileDialog::AcceptMode mode)
{
    QFileDialog dialog(parent, question.title, question.folder, question.filter);
    dialog.setAcceptMode(mode);
    if (!question.fileName.isEmpty())
        dialog.selectFile(question.fileName);
    // AnyFile lets a name be typed that does not exist yet, which saving needs; ExistingFile holds
    // the operator to a file that is there.
    dialog.setFileMode(mode == QFileDialog::AcceptSave ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Qt adds this to a name typed without an extension: with "pdf", "plan" comes back as
    // "plan.pdf".
    dialog.setDefaultSuffix(question.defaultSuffix);
    // The Qt option is a negative, hence the inversion: confirmOverwrite set to true clears it and
    // the question is asked.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !question.confirmOverwrite);
    // The emptiness test guards constFirst below, which must not be called on an empty list.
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
    // No is also what Esc or closing the box gives, so only a deliberate Yes returns true.
    return QMessageBox::warning(parent, QApplication::applicationName(), text,
                                QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

Prompts::Unsaved DialogPrompts::unsavedChanges(QWidget *parent, const QString &text)
{
    switch (QMessageBox::warning(parent, QApplication::applicationName(), text,
                                 QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
                                 QMessageBox::Save)) {
    case QMessageBox::Save:
        return Unsaved::Save;
    case QMessageBox::Discard:
        return Unsaved::Discard;
    // Esc and closing the box end here too, so the work is dropped only on an explicit Discard.
    default:
        return Unsaved::Cancel;
    }
}

QString DialogPrompts::openFileName(QWidget *parent, const FileQuestion &question)
{
    return askFileName(parent, question, QFileDialog::AcceptOpen);
}

QString DialogPrompts::saveFileName(QWidget *parent, const FileQuestion &question)
{
    return askFileName(parent, question, QFileDialog::AcceptSave);
}

std::optional<ReplayPace> DialogPrompts::replayPace(QWidget *parent, const QString &file)
{
    QMessageBox box(QMessageBox::Question, QStringLiteral("Replay bus"),
                    QStringLiteral("Replay the frames of %1 at once, or with the gaps between them as they "
                                   "were recorded?")
                        .arg(QFileInfo(file).fileName()),
                    QMessageBox::Cancel, parent);
    box.setDetailedText(QDir::toNativeSeparators(file));
    // Both buttons have the same role, so the role cannot tell the answers apart; the pointers are
    // kept to compare with clickedButton after exec.
    QPushButton *atOnce = box.addButton(QStringLiteral("At once"), QMessageBox::AcceptRole);
    QPushButton *recorded = box.addButton(QStringLiteral("At the recorded pace"), QMessageBox::AcceptRole);
    box.setDefaultButton(atOnce);
    box.exec();
    if (box.clickedButton() == atOnce)
        return ReplayPace::AtOnce;
    if (box.clickedButton() == recorded)
        return ReplayPace::Recorded;
    // Cancel, Esc or closing the box: neither pace was chosen.
    return std::nullopt;
}

void DialogPrompts::showDocument(QWidget *parent, const QString &title, const QString &file)
{
    // On the heap because show does not wait: the window outlives this call. Closing it deletes
    // it, and a parent destroyed earlier takes it along.
    auto *window = new QDialog(parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(title);
    auto *browser = new QTextBrowser(window);
    browser->setOpenExternalLinks(true);
    // The type is given outright, so the text is read as Markdown whatever the file's extension.
    browser->setSource(QUrl::fromLocalFile(file), QTextDocument::MarkdownResource);
    auto *layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser);
    window->resize(760, 600);
    window->show();
}
