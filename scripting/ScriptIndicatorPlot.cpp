/*
 * Runs a JavaScript study in its own engine and turns the arrays it returns into chart curves. The
 * constructor publishes Plot, runs the program, has load() build curves and axis from obj, and
 * then applies the settings record, which queues the first updateAll(). Each updateAll() calls
 * exec() through calculate(), copies the result into plain columns under the time limit and only
 * then touches the curves. An interruption at any of these stages sets m_stopped, which keeps
 * calculate() from calling the script.
 */
#include "scripting/ScriptIndicatorPlot.h"

#include "chart/PlotCurve.h"
#include "chart/ReverseLineData.h"
#include "scripting/ScriptArrays.h"
#include "scripting/ScriptEngine.h"
#include "scripting/ScriptFiles.h"
#include "scripting/RunningScriptRecord.h"
#include "scripting/ScriptPlotObject.h"
#include "scripting/ScriptVantorelObject.h"
#include "studies/DefaultSwatches.h"
#include "studies/IndicatorAttributes.h"

#include <QFileInfo>
#include <QQmlEngine>
#include <QTimer>

#include <cmath>

namespace {

QPen swatchPen(const QString &color)
{
    return QPen(QBrush(QColor(color), Qt::SolidPattern), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
}

} // namespace

ScriptIndicatorPlot::ScriptIndicatorPlot(QString fileName, QString program, hvta::IndicatorAttributes *attributes,
                                         QBrokerConnect *session, RunningScriptRecord *runningScripts,
                                         QWidget *parent)
    : IndicatorPlot(parent),
      m_runningScripts(runningScripts),
      m_runningName(RunningScriptRecord::nameOf(fileName)),
      m_fileName(fileName)
{
    // A given program wins over the file. With no text from either the study is disabled, but the
    // constructor goes on, so the engine, the caption and the settings record still exist.
    const QString text = program.isEmpty() ? readTextFile(fileName) : program;
    if (text.isEmpty())
        setEnabled(false);

    // Making the engine and the objects it publishes is the program's doing, not a run of the
    // script: nothing there names it.
    m_engine = new ScriptEngine(ScriptEngine::StudyLimit, this);
    m_plot = new ScriptPlotObject(m_engine);
    m_plot->setStudy(this);
    ScriptVantorelObject *vantorel = ScriptVantorelObject::install(m_engine, session);
    // Set before newQObject(), which would otherwise hand the object to JavaScript and its garbage
    // collector while m_plot still points at it.
    QQmlEngine::setObjectOwnership(m_plot, QQmlEngine::CppOwnership);
    m_engine->globalObject().setProperty(QStringLiteral("Plot"), m_engine->newQObject(m_plot));
    connect(vantorel, &ScriptVantorelObject::scriptOutput, this, &ScriptIndicatorPlot::scriptOutput);

    if (!m_engine->canRun()) {
        // No room for an engine: the study says so in its caption and never runs.
        const QString who = m_fileName.isEmpty() ? tr("Study") : m_fileName;
        m_loadMessage = tr("%1: %2").arg(who, ScriptEngineMemory::shortageText());
        m_caption = m_fileName.isEmpty() ? tr("Study") : QFileInfo(m_fileName).completeBaseName();
        setDisplayName(tr("%1 (not run: too little memory)").arg(m_caption), true);
        // As the load message is set too, setAttributes() does not lift this mark, and calculate()
        // never calls an engine that cannot run.
        m_stopped = true;
    } else {
        // The scope lasts to the end of this branch, so it covers both the run and the reading of
        // obj.
        const RunningScriptRecord::Scope running(m_runningScripts, m_runningName);
        m_engine->run(text, fileName, 1);
        if (m_engine->wasInterrupted())
            m_loadMessage = stopMessage();
        // What obj declares is read under one time limit, info and any getter included.
        const QJSValue stop = m_engine->read([&] { load(); });
        if (stop.isError())
            m_loadMessage = stopMessage();
        m_stopped = !m_loadMessage.isEmpty();
        // Its chart tells why it draws nothing.
        if (m_stopped) {
            // The stop may have come before load() read obj.name. The file's base name then stands
            // in, such as "rsi" for "rsi.js".
            if (m_caption.isEmpty())
                m_caption = m_fileName.isEmpty() ? name() : QFileInfo(m_fileName).completeBaseName();
            setDisplayName(m_engine->wasRefused() ? tr("%1 (stopped: froze the program)").arg(m_caption)
                                                  : tr("%1 (stopped: ran too long)").arg(m_caption),
                           true);
        }
    }

    // setAttributes() returns at once on null, so an empty record is made; the study then becomes
    // its parent and starts with default pens.
    if (!attributes)
        attributes = new hvta::IndicatorAttributes;
    applyPens(attributes->pens());
    setAttributes(attributes);
}

// Runs inside the engine's read(), since property reads can execute getters and info() is script
// code. An interruption can leave any later step undone.
void ScriptIndicatorPlot::load()
{
    m_obj = m_engine->globalObject().property(QStringLiteral("obj"));
    // Called before the other properties are read, so that whatever info() sets on obj is seen
    // below.
    m_engine->call(m_obj.property(QStringLiteral("info")));
    m_exec = m_obj.property(QStringLiteral("exec"));
    m_caption = m_obj.property(QStringLiteral("name")).toString();
    setDisplayName(m_caption, true);
    const QJSValue overlay = m_obj.property(QStringLiteral("overlay"));
    // A value that is not a boolean leaves the flag as it was.
    if (overlay.isBool())
        setPriceStudy(overlay.toBool());

    const QJSValue curves = m_obj.property(QStringLiteral("curves"));
    const int count = curves.isArray() ? curves.property(QStringLiteral("length")).toInt() : 0;
    m_outputSize = count;
    // A stopped reading makes no more curves, however long the array says it is.
    for (int i = 0; i < count && !m_engine->isInterrupted(); ++i) {
        QJSValue element = curves.property(quint32(i));
        // The script sees this array too, because the element refers to the script's own object
        // and is not a copy of it.
        if (element.isObject())
            element.setProperty(QStringLiteral("output"), m_engine->newArray());
        auto *curve = new PlotCurve(QString());
        // Appended even when the element is not an object, so that index i in m_curves stays the
        // index of the curve's array in the result of exec().
        m_curves.append(curve);
        curve->attach(this);
        curve->setVisible(true);
        curve->setYAxis(QwtPlot::yRight);
        curve->setTitle(element.property(QStringLiteral("title")).toString());
        // A missing style converts to 0, which is Qwt's Lines.
        curve->setStyle(QwtPlotCurve::CurveStyle(element.property(QStringLiteral("style")).toInt()));
    }

    if (m_flags & Overlay) {
        m_flags &= ~uint(ScaleToVisible);
    } else {
        const QJSValue minValue = m_obj.property(QStringLiteral("axisMin"));
        const QJSValue maxValue = m_obj.property(QStringLiteral("axisMax"));
        // A missing end counts as 0. With only axisMax = 100 the axis is fixed at 0 to 100; with
        // neither end given, 0 equals 0 and the axis scales to the visible values.
        const double axisMin = minValue.isUndefined() ? 0.0 : minValue.toNumber();
        const double axisMax = maxValue.isUndefined() ? 0.0 : maxValue.toNumber();
        if (axisMin != axisMax) {
            m_flags &= ~uint(ScaleToVisible);
            // A range that is no range (NaN) leaves the axis as it is.
            if (std::isfinite(axisMin) && std::isfinite(axisMax))
                setAxisScale(QwtPlot::yRight, axisMin, axisMax);
        } else {
            m_flags |= ScaleToVisible;
        }
    }
}

ScriptIndicatorPlot::~ScriptIndicatorPlot()
{
    // The engine goes first, while the study its objects point at is still whole. Its end
    // collects what the script left, which is the script's doing.
    const RunningScriptRecord::Scope running(m_runningScripts, m_runningName);
    // Left to the parent-child clean-up, the engine would go only in the base destructor, when
    // this class's members are already destroyed.
    delete m_engine;
    m_engine = nullptr;
}

QString ScriptIndicatorPlot::name() const
{
    return m_fileName.isEmpty() ? QString() : QFileInfo(m_fileName).fileName();
}

QString ScriptIndicatorPlot::type() const
{
    return QStringLiteral("js");
}

hvta::IndicatorParameters ScriptIndicatorPlot::parameters() const
{
    return m_parameters;
}

bool ScriptIndicatorPlot::displayDigitsPending() const
{
    // An overlay shows the price pane's digits.
    return m_digits.pending() && !(m_flags & Overlay);
}

QString ScriptIndicatorPlot::readTextFile(const QString &path)
{
    return ScriptFiles::read(path);
}

QString ScriptIndicatorPlot::program() const
{
    return readTextFile(m_fileName);
}

void ScriptIndicatorPlot::debug(QString msg)
{
    emit scriptOutput(msg);
}

// Only these three settings are written back; the rest of the record, levels and axis range among
// them, keeps what it held.
hvta::IndicatorAttributes *ScriptIndicatorPlot::attributes()
{
    if (!m_attributes)
        return nullptr;
    QVariantList pens;
    for (const QPen &pen : qAsConst(m_pens))
        pens.append(QVariant::fromValue(pen));
    m_attributes->setPens(pens);
    m_attributes->setParameters(m_parameters);
    m_attributes->setBarsOffset(barsOffset());
    return m_attributes;
}

// Replaces the whole pen list, with the default swatches when none are given. The list may be
// longer than the curves; if it is shorter, the remaining curves get a plain QPen: with three
// curves and two pens, curve 2 does.
void ScriptIndicatorPlot::applyPens(const QVariantList &pens)
{
    m_pens.clear();
    if (pens.isEmpty()) {
        const QStringList colors = defaultSwatches();
        for (const QString &color : colors)
            m_pens.append(swatchPen(color));
    } else {
        for (const QVariant &pen : pens)
            m_pens.append(pen.value<QPen>());
    }
    for (int i = m_curves.size() - 1; i >= 0; --i)
        m_curves.at(i)->setPen(i < m_pens.size() ? m_pens.at(i) : QPen());
}

// Adopts the record and applies it, then queues a recalculation. Passing the current record again
// is allowed and simply reads it afresh.
void ScriptIndicatorPlot::setAttributes(hvta::IndicatorAttributes *attributes)
{
    if (!attributes)
        return;
    if (attributes != m_attributes) {
        // Deleted later rather than now, so that code still holding the old record can finish with
        // it before the event loop runs again.
        if (m_attributes)
            m_attributes->deleteLater();
        m_attributes = attributes;
        attributes->setParent(this);
    }
    ReplotBatch batch(this);
    const int source = attributes->priceSource();
    // A number outside the enum's range keeps the present price source.
    if (source >= Vantorel::PriceClose && source <= Vantorel::PriceWeighted)
        setPriceSource(Vantorel::AppliedPrice(source));
    if (!attributes->levels().isEmpty())
        setLevels(attributes->levels());
    bool ok = false;
    // Text such as "2" is applied; empty or non-numeric text leaves ok false and the digits
    // unchanged. The outcome is recorded either way, which later decides whether digits are fitted
    // to the values.
    const int digits = attributes->displayDigits().toInt(&ok, 10);
    if (ok)
        setDisplayDigits(digits);
    m_digits.recordApplied(ok);
    applyValueAxisRange(attributes->yMin(), attributes->yMax());
    setBarsOffset(attributes->barsOffset());
    // New settings are the user's way to try a stopped study again.
    if (m_stopped && m_loadMessage.isEmpty()) {
        // Lifted before setParameters(), which may stop the script again; in the other order that
        // new stop would be wiped out.
        m_stopped = false;
        setDisplayName(m_caption, true);
    }
    setParameters(attributes->parameters());
    applyPens(attributes->pens());
    // Deferred to the event loop, so that a caller constructing the study can connect to its
    // signals first. With the study as context, the call is dropped if the study is destroyed
    // before then.
    QTimer::singleShot(0, this, &ScriptIndicatorPlot::updateAll);
}

// The parameters are stored even when the engine cannot run, so parameters() and attributes()
// still return them.
void ScriptIndicatorPlot::setParameters(hvta::IndicatorParameters parameters)
{
    m_parameters = parameters;
    if (!m_engine->canRun())
        return;
    const RunningScriptRecord::Scope running(m_runningScripts, m_runningName);
    // Writing into the script's objects can run its setters, so it is timed like any other run.
    if (m_engine->read([&] { writeParameters(); }).isError())
        reportStop(stopMessage());
}

// Chooses a value for each declared parameter: the stored one first, then the value already in the
// script, then its default. With a default of 14, a stored "21" writes "21"; with nothing stored
// and no value, "14" is written. Values are written as text, so the script receives a string.
void ScriptIndicatorPlot::writeParameters()
{
    const hvta::IndicatorParameters &parameters = m_parameters;
    const QJSValue list = m_obj.property(QStringLiteral("parameters"));
    if (!list.isArray())
        return;
    const int n = list.property(QStringLiteral("length")).toInt();
    for (int i = 0; i < n; ++i) {
        QJSValue element = list.property(quint32(i));
        if (!element.isObject())
            continue;
        const QString name = element.property(QStringLiteral("name")).toString();
        QVariant stored = hvta::parameterValue(parameters, name);
        // Settings may be keyed by position instead of name: the third parameter is then looked up
        // as "2".
        if (stored.isNull())
            stored = hvta::parameterValue(parameters, QString::number(i));
        QString value = stored.toString();
        if (value.isEmpty()) {
            // An existing value is kept, including one that an earlier call wrote here.
            if (!element.property(QStringLiteral("value")).isUndefined())
                continue;
            value = element.property(QStringLiteral("defaultValue")).toString();
        }
        element.setProperty(QStringLiteral("value"), value);
    }
}

void ScriptIndicatorPlot::setOutputNames(int index, QString name)
{
    if (index >= 0 && index < m_outputNames.size())
        m_outputNames[index] = name;
}

// Raising this adds no curves: updateAll() takes the smallest of this size, the number of curves
// and the length of the result.
void ScriptIndicatorPlot::setOutputSize(int size)
{
    m_outputSize = size;
}

// Changes the Overlay bit alone. load() calls it before its axis step, which depends on that bit.
void ScriptIndicatorPlot::setPriceStudy(bool value)
{
    if (value)
        m_flags |= Overlay;
    else
        m_flags &= ~uint(Overlay);
}

// The lower end is taken from the current scale division, so only the top moves; setStudyMin()
// mirrors this.
void ScriptIndicatorPlot::setStudyMax(double max)
{
    setAxisScale(QwtPlot::yRight, axisScaleDiv(QwtPlot::yRight).lowerBound(), max);
}

void ScriptIndicatorPlot::setStudyMin(double min)
{
    setAxisScale(QwtPlot::yRight, min, axisScaleDiv(QwtPlot::yRight).upperBound());
}

void ScriptIndicatorPlot::setStudyMinMax(double min, double max)
{
    setAxisScale(QwtPlot::yRight, min, max);
}

void ScriptIndicatorPlot::setStudyTitle(QString title)
{
    m_studyTitle = title;
}

QString ScriptIndicatorPlot::stopMessage() const
{
    const QString who = m_fileName.isEmpty() ? tr("Study") : m_fileName;
    // A script that froze the program: new settings do not bring it back.
    if (m_engine->wasRefused())
        return tr("%1 stopped: %2").arg(who, m_engine->interruptedText());
    return tr("%1 stopped: %2 It runs again when its settings change.").arg(who, m_engine->interruptedText());
}

// Shared ending for interruptions after loading: it blocks further computations, marks the caption
// and passes the message to listeners.
void ScriptIndicatorPlot::reportStop(const QString &message)
{
    m_stopped = true;
    setDisplayName(m_engine->wasRefused() ? tr("%1 (stopped: froze the program)").arg(m_caption)
                                          : tr("%1 (stopped: ran too long)").arg(m_caption),
                   true);
    emit scriptOutput(message);
}

// Calls exec() and keeps its result in m_lastResult for updateAll(). An ordinary script error is
// only reported; it does not stop the study, so the next update tries again.
void ScriptIndicatorPlot::calculate()
{
    if (m_stopped)
        return;
    const RunningScriptRecord::Scope running(m_runningScripts, m_runningName);
    m_lastResult = m_engine->call(m_exec);
    // Tested before the error case, so that a time-out is not reported as an error the script
    // returned.
    if (m_engine->wasInterrupted()) {
        reportStop(stopMessage());
        return;
    }
    if (m_lastResult.isError()) {
        QString text;
        // Turning the error into text can run the script's own toString(), so it happens under the
        // time limit too.
        if (m_engine->read([&] { text = m_lastResult.toString(); }).isError()) {
            reportStop(stopMessage());
            return;
        }
        if (m_fileName.isEmpty())
            emit scriptOutput(tr("Returned %1").arg(text));
        else
            emit scriptOutput(tr("%1 returned %2").arg(m_fileName, text));
    }
}

// Without samples nothing is computed or announced. Otherwise dataChanged goes out even after a
// stop or a script error, with the curves keeping their earlier data.
bool ScriptIndicatorPlot::updateAll()
{
    const int c = sampleCount();
    if (c == 0)
        return true;
    calculate();
    if (!m_stopped && m_lastResult.isArray()) {
        // The result's elements may be getters or proxies: they are read within the time limit.
        QVector<QVector<double>> columns;
        const RunningScriptRecord::Scope running(m_runningScripts, m_runningName);
        const QJSValue stop = m_engine->read([&] {
            const int available = m_lastResult.property(QStringLiteral("length")).toInt();
            // If exec() returns two arrays for three curves, only the first two are updated.
            const int curves = std::min({m_outputSize, int(m_curves.size()), available});
            // Everything is copied before a curve is touched, so a stop halfway through cannot
            // leave some curves new and others old.
            for (int i = 0; i < curves; ++i)
                columns.append(ScriptArrays::toDoubles(m_engine, m_lastResult.property(quint32(i))));
        });
        if (stop.isError()) {
            reportStop(stopMessage());
        } else {
            double largest = 0;
            for (int i = 0; i < columns.size(); ++i) {
                // An empty array leaves the curve's old data. The start is the bar of the oldest
                // value: with 100 samples, no offset and 80 values it is 20, since element 79 lies
                // 79 bars back from bar 99; an offset of 5 makes it 25. The curve owns the data
                // object it is given, as Qwt curves do.
                if (!columns.at(i).isEmpty())
                    m_curves.at(i)->setData(new ReverseLineData(columns.at(i), c + barsOffset() - columns.at(i).size(), -1));
                // The running maximum is passed back in, so a single magnitude covers all columns
                // and the digits suit the largest value of any curve.
                largest = FittedDigits::largestMagnitude(columns.at(i).constData(), columns.at(i).size(), largest);
            }
            if (displayDigitsPending()) {
                const int digits = m_digits.fit(largest);
                // A negative result gives no digits to apply, so the display stays as it is.
                if (digits >= 0)
                    setDisplayDigits(digits);
            }
        }
    }
    emit dataChanged();
    return true;
}
