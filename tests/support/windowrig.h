#pragma once

#include "mainwindow.h"
#include "recordingprompts.h"
#include "settings.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <functional>
#include <memory>

// The window as the operator starts it, on a settings file of its own and with every question answered by
// the prompt double. `before` writes what an earlier run left in the settings; the window starts after it.
// Link with ponteva_app.
struct WindowRig
{
    using Before = std::function<void(Settings &)>;

    explicit WindowRig(const Before &before = {}, const Core::Options &options = {})
        : settings(std::make_unique<Settings>(settingsFile()))
    {
        if (before)
            before(*settings);
        window = std::make_unique<MainWindow>(*settings, prompts, options);
    }

    QString settingsFile() const { return dir.filePath(QStringLiteral("settings.ini")); }
    // The settings as the next start will read them.
    std::unique_ptr<Settings> stored() const { return std::make_unique<Settings>(settingsFile()); }

    Core &core() const { return window->core(); }
    QAction *action(const char *name) const { return window->findChild<QAction *>(QLatin1String(name)); }
    template<typename T> T *control(const char *name) const
    {
        return window->findChild<T *>(QLatin1String(name));
    }
    QPushButton *button(const char *name) const { return control<QPushButton>(name); }
    QString label(const char *name) const { return control<QLabel>(name)->text(); }
    // A file of the test's own, in the rig's folder.
    QString writeFile(const QString &name, const QByteArray &bytes) const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        return path;
    }

    QTemporaryDir dir;
    RecordingPrompts prompts;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<MainWindow> window;
};
