#pragma once

#include <QMutex>
#include <QSizeF>
#include <qwt_text_engine.h>

#include <QHash>
#include <QString>

#include <list>

class QTextDocument;

// Qwt's rich-text engine builds a QTextDocument from the HTML at every size query and two at
// every draw, so a label within the rich-text caps that takes a good part of a second to lay
// out would cost that at every repaint of every chart. This engine lays a text out once per
// text, flags, font, width and device resolution, keeps the last ones laid out and, for the
// screen, drawn, and a repaint copies the pixels. It draws what Qwt's engine draws.
class CachedRichTextEngine : public QwtTextEngine
{
public:
    CachedRichTextEngine();
    ~CachedRichTextEngine() override;

    // Puts one engine in Qwt's place for rich text; later calls do nothing.
    static void install();
    // The engine put in place, or nullptr before install().
    static CachedRichTextEngine *installed();

    // Layouts made so far (a size, a height or a document for drawing): a repaint adds none.
    quint64 layouts() const;
    // Forgets every layout kept.
    void clear();

    // Laid-out texts are kept up to these, the most recently used first: sizes and heights
    // by their count, documents kept for drawing also by their characters.
    static constexpr int maxEntries = 512;
    static constexpr qint64 maxDocumentCharacters = 512 * 1024;
    // A drawn text is kept as a picture of the device's pixels up to maxPicturePixels each,
    // and maxPictureBytes in all. Of a larger one, the part in sight on the device is kept,
    // up to maxPartPixels; only what is larger still is drawn from its document at every
    // paint. (A fresh picture of many megapixels costs more in new memory than its layout.)
    static constexpr qint64 maxPicturePixels = 1024 * 1024;
    static constexpr qint64 maxPartPixels = 2048 * 2048;
    static constexpr qint64 maxPictureBytes = 64 * 1024 * 1024;

    double heightForWidth(const QFont &font, int flags, const QString &text, double width) const override;
    QSizeF textSize(const QFont &font, int flags, const QString &text) const override;
    void draw(QPainter *painter, const QRectF &rect, int flags, const QString &text) const override;
    bool mightRender(const QString &text) const override;
    void textMargins(const QFont &font, const QString &text, double &left, double &right, double &top,
                     double &bottom) const override;

private:
    struct Entry;
    Entry *find(const QString &key) const;
    Entry *insert(const QString &key) const;
    void trim() const;

    mutable QMutex m_mutex;
    mutable std::list<QString> m_order; // most recently used first
    mutable QHash<QString, Entry *> m_entries;
    mutable qint64 m_documentCharacters = 0;
    mutable qint64 m_pictureBytes = 0;
    mutable quint64 m_layouts = 0;
};
