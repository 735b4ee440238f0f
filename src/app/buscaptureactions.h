#pragma once

#include <QString>

class Core;
class Prompts;
class Settings;
class QWidget;

// The File menu's "Record bus..." and "Replay bus...": the dialogs around the core's recording and replay.
// Recording writes every frame that a session handles to a capture file from then on, until chosen again.
// A replay feeds a capture through the log and the table with no gateway; it starts only when the
// activity allows (from the idle window). Both dialogs open in the folder of the last capture. A failure
// tells the operator why.
class BusCaptureActions
{
public:
    BusCaptureActions(Settings &settings, Prompts &prompts, Core &core);

    // Starts recording to a file the operator names, or stops a recording.
    void recordClicked(QWidget *parent);
    // Replays a capture the operator chooses, at the pace chosen, or cancels the replay that runs.
    void replayClicked(QWidget *parent);

private:
    Settings &m_settings;
    Prompts &m_prompts;
    Core &m_core;
};
