/*
 * Stores the drawings of a pane in numbered settings groups and makes them again through the
 * pane's DrawingFactory. The "rtti" key of a group picks the reader: 4 for markers and straight
 * lines, 14 for shapes, 15 for text labels, 5 and 1100 for drawing records. The times in x1 and x2
 * are divided by 1000 in the file and multiplied back on reading. The chart-wide functions handle
 * the price pane first and then the study panes, which must exist before their drawings are read.
 */
#include "chartwindow/ChartDrawingsFile.h"

#include "chart/IndicatorPlot.h"
#include "chart/PlotItemTypes.h"
#include "chart/PlotMarker.h"
#include "chart/PlotShapeItem.h"
#include "chart/PlotTextLabel.h"
#include "chart/QTAChartPlot.h"
#include "chart/drawings/AbstractDrawing.h"
#include "chart/drawings/DrawingFactory.h"
#include "chart/drawings/DrawingType.h"
#include "chart/AutoReplotGuard.h"
#include "chartwindow/ChartStudyReader.h"
#include "chartwindow/ChartStudyRecord.h"
#include "chartwindow/KeptChartStudy.h"
#include "chartwindow/QTAChartChart.h"

#include <QFont>
#include <QPainterPath>
#include <QSettings>
#include <QTransform>
#include <qwt_symbol.h>
#include <qwt_text.h>

#include <memory>

using drawingobjects::AbstractDrawing;
using drawingobjects::HLineType;
using drawingobjects::VLineType;

namespace ChartDrawingsFile {

namespace {

const QString kDrawings = QStringLiteral("drawings");

// Path elements are numbered with four digits.
QString elementGroup(int index)
{
    // Index 7 gives "0007", so names sort as text in the order of the path up to 9999.
    return QStringLiteral("%1").arg(index, 4, 10, QLatin1Char('0'));
}

// Only the text's colour is kept, wrapped in a pen because the factory takes a pen when the label
// is made again.
QPen labelPen(const QwtText &label)
{
    QPen pen;
    pen.setColor(label.color());
    return pen;
}

void writeMarker(QSettings &settings, const PlotMarker *marker)
{
    const QwtText label = marker->label();
    // The file's number for markers, not the item's own run-time type; readDrawings() looks for
    // this 4.
    settings.setValue(QStringLiteral("rtti"), 4);
    settings.setValue(QStringLiteral("p1"), marker->value());
    settings.setValue(QStringLiteral("x1"), marker->time() / 1000.0);
    settings.setValue(QStringLiteral("lineStyle"), int(marker->lineStyle()));
    settings.setValue(QStringLiteral("linePen"), marker->linePen());
    settings.setValue(QStringLiteral("labelText"), marker->labelText());
    settings.setValue(QStringLiteral("labelFont"), label.font());
    settings.setValue(QStringLiteral("labelPen"), labelPen(label));
    settings.setValue(QStringLiteral("labelBrush"), label.backgroundBrush());
    // The symbol keys are left out for a marker without a symbol. readMarker() takes the missing
    // symbolStyle as the sign of a text marker, so writing a default style here would change the
    // kind.
    if (const QwtSymbol *symbol = marker->symbol()) {
        settings.setValue(QStringLiteral("symbolStyle"), int(symbol->style()));
        settings.setValue(QStringLiteral("symbolBrush"), symbol->brush());
        settings.setValue(QStringLiteral("symbolPen"), symbol->pen());
        settings.setValue(QStringLiteral("symbolSize"), symbol->size());
    }
    // Written last, so a key of the marker's own map replaces one of the same name above. The
    // "chartSymbol" that the readers ask for isn't set above and can reach the file only this way.
    const QVariantMap own = marker->toVariantMap();
    for (auto it = own.constBegin(); it != own.constEnd(); ++it)
        settings.setValue(it.key(), it.value());
}

void writeShape(QSettings &settings, const PlotShapeItem *shape)
{
    settings.setValue(QStringLiteral("rtti"), 14);
    // The path is stored mirrored left to right: a point (3, 2) goes to the file as (-3, 2).
    // readShape() mirrors it once more, so the two transforms must change together.
    const QPainterPath path = QTransform::fromScale(-1, 1).map(shape->shape());
    settings.beginGroup(QStringLiteral("shape"));
    settings.setValue(QStringLiteral("fillRule"), int(path.fillRule()));
    // A curve takes three elements in a path, its first control point and two data elements. All
    // are stored one by one with their type, and readShape() joins them again.
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        settings.beginGroup(elementGroup(i));
        settings.setValue(QStringLiteral("type"), int(e.type));
        settings.setValue(QStringLiteral("point"), QPointF(e.x, e.y));
        settings.endGroup();
    }
    settings.endGroup();
    settings.setValue(QStringLiteral("pen"), shape->pen());
    settings.setValue(QStringLiteral("brush"), shape->brush());
    // x1 is the right end and x2 the left one. readShape() relies on this when it passes them to
    // the constructor, left first.
    settings.setValue(QStringLiteral("x1"), shape->rightTime() / 1000.0);
    settings.setValue(QStringLiteral("x2"), shape->leftTime() / 1000.0);
}

void writeTextLabel(QSettings &settings, const PlotTextLabel *label)
{
    const QwtText text = label->text();
    settings.setValue(QStringLiteral("rtti"), 15);
    settings.setValue(QStringLiteral("p1"), label->position());
    // The source text is stored, since that is what createTextLabel() gets back on reading; font,
    // colour and brush come from the QwtText.
    settings.setValue(QStringLiteral("text"), label->sourceText());
    settings.setValue(QStringLiteral("font"), text.font());
    settings.setValue(QStringLiteral("pen"), labelPen(text));
    settings.setValue(QStringLiteral("brush"), text.backgroundBrush());
}

// Each entry of the record becomes a key directly in the drawing's group, where
// readDrawingRecord() collects them into a map again.
void writeDrawing(QSettings &settings, const AbstractDrawing *drawing)
{
    const QVariantMap record = drawing->toVariantMap(AbstractDrawing::CurrentRecordVersion);
    for (auto it = record.constBegin(); it != record.constEnd(); ++it)
        settings.setValue(it.key(), it.value());
}

// Horizontal and vertical lines are kept in the marker form: a marker made for the moment.
bool writeLineAsMarker(QSettings &settings, QTAChartPlot *pane, const AbstractDrawing *drawing)
{
    DrawingFactory *factory = DrawingFactory::of(pane);
    if (!factory)
        return false;
    // The single anchor serves both kinds: its y is the level of a horizontal line, its x the time
    // of a vertical one.
    const QPointF p1 = drawing->points().toMap().value(QStringLiteral("p1")).toPointF();
    AutoReplotGuard quiet(pane, false);
    // The temporary marker is owned here, so it is deleted on each way out, a failed cast
    // included.
    std::unique_ptr<QwtPlotMarker> marker(
        drawing->drawingType() == HLineType ? factory->createHLineMarker(p1.y(), drawing->pen(), QString())
                                            : factory->createVLineMarker(0, drawing->pen(), QString(), p1.x()));
    auto *lineMarker = dynamic_cast<PlotMarker *>(marker.get());
    if (!lineMarker)
        return false;
    // The factory gets only position and pen, so the instrument has to be copied by hand before
    // writing.
    lineMarker->setChartSymbol(drawing->chartSymbol());
    writeMarker(settings, lineMarker);
    marker->detach();
    return true;
}

void readMarker(QSettings &settings, QTAChartPlot *pane, DrawingFactory *factory)
{
    const QPointF p1 = settings.value(QStringLiteral("p1")).toPointF();
    const double time = settings.value(QStringLiteral("x1")).toDouble() * 1000.0;
    bool ok = false;
    // A missing style gives -1 and thus a text marker. A value that is no number would convert to
    // 0, which is a real symbol style, so `ok` turns it into -1 as well.
    int style = settings.value(QStringLiteral("symbolStyle"), -1).toInt(&ok);
    if (!ok)
        style = -1;
    QwtPlotMarker *marker = nullptr;
    if (style == -1) {
        marker = factory->createTextMarker(p1, settings.value(QStringLiteral("labelText")).toString(),
                                           settings.value(QStringLiteral("labelFont")).value<QFont>(),
                                           settings.value(QStringLiteral("labelPen")).value<QPen>(),
                                           settings.value(QStringLiteral("labelBrush")).value<QBrush>(), time);
    } else {
        auto *symbol = new QwtSymbol(QwtSymbol::Style(style), settings.value(QStringLiteral("symbolBrush")).value<QBrush>(),
                                     settings.value(QStringLiteral("symbolPen")).value<QPen>(),
                                     settings.value(QStringLiteral("symbolSize")).toSize());
        marker = factory->createSymbolMarker(p1, symbol, time);
    }
    // Only a PlotMarker can carry the instrument and is added to the pane's drawings.
    if (auto *m = dynamic_cast<PlotMarker *>(marker)) {
        m->setChartSymbol(settings.value(QStringLiteral("chartSymbol")).toString());
        pane->addDrawing(m);
    }
}

// The counterpart of writeLineAsMarker(): the marker form becomes a drawing tool again, so the
// next save takes the same route.
void readLineMarker(QSettings &settings, QTAChartPlot *pane, DrawingFactory *factory, int lineStyle)
{
    QPointF p1 = settings.value(QStringLiteral("p1")).toPointF();
    const QPen pen = settings.value(QStringLiteral("linePen")).value<QPen>();
    QwtPlotItem *item = nullptr;
    if (lineStyle == QwtPlotMarker::HLine) {
        item = factory->createHLine(p1, pen);
    } else {
        // A vertical line has its time in x1, not in p1: 1700000000 in the file becomes
        // 1700000000000 here. The line is created at the origin and then moved there through
        // setPoints().
        p1.setX(settings.value(QStringLiteral("x1")).toDouble() * 1000.0);
        item = factory->createVLine(QPointF(), pen);
        if (auto *drawing = dynamic_cast<AbstractDrawing *>(item))
            drawing->setPoints(QVariantMap{{QStringLiteral("p1"), p1}});
    }
    if (auto *drawing = dynamic_cast<AbstractDrawing *>(item)) {
        drawing->setChartSymbol(settings.value(QStringLiteral("chartSymbol")).toString());
        pane->addDrawing(drawing);
    }
}

void readDrawingRecord(QSettings &settings, QTAChartPlot *pane, DrawingFactory *factory, int rtti)
{
    QVariantMap record;
    // Only keys directly in the group are collected, so a record's anchors have to be the value of
    // one key, not a nested group.
    const QStringList keys = settings.childKeys();
    for (const QString &key : keys)
        record.insert(key, settings.value(key));
    // The earlier layout kept the anchors as keys of their own.
    if (rtti == 5 && !record.contains(QStringLiteral("points")))
        record.insert(QStringLiteral("points"), QVariantMap{{QStringLiteral("p1"), record.value(QStringLiteral("p1"))},
                                                            {QStringLiteral("p2"), record.value(QStringLiteral("p2"))}});
    // With type 5, p1 and p2 are copied into "points" and also stay in the record. A record the
    // factory makes no item from is skipped, and the loop goes on with the next.
    if (QwtPlotItem *item = factory->createFromMap(record))
        pane->addDrawing(item);
}

void readShape(QSettings &settings, QTAChartPlot *pane)
{
    settings.beginGroup(QStringLiteral("shape"));
    QPainterPath path;
    path.setFillRule(Qt::FillRule(settings.value(QStringLiteral("fillRule"), 0).toInt()));
    const QStringList elements = ChartStudyRecord::orderedChildGroups(settings);
    // Opens the element's group itself, so it must be called while "shape" is the current group.
    // That is why the loop below ends its own group before it builds a curve.
    auto pointOf = [&](int i) {
        settings.beginGroup(elements.at(i));
        const QPointF p = settings.value(QStringLiteral("point")).toPointF();
        settings.endGroup();
        return p;
    };
    // For a move, a curve and its two data elements, v = 1 reads elements 2 and 3, skips to 3, and
    // the loop ends at 4. Were the last one missing, 1 + 2 >= 3 would stop the loop with the move
    // alone. A data element met on its own matches no branch and is ignored.
    for (int v = 0; v < elements.size(); ++v) {
        settings.beginGroup(elements.at(v));
        const int type = settings.value(QStringLiteral("type"), 0).toInt();
        const QPointF point = settings.value(QStringLiteral("point")).toPointF();
        settings.endGroup();
        if (type == QPainterPath::MoveToElement) {
            path.moveTo(point);
        } else if (type == QPainterPath::LineToElement) {
            path.lineTo(point);
        } else if (type == QPainterPath::CurveToElement) {
            // A curve needs its two following points; one cut short by the end of the file is
            // dropped rather than ended at (0, 0).
            if (v + 2 >= elements.size())
                break;
            path.cubicTo(point, pointOf(v + 1), pointOf(v + 2));
            v += 2;
        }
    }
    settings.endGroup();
    // Times, pen and brush lie beside the "shape" group, so they can be read only after it is
    // ended.
    const double right = settings.value(QStringLiteral("x1")).toDouble() * 1000.0;
    const double left = settings.value(QStringLiteral("x2")).toDouble() * 1000.0;
    path = QTransform::fromScale(-1, 1).map(path);
    // The shape is made here without the factory, so its axes are set and it is attached by hand
    // before it joins the pane's drawings.
    auto *shape = new PlotShapeItem(pane->timeScaleDraw(), path, left, right);
    shape->setAxes(QwtPlot::xBottom, QwtPlot::yRight);
    shape->setPen(settings.value(QStringLiteral("pen")).value<QPen>());
    shape->setBrush(settings.value(QStringLiteral("brush")).value<QBrush>());
    shape->attach(pane);
    pane->addDrawing(shape);
}

// The position is passed on as stored, without the factor of 1000 that marker times have.
void readTextLabel(QSettings &settings, QTAChartPlot *pane, DrawingFactory *factory)
{
    QwtPlotItem *label = factory->createTextLabel(settings.value(QStringLiteral("p1")).toPointF(),
                                                  settings.value(QStringLiteral("text")).toString(),
                                                  settings.value(QStringLiteral("font")).value<QFont>(),
                                                  settings.value(QStringLiteral("pen")).value<QPen>(),
                                                  settings.value(QStringLiteral("brush")).value<QBrush>(), true);
    if (label)
        pane->addDrawing(label);
}

} // namespace

// Expects settings without an earlier "drawings" group: nothing is cleared first, and groups with
// higher numbers would remain beside the new ones.
void writeDrawings(QSettings &settings, QTAChartPlot *pane)
{
    settings.beginGroup(kDrawings);
    // Counts the items written, not those visited. If the second of three items can't be stored,
    // the third takes its number and the groups stay without a gap.
    int n = 0;
    const QList<QwtPlotItem *> items = pane->drawings();
    for (QwtPlotItem *item : items) {
        settings.beginGroup(ChartStudyRecord::groupName(n));
        bool written = true;
        // Type number and class are both tested, and the cast after them can then be static. An
        // item that fits no branch is left out of the file.
        if (item->rtti() == PlotItemRtti::Marker && dynamic_cast<PlotMarker *>(item)) {
            writeMarker(settings, static_cast<PlotMarker *>(item));
        } else if (item->rtti() == PlotItemRtti::Shape && dynamic_cast<PlotShapeItem *>(item)) {
            writeShape(settings, static_cast<PlotShapeItem *>(item));
        } else if (auto *drawing = item->rtti() == PlotItemRtti::Drawing ? dynamic_cast<AbstractDrawing *>(item)
                                                                          : nullptr) {
            if (drawing->drawingType() == HLineType || drawing->drawingType() == VLineType)
                written = writeLineAsMarker(settings, pane, drawing);
            else
                writeDrawing(settings, drawing);
        } else if (item->rtti() == PlotItemRtti::TextLabel && dynamic_cast<PlotTextLabel *>(item)) {
            writeTextLabel(settings, static_cast<PlotTextLabel *>(item));
        } else {
            written = false;
        }
        // The group must be ended before the removal below, because remove() takes names relative
        // to the current group.
        settings.endGroup();
        if (written)
            ++n;
        else
            settings.remove(ChartStudyRecord::groupName(n));
    }
    settings.endGroup();
}

void writeAllDrawings(QSettings &settings, QTAChartChart *chart)
{
    writeDrawings(settings, chart->pricePane());
    settings.beginGroup(QStringLiteral("indicators"));
    // In the groups of the panes' studies, those the chart keeps without a pane included.
    const QVector<KeptChartStudy::Entry> entries =
        KeptChartStudy::fileOrder(chart->indicatorPanes(), chart->keptStudies(), KeptChartStudy::Panes);
    // The number counts kept studies too. With a kept study between two panes, the second pane
    // writes into the third group, and the kept one puts its own drawings into the second.
    for (int i = 0; i < entries.size(); ++i) {
        settings.beginGroup(ChartStudyRecord::groupName(i));
        if (entries.at(i).study)
            writeDrawings(settings, entries.at(i).study);
        else
            entries.at(i).kept->writeDrawings(settings);
        settings.endGroup();
    }
    settings.endGroup();
}

// Adds to what the pane already shows; nothing is removed first. Without a factory it returns
// before opening a group, so the caller's position in the settings is unchanged.
void readDrawings(QSettings &settings, QTAChartPlot *pane)
{
    DrawingFactory *factory = DrawingFactory::of(pane);
    if (!factory)
        return;
    AutoReplotGuard guard(pane);
    settings.beginGroup(kDrawings);
    const QStringList groups = ChartStudyRecord::orderedChildGroups(settings);
    for (const QString &group : groups) {
        settings.beginGroup(group);
        // A missing or unknown type runs into the default case: that item is skipped and the rest
        // are still read.
        const int rtti = settings.value(QStringLiteral("rtti"), 0).toInt();
        switch (rtti) {
        case 4: {
            // Only purely horizontal or vertical markers become line drawings. A missing style or
            // a cross goes to readMarker(), which makes a text or symbol marker.
            const int lineStyle = settings.value(QStringLiteral("lineStyle"), 0).toInt();
            if (lineStyle == QwtPlotMarker::HLine || lineStyle == QwtPlotMarker::VLine)
                readLineMarker(settings, pane, factory, lineStyle);
            else
                readMarker(settings, pane, factory);
            break;
        }
        case 5:
        case 1100:
            readDrawingRecord(settings, pane, factory, rtti);
            break;
        case 14:
            readShape(settings, pane);
            break;
        case 15:
            readTextLabel(settings, pane, factory);
            break;
        default:
            break;
        }
        settings.endGroup();
    }
    settings.endGroup();
}

void readAllDrawings(QSettings &settings, QTAChartChart *chart)
{
    readDrawings(settings, chart->pricePane());
    const QVector<IndicatorPlot *> panes = chart->indicatorPanes();
    const char *property = ChartStudyReader::studyGroupProperty();
    // A study kept without a pane has its group too: the others must not take its drawings.
    bool byGroup = false;
    for (const KeptChartStudy &kept : chart->keptStudies())
        byGroup = byGroup || kept.section() == KeptChartStudy::Panes;
    // One tagged pane or one kept study is enough to match by group name for the whole chart. A
    // pane without the property then matches no group and gets no drawings.
    for (IndicatorPlot *pane : panes)
        byGroup = byGroup || pane->property(property).isValid();
    settings.beginGroup(QStringLiteral("indicators"));
    const QStringList groups = ChartStudyRecord::orderedChildGroups(settings);
    // Say the second of three groups belongs to a kept study. By name the second pane gets the
    // third group; by position it would wrongly take the second.
    for (int i = 0; i < groups.size(); ++i) {
        IndicatorPlot *target = nullptr;
        if (byGroup) {
            for (IndicatorPlot *pane : panes)
                if (pane->property(property).toString() == groups.at(i))
                    target = pane;
        } else if (i < panes.size()) {
            // Panes not made by the study reader: their order is all there is.
            target = panes.at(i);
        }
        // Groups without a pane are passed over: those of kept studies, or those beyond the last
        // pane when matching by position.
        if (!target)
            continue;
        settings.beginGroup(groups.at(i));
        readDrawings(settings, target);
        settings.endGroup();
    }
    settings.endGroup();
    // The property serves one reading only. Once cleared, a later call goes by position unless the
    // panes are tagged again or a study is kept, so the studies must be read before each call that
    // relies on names.
    for (IndicatorPlot *pane : panes)
        pane->setProperty(property, QVariant());
}

} // namespace ChartDrawingsFile
