#pragma once

#include "ai/AIExecutor.h"
#include "app/dictation/ports/TextInserter.h"
#include "app/dictation/ports/TranscriptionUploaderFactory.h"

#include <memory>

// The dictation flow's links to the subsystems below the shell (continuous speech is built by the flow itself,
// on the flow's own recorders, history and paste step). makeAppServices() fills them; the flow
// takes them over when it is built. The flow needs the upload and the AI; text delivery defaults to the real one.
struct DictationPorts {
    // The dictation's own uploader and every re-transcription's come from here.
    std::unique_ptr<TranscriptionUploaderFactory> uploaderFactory;
    std::unique_ptr<TextInserter> textInserter;
    std::unique_ptr<AIExecutor> aiExecutor;
};
