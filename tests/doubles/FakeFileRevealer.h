/*
 * Records every path it is asked to reveal instead of revealing it.
 */
#pragma once

#include "platform/FileRevealer.h"

#include <QStringList>

class FakeFileRevealer final : public FileRevealer {
public:
    QStringList revealed;

    void revealFile(const QString &absolutePath) override { revealed.append(absolutePath); }
};
