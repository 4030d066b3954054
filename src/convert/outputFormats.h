// SPDX-License-Identifier: GPL-3.0-or-later
// The converter's output formats, one row each: the name --format takes and
// the extensions that choose it for an output file, the first being the one
// a file made in a folder gets. What each format writes is writeGrid's
// switch (app/conversionPipeline.cpp).
#pragma once

#include "app/conversionPipeline.h"

#include <utility>
#include <vector>

struct outputFormatRow {
    outputFormat format;
    const char* name;
    const char* extensions[2]; // nullptr: no more
};

constexpr outputFormatRow outputFormatRows[] = {
    {outputFormat::text, "text", {"txt", nullptr}},
    {outputFormat::ansi, "ansi", {"ans", nullptr}},
    {outputFormat::html, "html", {"html", "htm"}},
    {outputFormat::png, "png", {"png", nullptr}},
};

// --format's names, and the output file's extensions, each with its format.
inline std::vector<std::pair<const char*, outputFormat>> outputFormatNames()
{
    std::vector<std::pair<const char*, outputFormat>> names;
    for (const outputFormatRow& row : outputFormatRows)
        names.emplace_back(row.name, row.format);
    return names;
}

inline std::vector<std::pair<const char*, outputFormat>> outputFormatExtensions()
{
    std::vector<std::pair<const char*, outputFormat>> extensions;
    for (const outputFormatRow& row : outputFormatRows)
        for (const char* extension : row.extensions)
            if (extension)
                extensions.emplace_back(extension, row.format);
    return extensions;
}

// The extension of a file made for `format` in a folder.
constexpr const char* extensionOf(outputFormat format)
{
    for (const outputFormatRow& row : outputFormatRows)
        if (row.format == format)
            return row.extensions[0];
    return "txt";
}
