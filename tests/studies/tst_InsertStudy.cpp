/*
 * Drives the insertion of a study through real widgets: a filter typed into the browser, Return,
 * OK in the parameter dialog, then a study on the test host. InsertStudyFlow connects these steps
 * by signals and keeps pointers to the dialog and to the last attached study. The tests read those
 * pointers to follow the progress, then check where the study landed and what it drew.
 */
#include "common/TestMain.h"

#include "StudyFixtures.h"
#include "chart/CandlePlot.h"
#include "chart/ChartHost.h"
#include "chart/PlotCurve.h"
#include "chart/PlotDisplayName.h"
#include "shell/LineEdit.h"
#include "studies/IndicatorAttributes.h"
#include "studies/IndicatorParameterDialog.h"
#include "studies/PatternMarksItem.h"
#include "studies/StudyDialog.h"
#include "studies/TaLibIndicatorPlot.h"

#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>

namespace {

using AcceptedWithName = void (IndicatorParameterDialog::*)(const QString &, hvta::IndicatorAttributes *);

// What the main window does with the browser and the dialog, against the test host.
class InsertStudyFlow : public QObject
{
public:
    explicit InsertStudyFlow(ChartHost *host) : m_host(host) {}

    StudyDialog *openBrowser()
    {
        auto *browser = new StudyDialog(m_host);
        connect(browser, &StudyDialog::indicatorSelected, this, &InsertStudyFlow::indicatorParameters);
        browser->show();
        return browser;
    }

    void indicatorParameters(const QString &function)
    {
        dialog = IndicatorParameterDialog::openInsertDialog(function, m_host);
        // The cast selects the accepted signal that carries the function name and the attributes,
        // both of which attachFunctionByName needs to build the study.
        connect(dialog.data(), AcceptedWithName(&IndicatorParameterDialog::accepted), this,
                &InsertStudyFlow::attachFunctionByName);
    }

    void attachFunctionByName(const QString &function, hvta::IndicatorAttributes *attributes)
    {
        auto *study = new TaLibIndicatorPlot(function, attributes);
        // The study itself decides its place: overlays share the price pane, and other studies get
        // a pane of their own.
        if (study->drawsOnPricePane())
            m_host->addOverlayIndicator(study);
        else
            m_host->addIndicator(study);
        attached = study;
    }

    // A QPointer turns null when its object is destroyed, so the tests can see the dialog go away
    // without touching a dangling pointer.
    QPointer<IndicatorParameterDialog> dialog;
    QPointer<TaLibIndicatorPlot> attached;

private:
    ChartHost *m_host;
};

void pick(StudyDialog *browser, const QString &filter)
{
    browser->filterEdit()->setFocus();
    QTest::keyClicks(browser->filterEdit(), filter);
    QTest::keyClick(browser->filterEdit(), Qt::Key_Return);
}

// Insert Study, the filter and Return, then OK in the settings dialog: true once attached.
bool insertStudy(InsertStudyFlow &flow, const QString &filter)
{
    QPointer<StudyDialog> browser = flow.openBrowser();
    pick(browser, filter);
    // The dialog is opened through a signal from the browser, so the click on OK has to wait until
    // it exists.
    if (!QTest::qWaitFor([&flow] { return !flow.dialog.isNull(); }))
        return false;
    QTest::mouseClick(flow.dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    return QTest::qWaitFor([&flow] { return !flow.attached.isNull(); });
}

void saveShot(QWidget *widget, const QString &name)
{
    // Pictures are saved just when this variable names a folder; a normal run leaves no files
    // behind.
    const QByteArray folder = qgetenv("VANTOREL_STUDIES_SHOTS");
    if (!folder.isEmpty())
        widget->grab().save(QString::fromLocal8Bit(folder) + QLatin1Char('/') + name);
}

} // namespace

class tst_InsertStudy : public QObject
{
    Q_OBJECT

private slots:
    void insertStudyMacdAddsATitledPane()
    {
        ChartHost host(QSize(900, 700));
        host.setBars(ChartHost::randomWalk(300));
        InsertStudyFlow flow(&host);
        QPointer<StudyDialog> browser = flow.openBrowser();
        saveShot(browser, QStringLiteral("study-browser.png"));
        // The anchors at both ends matter: without the closing one, MACDEXT and MACDFIX would
        // match as well.
        pick(browser, QStringLiteral("^MACD$"));
        // The browser has to destroy itself after the choice, which shows here as a null pointer.
        QTRY_VERIFY(!browser);
        QVERIFY(flow.dialog);
        QCOMPARE(flow.dialog->windowTitle(), QStringLiteral("MACD (Moving Average Convergence/Divergence)"));
        saveShot(flow.dialog, QStringLiteral("parameter-dialog.png"));
        QTest::mouseClick(flow.dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
        QTRY_VERIFY(!flow.dialog);

        QVERIFY(flow.attached);
        QCOMPARE(host.panes().size(), 1);
        TaLibIndicatorPlot *macd = flow.attached;
        QCOMPARE(host.panes().first(), macd);
        QCOMPARE(macd->displayName()->text().text(), QStringLiteral("MACD (12, 26, 9)"));
        QVERIFY(macd->attributes());
        // The study has to own the attributes it was given, so that they are deleted along with
        // it.
        QCOMPARE(macd->attributes()->parent(), macd);
        // One curve each for the MACD line, its signal line and the histogram.
        QCOMPARE(macd->curves().size(), 3);
        QTRY_VERIFY(macd->curves().first()->dataSize() > 0);
        // MACD's look-back is 25 + 8 bars.
        QCOMPARE(int(macd->curves().first()->dataSize()), 300 - 33);
        if (!qEnvironmentVariableIsEmpty("VANTOREL_STUDIES_SHOTS")) {
            // For a look: the pane's caption, an overlay and a pattern study beside it.
            macd->displayName()->setVisible(true);
            // Attached directly, without browser or dialog, since these two are there just for the
            // picture.
            flow.attachFunctionByName(QStringLiteral("BBANDS"), new hvta::IndicatorAttributes);
            flow.attachFunctionByName(QStringLiteral("CDLENGULFING"), new hvta::IndicatorAttributes);
            QTest::qWait(50);
            saveShot(&host, QStringLiteral("macd-pane.png"));
        }
    }

    void aPatternStudyMarksTheBarsWhereItFires()
    {
        ChartHost host(QSize(700, 500));
        host.setBars(studyfixtures::engulfingAt40());
        InsertStudyFlow flow(&host);
        QVERIFY(insertStudy(flow, QStringLiteral("^CDLENGULFING")));
        QCOMPARE(host.overlays().size(), 1);
        // Pattern marks belong on the candles, so the study must count as an overlay and open no
        // pane.
        QVERIFY(host.panes().isEmpty());
        const auto marks = flow.attached->patternMarks()->marks();
        // The fixture holds a single engulfing, so a second mark would be a false hit and any bar
        // other than 40 a shifted index.
        QCOMPARE(marks.size(), 1);
        QCOMPARE(marks.first().bar, 40);
        QCOMPARE(flow.attached->patternMarks()->plot(), host.pricePane());
        saveShot(&host, QStringLiteral("pattern-marks.png"));
    }

    void overlapStudiesLandOnThePricePane()
    {
        ChartHost host(QSize(700, 500));
        host.setBars(ChartHost::randomWalk(200));
        InsertStudyFlow flow(&host);
        QVERIFY(insertStudy(flow, QStringLiteral("^BBANDS")));
        QCOMPARE(host.overlays().size(), 1);
        // Being listed as an overlay is not enough; the curves themselves have to be attached to
        // the price plot.
        for (PlotCurve *curve : flow.attached->curves())
            QCOMPARE(curve->plot(), host.pricePane());
    }
};

VANTOREL_TEST_CLASS(tst_InsertStudy)
#include "tst_InsertStudy.moc"
