/*
 * Each prompt appends its question to a list and returns at once with the answer stored for it, so
 * a test sets the answer before it triggers an action and reads the lists afterwards. An answer
 * stays in force for later prompts until the test changes it.
 */
#pragma once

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
        // Both lists grow together, so one index finds the title and text of the same call.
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
        return confirmAnswer;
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

    QList<QString> messages;
    QList<QString> aboutTitles;
    QList<QString> aboutTexts;
    QList<QStringList> devicesShown;
    // An empty list is a different answer: the operator accepts with no device.
    std::optional<QStringList> devicesAnswer; // nothing: the operator cancels
    QList<QString> confirmQuestions;
    bool confirmAnswer = false; // the default answer, No
    QList<FileQuestion> openQuestions;
    QList<FileQuestion> saveQuestions;
    QString openAnswer; // empty: the operator cancels
    QString saveAnswer;
};
