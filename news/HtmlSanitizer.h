#pragma once

#include <QString>

// Turns the HTML of a feed item into passive rich text: formatting tags are kept without
// their attributes, links keep an http(s) address only, scripts, styles, frames, objects,
// forms' controls, images and comments go, and stray "<" are escaped.
class HtmlSanitizer
{
public:
    static QString sanitize(const QString &html);
};
