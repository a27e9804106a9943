#pragma once

#include "marketdata/TACandle.h"

#include <QBrush>
#include <QFont>
#include <QJSValue>
#include <QLineF>
#include <QMap>
#include <QObject>
#include <QPen>
#include <QPointer>
#include <QRectF>
#include <QSharedPointer>
#include <QSizeF>
#include <QVariantMap>

class DrawingFactory;
class IndicatorPlot;
class QwtPlotItem;

// The global Plot of a study script: the bars of its pane counted back from the last bar
// (0 is the newest), the visible range, Qt drawing values, and drawings placed under ids of
// the script's choosing. Drawing positions are pane positions c - trunc(x), so x = 1 is the
// last bar; values are taken as they are.
class ScriptPlotObject : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double barVisibleFirst READ barVisibleFirst)
    Q_PROPERTY(double barVisibleLast READ barVisibleLast)
    Q_PROPERTY(double barsVisible READ barsVisible)

public:
    explicit ScriptPlotObject(QObject *parent = nullptr);
    ~ScriptPlotObject() override;

    void setStudy(IndicatorPlot *study);
    IndicatorPlot *study() const { return m_study; }
    // The item last placed under an id, or null.
    QwtPlotItem *drawing(const QString &id) const;
    int drawingCount() const { return m_drawings.size(); }

    double barVisibleFirst() const;
    double barVisibleLast() const;
    double barsVisible() const;

public slots:
    void replot();
    void removeDrawing(QString id);
    void removeAllDrawings();

public:
    Q_INVOKABLE QVariantMap bar(int index) const;
    Q_INVOKABLE QJSValue open() const;
    Q_INVOKABLE QJSValue high() const;
    Q_INVOKABLE QJSValue low() const;
    Q_INVOKABLE QJSValue close() const;
    Q_INVOKABLE QJSValue volume() const;
    Q_INVOKABLE QJSValue openInterest() const;
    Q_INVOKABLE QJSValue timestamp() const;
    Q_INVOKABLE double open(int i) const;
    Q_INVOKABLE double high(int i) const;
    Q_INVOKABLE double low(int i) const;
    Q_INVOKABLE double close(int i) const;
    Q_INVOKABLE double volume(int i) const;
    Q_INVOKABLE double openInterest(int i) const;
    Q_INVOKABLE double timestamp(int i) const;
    Q_INVOKABLE int toArrayIndex(int x) const;
    Q_INVOKABLE int toBarIndex(int x) const;
    Q_INVOKABLE QPointF newPoint(double x, double y) const;
    Q_INVOKABLE QLineF newLine(double x1, double y1, double x2, double y2) const;
    Q_INVOKABLE QRectF newRect(double x, double y, double width, double height) const;
    Q_INVOKABLE QSizeF newSize(double w, double h) const;
    Q_INVOKABLE QPen newPen(int width, int style, QString color) const;
    Q_INVOKABLE QBrush newBrush(QString color, int style) const;
    Q_INVOKABLE QFont newFont(QString family, int pointSize, int weight, bool italic) const;
    Q_INVOKABLE QFont newFont(QString family, int pointSize, int weight) const;
    Q_INVOKABLE QFont newFont(QString family, int pointSize) const;
    Q_INVOKABLE QFont newFont(QString family) const;
    Q_INVOKABLE void addHLine(double y1, QPen newPen, QString id);
    Q_INVOKABLE void addVLine(double x1, QPen newPen, QString id);
    Q_INVOKABLE void addLine(QLineF newLine, QPen newPen, QString id);
    Q_INVOKABLE void addRect(QRectF newRect, QPen newPen, QBrush newBrush, QString id);
    Q_INVOKABLE void addEllipse(QRectF newRect, QPen newPen, QBrush newBrush, QString id);
    Q_INVOKABLE void addSymbol(QPointF p1, QSizeF newSize, int style, QBrush newBrush, QPen newPen, QString id);
    Q_INVOKABLE void addText(QPointF p1, QString text, QFont newFont, QPen newPen, QBrush newBrush, QString id);
    Q_INVOKABLE void addLabel(QPointF p1, QString text, QFont newFont, QPen newPen, QBrush newBrush, QString id);

private:
    int count() const;
    // Column c of the bars, i bars back; 0 outside the bars.
    double valueBack(int column, int i) const;
    QJSValue column(int column) const;
    // The pane position of a script x.
    double toPane(double x) const;
    QPointF toPane(const QPointF &p) const;
    DrawingFactory *factory();
    void place(const QString &id, QwtPlotItem *item);

    QPointer<IndicatorPlot> m_study;
    QMap<QString, QSharedPointer<QwtPlotItem>> m_drawings;
};
