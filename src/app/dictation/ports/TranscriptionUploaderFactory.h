#pragma once

#include "app/dictation/ports/TranscriptionUploader.h"

#include <memory>

// A separate uploader for a re-transcription, so it does not share the dictation's upload.
class TranscriptionUploaderFactory {
public:
    virtual ~TranscriptionUploaderFactory() = default;
    virtual std::unique_ptr<TranscriptionUploader> makeUploader() = 0;
};
