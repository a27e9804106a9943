#pragma once

#include "chart/drawings/StyledLevel.h"

#include <QDialog>

class QCheckBox;
class QMenu;
class QPushButton;
class StyledLevelListEditWidget;

// The "Levels" dialog of Fibonacci drawings: the level rows, whether every line takes the
// drawing's stroke, and named level presets.
class StyledLevelListEditDialog : public QDialog
{
    Q_OBJECT

public:
    explicit StyledLevelListEditDialog(QWidget *parent = nullptr);

    QVector<StyledLevel> levels() const;
    void setLevels(const QVector<StyledLevel> &levels);
    bool useStrokeColor() const;
    void setUseStrokeColor(bool use);

    // Loads a preset file into the rows and the use-stroke box; false, with the reason, when the
    // file is no readable version-1 preset (the dialog then stays as it was).
    bool loadLevelsPreset(const QString &path, QString *error = nullptr);
    // Writes the rows as the preset `name` (".json" appended), replacing a preset of that name.
    bool saveLevelsPreset(const QString &name, QString *error = nullptr);
    QString presetName() const { return m_presetName; }

    StyledLevelListEditWidget *listWidget() const { return m_list; }
    QMenu *presetsMenu() const { return m_presetsMenu; }

private slots:
    void onUseStrokeColorToggled(bool enable);
    void slotAboutToShowPresetMenu();
    void saveLevelsPreset();
    void slotLoadLevelsPreset();

private:
    StyledLevelListEditWidget *m_list;
    QCheckBox *m_useStroke;
    QPushButton *m_presetsButton;
    QMenu *m_presetsMenu;
    QString m_presetName;
};
