#pragma once

#include <QString>

// Turns the HTML of a feed item into passive rich text: formatting tags are kept without
// their attributes, links keep an http(s) address only, scripts, styles, frames, objects,
// forms' controls, images and comments go, and stray "<" are escaped. The result is then
// rewritten as all outside rich text is (RichTextRewrite): well-formed and within its caps.
class HtmlSanitizer
{
public:
    static QString sanitize(const QString &html);
};
