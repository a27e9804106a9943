#pragma once

#include <QObject>
#include <QString>
#include <QVector>

class QAction;

// The seven commands that belong to the application rather than to one window; every main
// window shows these same action objects.
class ApplicationActions : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString helpUrl READ helpUrl WRITE setHelpUrl)
    Q_PROPERTY(QString reportBugUrl READ reportBugUrl WRITE setReportBugUrl)

public:
    enum Kind { Help = 1, ReportBug = 2, AboutQt = 3, About = 4, Options = 5, Restart = 6, Exit = 7 };

    explicit ApplicationActions(QObject *parent = nullptr);

    QAction *action(int kind) const;

    QString helpUrl() const { return m_helpUrl; }
    void setHelpUrl(const QString &url) { m_helpUrl = url; }
    QString reportBugUrl() const { return m_reportBugUrl; }
    void setReportBugUrl(const QString &url) { m_reportBugUrl = url; }

public slots:
    void about();
    void help();
    void reportBug();
    void showPreferencesDialog();

private:
    void createActions();

    QVector<QAction *> m_actions; // index = kind - 1
    QString m_helpUrl = QStringLiteral("https://support.haverlund.example/vantorel/help");
    QString m_reportBugUrl = QStringLiteral("https://support.haverlund.example/vantorel/report");
};
