#pragma once

#include "platform/SelectionOwner.h"

// Answers whatever the test set; counts the questions.
class FakeSelectionOwner final : public SelectionOwner {
public:
    Holder holder = Holder::activeApplication;
    int asked = 0;

    Holder primaryHolder() override
    {
        ++asked;
        return holder;
    }
};
