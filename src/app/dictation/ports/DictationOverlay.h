#pragma once

// The overlays the dictation flow asks for.
enum class DictationOverlay { recording, transcribing, intelligizing };
