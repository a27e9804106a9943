#pragma once

#include "chart/drawings/StyledLevel.h"

#include <QList>
#include <QWidget>

class QDoubleValidator;
class QPushButton;
class QVBoxLayout;
class StyledLevelEditWidget;

// The rows of the level editor with Add, Clean Up and Remove All.
class StyledLevelListEditWidget : public QWidget
{
    Q_OBJECT

public:
    explicit StyledLevelListEditWidget(QWidget *parent = nullptr);

    // One level per row in the order the rows were created (a level added later comes last
    // although it is shown at the top).
    QVector<StyledLevel> levels() const;
    void setLevels(const QVector<StyledLevel> &levels);
    // The rows in creation order.
    QList<StyledLevelEditWidget *> rows() const { return m_rows; }

    // Sorted by value, an enabled level before a disabled one of the same value, and of each
    // value only the first kept.
    static QVector<StyledLevel> cleanedUp(QVector<StyledLevel> levels);

    QPushButton *addButton() const { return m_add; }
    QPushButton *moreButton() const { return m_more; }

public slots:
    void addLevel();
    void sortLevels();
    void removeAllLevels();
    void enableStrokeStyleEditWidget(bool enable);

private:
    StyledLevelEditWidget *createLevelWidget(const StyledLevel &level);
    void removeRow(StyledLevelEditWidget *row);

    QVBoxLayout *m_rowsLayout;
    QPushButton *m_add;
    QPushButton *m_more;
    QDoubleValidator *m_validator;
    QList<StyledLevelEditWidget *> m_rows;
    bool m_strokeEditorsEnabled = true;
};
