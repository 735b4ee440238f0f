#pragma once

#include "prompts.h"
#include "settings.h"

// Every file dialog of the window goes through these two. Asks the operator for a file to save, opening in
// the folder of the last file chosen for the same purpose: that folder is kept in the settings as `folder`
// (the user's documents until one is chosen, or the home folder when that is missing too), and replaces the
// question's own. An empty text when the operator cancels.
QString askSaveFile(QWidget *parent, Settings &settings, Prompts &prompts, Folder folder,
                    Prompts::FileQuestion question);
// The same for a file to open.
QString askOpenFile(QWidget *parent, Settings &settings, Prompts &prompts, Folder folder,
                    Prompts::FileQuestion question);
