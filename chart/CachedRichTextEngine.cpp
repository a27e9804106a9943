#include "chart/CachedRichTextEngine.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <QPaintEngine>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>
#include <QTextFrame>
#include <QWidget>
#include <qwt_text.h>

#include <atomic>
#include <cmath>
#include <memory>

struct CachedRichTextEngine::Entry
{
    std::list<QString>::iterator order;
    QSizeF size;                              // a text's size, or a document's for drawing
    std::shared_ptr<QTextDocument> document;  // laid out for drawing
    // The part of a picture too large to keep whole that was in sight when drawn: its place
    // in the whole picture's pixels.
    QRect part;
    // The document drawn once, for a raster device: its colour, device pixel ratio and the
    // fraction of a pixel it was drawn at tell whether it can be drawn again as it is.
    QImage picture;
    QRgb colour = 0;
    qreal ratio = 0;
    QPointF fraction;
};

namespace {

std::atomic<CachedRichTextEngine *> g_installed{nullptr};

// The document as Qwt's engine makes it: the flags' alignment and wrapping, no frame margins;
// sized to its content unless the caller sets a width of its own.
std::unique_ptr<QTextDocument> makeDocument(const QString &text, int flags, const QFont &font, bool adjust = true)
{
    auto document = std::make_unique<QTextDocument>();
    document->setUndoRedoEnabled(false);
    document->setDefaultFont(font);
    document->setHtml(text);
    (void)document->documentLayout();
    QTextOption option = document->defaultTextOption();
    option.setWrapMode((flags & Qt::TextWordWrap) ? QTextOption::WordWrap : QTextOption::NoWrap);
    option.setAlignment(static_cast<Qt::Alignment>(flags));
    document->setDefaultTextOption(option);
    QTextFrame *root = document->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    format.setBorder(0);
    format.setMargin(0);
    format.setPadding(0);
    format.setBottomMargin(0);
    format.setLeftMargin(0);
    root->setFrameFormat(format);
    if (adjust)
        document->adjustSize();
    return document;
}

// A document's size without wrapping, as QTextDocument::adjustSize() ends it: at its ideal
// width. adjustSize() lays the text out up to four times on its way there; without wrapping
// the ideal width is the same at any width, so one layout at the first width it tries
// finds it. Percent widths and rules take the width they are given, so texts with those go
// the long way.
void adjustUnwrapped(QTextDocument *document, const QString &text)
{
    if (text.contains(QLatin1Char('%')) || text.contains(QLatin1String("<hr"), Qt::CaseInsensitive)) {
        document->adjustSize();
        return;
    }
    const QFontMetrics metrics(document->defaultFont());
    document->setTextWidth(metrics.horizontalAdvance(QLatin1Char('x')) * 80);
    if (document->documentLayout()->documentSize().width() != 0)
        document->setTextWidth(document->idealWidth());
    else
        document->adjustSize();
}

// The resolution Qwt lays rich text out for.
QSize screenResolution()
{
    static const QSize resolution = [] {
        QScreen *screen = QGuiApplication::primaryScreen();
        return screen ? QSize(qRound(screen->logicalDotsPerInchX()), qRound(screen->logicalDotsPerInchY()))
                      : QSize(96, 96);
    }();
    return resolution;
}

QString keyOf(char kind, int flags, const QFont &font, double width, const QSize &dpi, const QString &text)
{
    return QLatin1Char(kind) + QString::number(flags) + QLatin1Char('|') + font.toString() + QLatin1Char('|')
           + QString::number(int(font.styleStrategy())) + QLatin1Char('|') + QString::number(width, 'g', 17)
           + QLatin1Char('|') + QString::number(dpi.width()) + QLatin1Char('x') + QString::number(dpi.height())
           + QLatin1Char('|') + text;
}

} // namespace

CachedRichTextEngine::CachedRichTextEngine() = default;

CachedRichTextEngine::~CachedRichTextEngine()
{
    clear();
}

void CachedRichTextEngine::install()
{
    static const bool done = [] {
        auto *engine = new CachedRichTextEngine; // Qwt owns it from here
        QwtText::setTextEngine(QwtText::RichText, engine);
        g_installed.store(engine);
        return true;
    }();
    Q_UNUSED(done);
}

CachedRichTextEngine *CachedRichTextEngine::installed()
{
    return g_installed.load();
}

quint64 CachedRichTextEngine::layouts() const
{
    QMutexLocker lock(&m_mutex);
    return m_layouts;
}

void CachedRichTextEngine::clear()
{
    QMutexLocker lock(&m_mutex);
    qDeleteAll(m_entries);
    m_entries.clear();
    m_order.clear();
    m_documentCharacters = 0;
    m_pictureBytes = 0;
}

CachedRichTextEngine::Entry *CachedRichTextEngine::find(const QString &key) const
{
    Entry *entry = m_entries.value(key);
    if (entry)
        m_order.splice(m_order.begin(), m_order, entry->order);
    return entry;
}

CachedRichTextEngine::Entry *CachedRichTextEngine::insert(const QString &key) const
{
    auto *entry = new Entry;
    m_order.push_front(key);
    entry->order = m_order.begin();
    m_entries.insert(key, entry);
    ++m_layouts;
    return entry;
}

void CachedRichTextEngine::trim() const
{
    // The newest entry stays even when it alone is past the caps: it is being drawn.
    while (m_order.size() > 1
           && (int(m_order.size()) > maxEntries || m_documentCharacters > maxDocumentCharacters
               || m_pictureBytes > maxPictureBytes)) {
        Entry *entry = m_entries.take(m_order.back());
        if (entry->document)
            m_documentCharacters -= entry->document->characterCount();
        m_pictureBytes -= entry->picture.sizeInBytes();
        m_order.pop_back();
        delete entry;
    }
}

double CachedRichTextEngine::heightForWidth(const QFont &font, int flags, const QString &text, double width) const
{
    const QString key = keyOf('h', flags, font, width, QSize(), text);
    QMutexLocker lock(&m_mutex);
    if (Entry *entry = find(key))
        return entry->size.height();
    std::unique_ptr<QTextDocument> document = makeDocument(text, flags, font);
    document->setPageSize(QSizeF(width, QWIDGETSIZE_MAX));
    Entry *entry = insert(key);
    entry->size = QSizeF(width, document->documentLayout()->documentSize().height());
    const double height = entry->size.height();
    trim();
    return height;
}

QSizeF CachedRichTextEngine::textSize(const QFont &font, int flags, const QString &text) const
{
    const QString key = keyOf('s', flags, font, 0, QSize(), text);
    QMutexLocker lock(&m_mutex);
    if (Entry *entry = find(key))
        return entry->size;
    // Measured without wrapping, as Qwt's engine measures; where the flags do not wrap
    // either, the document is kept, laid out at the width it is then drawn at.
    std::shared_ptr<QTextDocument> document = makeDocument(text, flags, font, false);
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::NoWrap);
    document->setDefaultTextOption(option);
    adjustUnwrapped(document.get(), text);
    Entry *entry = insert(key);
    entry->size = document->size();
    if (!(flags & Qt::TextWordWrap)) {
        m_documentCharacters += document->characterCount();
        entry->document = std::move(document);
    }
    const QSizeF size = entry->size;
    trim();
    return size;
}

void CachedRichTextEngine::draw(QPainter *painter, const QRectF &rect, int flags, const QString &text) const
{
    painter->save();

    // As Qwt draws it: a font in points is laid out at the screen's resolution and scaled to
    // the device's.
    QRectF unscaled = rect;
    QSize dpi;
    if (painter->font().pixelSize() < 0) {
        const QSize screen = screenResolution();
        const QPaintDevice *device = painter->device();
        if (device && (device->logicalDpiX() != screen.width() || device->logicalDpiY() != screen.height())) {
            QTransform transform;
            transform.scale(screen.width() / double(device->logicalDpiX()),
                            screen.height() / double(device->logicalDpiY()));
            painter->setWorldTransform(transform, true);
            unscaled = transform.inverted().mapRect(rect);
            dpi = QSize(device->logicalDpiX(), device->logicalDpiY());
        }
    }

    const QString key = keyOf('d', flags, painter->font(), unscaled.width(), dpi, text);
    QMutexLocker lock(&m_mutex);
    Entry *entry = find(key);
    if (!entry) {
        // Drawn at the size it was measured at, the document measured is the one drawn.
        std::shared_ptr<QTextDocument> document;
        if (dpi.isEmpty() && !(flags & Qt::TextWordWrap)) {
            const Entry *measured = find(keyOf('s', flags, painter->font(), 0, QSize(), text));
            if (measured && measured->document && measured->size.width() == unscaled.width())
                document = measured->document;
        }
        if (!document) {
            document = makeDocument(text, flags, painter->font(), false);
            document->setPageSize(QSizeF(unscaled.width(), QWIDGETSIZE_MAX));
        }
        const QSizeF size = document->documentLayout()->documentSize();
        entry = insert(key);
        entry->size = size;
        m_documentCharacters += document->characterCount();
        entry->document = std::move(document);
        trim();
    }

    const double height = entry->size.height();
    double y = unscaled.y();
    if (flags & Qt::AlignBottom)
        y += unscaled.height() - height;
    else if (flags & Qt::AlignVCenter)
        y += (unscaled.height() - height) / 2;

    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, painter->pen().color());
    painter->translate(unscaled.x(), y);

    // On a raster device without scaling the text is drawn once into a picture of the
    // device's pixels, and a repaint copies it. Printers, pictures and scaled painters get
    // the document itself.
    const QTransform &transform = painter->deviceTransform();
    const QPaintEngine *paintEngine = painter->paintEngine();
    const bool raster = paintEngine
                        && (paintEngine->type() == QPaintEngine::Raster || paintEngine->type() == QPaintEngine::X11
                            || paintEngine->type() == QPaintEngine::OpenGL2)
                        && transform.type() <= QTransform::TxTranslate;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSizeF size(entry->document->documentLayout()->documentSize().width(), height);
    const QSize pixels((size * ratio).toSize() + QSize(2, 2));
    // Where the text's origin falls on the device, in whole pixels and the rest.
    const QPointF origin = transform.map(QPointF(0, 0));
    const QPointF whole(std::floor(origin.x()), std::floor(origin.y()));
    const QPointF fraction(std::round((origin.x() - whole.x()) * 64) / 64, std::round((origin.y() - whole.y()) * 64) / 64);
    // The part of the picture drawn: all of it, or of a picture too large to keep, the part
    // in sight on the device, so that a repaint of the same sight copies pixels too.
    QRect part(QPoint(0, 0), pixels);
    if (raster && qint64(pixels.width()) * pixels.height() > maxPicturePixels) {
        QRect sight = painter->viewport();
        if (painter->hasClipping())
            sight &= transform.mapRect(painter->clipBoundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
        part &= sight.translated(-whole.toPoint());
        if (part.isEmpty()) {
            painter->restore();
            return;
        }
    }
    if (raster && !part.isEmpty() && qint64(part.width()) * part.height() <= maxPartPixels) {
        const QRgb colour = painter->pen().color().rgba();
        if (entry->picture.isNull() || entry->colour != colour || entry->ratio != ratio || entry->fraction != fraction
            || entry->part != part) {
            m_pictureBytes -= entry->picture.sizeInBytes();
            entry->picture = QImage(part.size(), QImage::Format_ARGB32_Premultiplied);
            entry->picture.fill(Qt::transparent);
            {
                QPainter on(&entry->picture);
                on.setRenderHints(painter->renderHints());
                on.setFont(painter->font());
                on.translate(-part.topLeft());
                on.translate(fraction);
                on.scale(ratio, ratio);
                QAbstractTextDocumentLayout::PaintContext all = context;
                // Only the blocks of the part are laid down.
                all.clip = part.size() == pixels
                               ? QRectF()
                               : QRectF((part.x() - fraction.x()) / ratio - 1, (part.y() - fraction.y()) / ratio - 1,
                                        part.width() / ratio + 2, part.height() / ratio + 2);
                entry->document->documentLayout()->draw(&on, all);
            }
            entry->colour = colour;
            entry->ratio = ratio;
            entry->fraction = fraction;
            entry->part = part;
            m_pictureBytes += entry->picture.sizeInBytes();
            trim();
        }
        painter->setWorldTransform(QTransform());
        painter->drawImage(whole + QPointF(part.topLeft()), entry->picture);
        painter->restore();
        return;
    }

    // Only the blocks in sight are drawn.
    if (painter->hasClipping())
        context.clip = painter->clipBoundingRect();
    entry->document->documentLayout()->draw(painter, context);

    painter->restore();
}

bool CachedRichTextEngine::mightRender(const QString &text) const
{
    return Qt::mightBeRichText(text);
}

void CachedRichTextEngine::textMargins(const QFont &, const QString &, double &left, double &right, double &top,
                                       double &bottom) const
{
    left = right = top = bottom = 0;
}
