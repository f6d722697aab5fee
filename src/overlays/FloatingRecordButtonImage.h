#pragma once

#include <QImage>

// The floating button's image "FloatingRecordButton": a round record button in the brand colours
// (a gradient disc, a white ring, a solid centre), drawn at any side.
namespace FloatingRecordButtonImage {

QImage image(int side);

} // namespace FloatingRecordButtonImage
