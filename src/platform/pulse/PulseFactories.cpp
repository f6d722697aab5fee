// The default implementations of the audio interfaces: PulseAudio (or PipeWire's Pulse server).
#include "platform/AudioCapture.h"
#include "platform/AudioOutput.h"
#include "platform/AudioSources.h"
#include "platform/pulse/PulseAudioCapture.h"
#include "platform/pulse/PulseAudioOutput.h"
#include "platform/pulse/PulseAudioSources.h"

// Each factory uses PulseConnection::shared(), so sources, capture and output share one main loop
// and one context.
std::unique_ptr<AudioSources> AudioSources::createDefault()
{
    return std::make_unique<PulseAudioSources>(PulseConnection::shared());
}

// Capture and output are returned as shared_ptr, while sources are returned as unique_ptr.
std::shared_ptr<AudioCapture> AudioCapture::createDefault()
{
    return std::make_shared<PulseAudioCapture>(PulseConnection::shared());
}

std::shared_ptr<AudioOutput> AudioOutput::createDefault()
{
    return std::make_shared<PulseAudioOutput>(PulseConnection::shared());
}
