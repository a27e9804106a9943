#pragma once

#include <QFontMetricsF>
#include <QImage>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QRectF>
#include <QRegularExpression>
#include <QSize>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <memory>

// A paint device that keeps every text drawn on it with the rectangle it covers on the device
// (world transform applied), and draws nothing else: the labels of a picture as they are laid
// out, at the resolution of an image.
class TextRecorder : public QPaintDevice
{
public:
    struct Text
    {
        QString text;
        QRectF rect;
    };

    explicit TextRecorder(QSize size) : m_size(size), m_engine(new Engine(this)) {}
    ~TextRecorder() override = default;

    QPaintEngine *paintEngine() const override { return m_engine.get(); }
    QList<Text> texts;

    // The texts that match, left to right.
    QList<Text> matching(const QRegularExpression &pattern) const
    {
        QList<Text> out;
        for (const Text &t : texts)
            if (pattern.match(t.text).hasMatch())
                out.append(t);
        std::sort(out.begin(), out.end(), [](const Text &a, const Text &b) { return a.rect.left() < b.rect.left(); });
        return out;
    }

    // The time labels of a chart picture ("6 Mar 10:05", "08 Dec 2023"), left to right.
    QList<Text> timeLabels() const
    {
        static const QRegularExpression time(QStringLiteral("^\\d{1,2} [A-Z][a-z]{2}( \\d\\d:\\d\\d| \\d{4})?$"));
        return matching(time);
    }

    // The first pair of texts, in the order given, whose rectangles meet horizontally; -1 when
    // each ends left of the next.
    static int firstHorizontalOverlap(const QList<Text> &leftToRight)
    {
        for (int i = 1; i < leftToRight.size(); ++i)
            if (leftToRight.at(i - 1).rect.right() >= leftToRight.at(i).rect.left())
                return i - 1;
        return -1;
    }

    static QString describe(const QList<Text> &list)
    {
        QStringList parts;
        for (const Text &t : list)
            parts << QStringLiteral("%1 [%2..%3 x %4..%5]")
                         .arg(t.text)
                         .arg(t.rect.left())
                         .arg(t.rect.right())
                         .arg(t.rect.top())
                         .arg(t.rect.bottom());
        return parts.join(QStringLiteral(", "));
    }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        // The resolution of an image, so a picture is laid out as on a QImage of this size.
        static const QImage probe(1, 1, QImage::Format_ARGB32);
        switch (metric) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return qRound(m_size.width() * 25.4 / probe.logicalDpiX());
        case PdmHeightMM:
            return qRound(m_size.height() * 25.4 / probe.logicalDpiY());
        case PdmNumColors:
            return 0x7fffffff;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmPhysicalDpiX:
            return probe.logicalDpiX();
        case PdmDpiY:
        case PdmPhysicalDpiY:
            return probe.logicalDpiY();
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine
    {
    public:
        explicit Engine(TextRecorder *device) : QPaintEngine(QPaintEngine::AllFeatures), m_device(device) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF &p, const QTextItem &item) override
        {
            const QFontMetricsF metrics(item.font(), m_device);
            const QRectF local(p.x(), p.y() - metrics.ascent(), metrics.horizontalAdvance(item.text()),
                               metrics.ascent() + metrics.descent());
            m_device->texts.append({item.text(), painter()->combinedTransform().mapRect(local)});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        TextRecorder *m_device;
    };

    QSize m_size;
    std::unique_ptr<Engine> m_engine;
};
