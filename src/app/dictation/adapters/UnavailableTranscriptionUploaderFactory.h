#pragma once

#include "app/dictation/adapters/UnavailableTranscriptionUploader.h"
#include "app/dictation/ports/TranscriptionUploaderFactory.h"

class UnavailableTranscriptionUploaderFactory : public TranscriptionUploaderFactory {
public:
    std::unique_ptr<TranscriptionUploader> makeUploader() override
    {
        return std::make_unique<UnavailableTranscriptionUploader>();
    }
};
