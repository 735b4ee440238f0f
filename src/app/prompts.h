#pragma once

#include <QString>
#include <QStringList>

#include <optional>

class QWidget;
enum class ReplayPace : quint8;

// Every question and message box the window puts to the operator goes through here, so that tests can
// answer them without a modal dialog.
class Prompts
{
public:
    virtual ~Prompts() = default;

    // A box with the text and a single OK button.
    virtual void message(QWidget *parent, const QString &text) = 0;
    // An information box with OK and Cancel; which one is pressed does not matter.
    virtual void about(QWidget *parent, const QString &title, const QString &text) = 0;
    // The devices of COM1 to COM4; nothing when the operator cancels.
    virtual std::optional<QStringList> serialDevices(QWidget *parent, const QStringList &current) = 0;
    // A warning with Yes and No, No the default: true only when the operator answers Yes.
    virtual bool confirm(QWidget *parent, const QString &text) = 0;
    // Work that is about to be lost: save it first, drop it, or do not go on.
    enum class Unsaved { Save, Discard, Cancel };
    virtual Unsaved unsavedChanges(QWidget *parent, const QString &text) = 0;

    // A file to open or to save; an empty text when the operator cancels.
    struct FileQuestion
    {
        QString title;
        QString folder;
        QString defaultSuffix;
        QString filter;
        // The name proposed for a new file; empty for none.
        QString fileName;
        // Saving over a file that exists asks first, unless the caller's own rules say not to.
        bool confirmOverwrite = true;
    };
    virtual QString openFileName(QWidget *parent, const FileQuestion &question) = 0;
    virtual QString saveFileName(QWidget *parent, const FileQuestion &question) = 0;

    // The Markdown document at `file` in a window of its own, which stays open beside the main window.
    virtual void showDocument(QWidget *parent, const QString &title, const QString &file) = 0;

    // How to replay the bus capture `file`: at once or at the recorded pace; nothing when the operator
    // cancels.
    virtual std::optional<ReplayPace> replayPace(QWidget *parent, const QString &file) = 0;
};

// The real dialogs.
class DialogPrompts : public Prompts
{
public:
    void message(QWidget *parent, const QString &text) override;
    void about(QWidget *parent, const QString &title, const QString &text) override;
    std::optional<QStringList> serialDevices(QWidget *parent, const QStringList &current) override;
    bool confirm(QWidget *parent, const QString &text) override;
    Unsaved unsavedChanges(QWidget *parent, const QString &text) override;
    QString openFileName(QWidget *parent, const FileQuestion &question) override;
    QString saveFileName(QWidget *parent, const FileQuestion &question) override;
    std::optional<ReplayPace> replayPace(QWidget *parent, const QString &file) override;
    void showDocument(QWidget *parent, const QString &title, const QString &file) override;
};
