/*
 * Each override appends what it was handed to a public list and at once returns an answer that the
 * test has put in a field beforehand, so the calling code runs on without a nested event loop.
 * Answers left untouched decline: a cancel, a No or an empty file name. The lists are never
 * cleared here, so repeated prompts of one kind pile up in the order they were asked.
 */
#pragma once

#include "capturereplay.h"
#include "prompts.h"

#include <QList>
#include <QString>

// Answers every prompt of the window without a dialog and records what was asked.
class RecordingPrompts : public Prompts
{
public:
    void message(QWidget *, const QString &text) override { messages.append(text); }
    void about(QWidget *, const QString &title, const QString &text) override
    {
        aboutTitles.append(title);
        aboutTexts.append(text);
    }

    std::optional<QStringList> serialDevices(QWidget *, const QStringList &current) override
    {
        devicesShown.append(current);
        return devicesAnswer;
    }

    bool confirm(QWidget *, const QString &text) override
    {
        confirmQuestions.append(text);
        // Queued answers are used up first. With confirmAnswers {true, false} and confirmAnswer
        // true, three questions get true, false, true. The emptiness check must come first, since
        // takeFirst() needs a non-empty list.
        return confirmAnswers.isEmpty() ? confirmAnswer : confirmAnswers.takeFirst();
    }

    Unsaved unsavedChanges(QWidget *, const QString &text) override
    {
        unsavedQuestions.append(text);
        return unsavedAnswer;
    }

    QString openFileName(QWidget *, const FileQuestion &question) override
    {
        openQuestions.append(question);
        return openAnswer;
    }
    QString saveFileName(QWidget *, const FileQuestion &question) override
    {
        saveQuestions.append(question);
        return saveAnswer;
    }

    std::optional<ReplayPace> replayPace(QWidget *, const QString &file) override
    {
        paceQuestions.append(file);
        return paceAnswer;
    }

    void showDocument(QWidget *, const QString &title, const QString &file) override
    {
        // Title and file are joined into one string, so one comparison checks both.
        documentsShown.append(title + u'|' + file);
    }

    QList<QString> messages;
    QList<QString> documentsShown; // "title|file"

    QList<QString> aboutTitles;
    QList<QString> aboutTexts;
    QList<QStringList> devicesShown;
    std::optional<QStringList> devicesAnswer; // nothing: the operator cancels
    QList<QString> confirmQuestions;
    bool confirmAnswer = false; // the default answer, No
    QList<bool> confirmAnswers; // answered in turn, before confirmAnswer
    QList<QString> unsavedQuestions;
    Unsaved unsavedAnswer = Unsaved::Cancel;
    QList<FileQuestion> openQuestions;
    QList<FileQuestion> saveQuestions;
    QString openAnswer; // empty: the operator cancels
    QString saveAnswer;
    QList<QString> paceQuestions;
    std::optional<ReplayPace> paceAnswer; // nothing: the operator cancels
};
