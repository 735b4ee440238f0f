#pragma once

#include "frontend.h"

#include <cstdio>

// A frontend for benchmarks and tools: no caption, messages to stderr.
class QuietFrontend : public Frontend
{
public:
    void setCaption(const QString &) override {}
    void showMessage(const QString &text) override
    {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
    }
};
