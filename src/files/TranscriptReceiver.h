#pragma once

// The transcript pane that a Files window run fills: File Transcript, Microphone Transcript,
// Computer Speakers Transcript.
enum class TranscriptReceiver { editor, microphone, system };
