/*
 * Fills a form from one row of the alert model and writes it back as a fresh PriceAlertItem.
 * setCurrentIndex() stores the row and its signal triggers the loading; the symbol box sets the
 * decimals and step of both level boxes through onSymbolChanged(). Loading therefore sets feed and
 * symbol first and the levels afterwards. accept() replaces the row instead of changing it, so new
 * and edited alerts take the same path.
 */
#include "chartwindow/PriceAlertDialog.h"

#include "chartwindow/ChartSession.h"
#include "chartwindow/PriceAlertItem.h"
#include "chartwindow/PriceAlertModel.h"
#include "marketdata/IPriceHistoryMediator.h"
#include "ui_PriceAlertDialog.h"

#include <QPushButton>

#include <cmath>
#include <limits>

namespace {

// Decimals that show every step of a price increment (0.00001 gives 5).
int decimalsOf(double increment)
{
    // The logarithm of a power of ten comes out close to a whole number and rounding removes the
    // noise: log10(0.0001) is about -4 and gives 4.
    return int(std::lround(std::abs(std::log10(increment))));
}

} // namespace

PriceAlertDialog::PriceAlertDialog(const OverlayServices &services, QWidget *parent)
    : QDialog(parent), ui(new Ui::PriceAlertDialog), m_services(services), m_dataFeed(fx::brokerDataFeed())
{
    ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // A button with the destructive role makes the box emit neither accepted nor rejected, so
    // Delete gets its own connection below.
    m_delete = ui->buttonBox->addButton(tr("Delete"), QDialogButtonBox::DestructiveRole);
    connect(ui->buttonBox, &QDialogButtonBox::accepted, this, &PriceAlertDialog::accept);
    connect(ui->buttonBox, &QDialogButtonBox::rejected, this, &PriceAlertDialog::reject);

    if (m_services.session) {
        ui->symbol->setModel(m_services.session->sortedOffers());
        ui->symbol->setModelColumn(1);
    }
    // Matched against the model's cell texts when an alert is loaded: never translated.
    ui->y1->addItem(QStringLiteral("Bid"), int(PriceAlertItem::Bid));
    ui->y1->addItem(QStringLiteral("Ask"), int(PriceAlertItem::Ask));
    ui->y1->addItem(QStringLiteral("Mid"), int(PriceAlertItem::Mid));
    ui->alarmCondition->addItem(QStringLiteral("Above"), int(PriceAlertItem::Above));
    ui->alarmCondition->addItem(QStringLiteral("Below"), int(PriceAlertItem::Below));
    ui->alarmCondition->addItem(QStringLiteral("Inside"), int(PriceAlertItem::Inside));
    ui->alarmCondition->addItem(QStringLiteral("Outside"), int(PriceAlertItem::Outside));
    // setValue() clamps to the maximum and rounds to the decimals: both are wide here so that a
    // level such as 30125.5 is not cut.
    for (QDoubleSpinBox *level : {ui->y2, ui->y3}) {
        level->setDecimals(6);
        level->setMaximum(std::numeric_limits<double>::max());
        level->setSingleStep(0.000001);
    }

    connect(this, &PriceAlertDialog::currentIndexChanged, this, &PriceAlertDialog::onCurrentIndexChanged);
    connect(ui->symbol, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &PriceAlertDialog::onSymbolChanged);
    // activated comes only from the user's own choice, while currentIndexChanged also fires when
    // setCurrentText() loads an alert.
    connect(ui->symbol, QOverload<int>::of(&QComboBox::activated), this, [this] { m_symbolPicked = true; });
    connect(m_delete, &QPushButton::clicked, this, &PriceAlertDialog::onDeleteClicked);
}

PriceAlertDialog::~PriceAlertDialog()
{
    delete ui;
}

void PriceAlertDialog::setCurrentIndex(QModelIndex index)
{
    if (QModelIndex(m_currentIndex) == index)
        return;
    // Stored before the signal, because onCurrentIndexChanged() reads the member and not the
    // argument.
    m_currentIndex = index;
    emit currentIndexChanged(index);
}

void PriceAlertDialog::onCurrentIndexChanged()
{
    if (!m_currentIndex.isValid())
        return;
    const QAbstractItemModel *model = m_currentIndex.model();
    const int row = m_currentIndex.row();
    auto cell = [&](int column, int role = Qt::DisplayRole) { return model->index(row, column).data(role); };
    ui->enabled->setChecked(cell(PriceAlertModel::EnabledColumn, Qt::CheckStateRole).toInt() != Qt::Unchecked);
    const fx::ChartSymbol symbol = cell(0, PriceAlertModel::ChartSymbolRole).value<fx::ChartSymbol>();
    // Needed before the symbol box changes: that runs onSymbolChanged(), which asks for the
    // precision on m_dataFeed.
    m_dataFeed = symbol.dataFeed;
    m_symbol = symbol.symbol;
    m_symbolPicked = false;
    const QString side = cell(PriceAlertModel::SideColumn).toString();
    const QString condition = cell(PriceAlertModel::ConditionColumn).toString();
    // Comes before the levels, since another symbol can change the decimals and setValue() rounds
    // to those in force.
    ui->symbol->setCurrentText(m_symbol);
    ui->y1->setCurrentText(side);
    ui->alarmCondition->setCurrentText(condition);
    ui->y2->setValue(cell(PriceAlertModel::Y2Column).toDouble());
    ui->y3->setValue(cell(PriceAlertModel::Y3Column).toDouble());
    ui->repeat->setValue(cell(PriceAlertModel::RepeatColumn).toInt());
    ui->comment->setPlainText(cell(PriceAlertModel::CommentColumn).toString());
}

QString PriceAlertDialog::chosenSymbol() const
{
    // An alert on an instrument the list does not show keeps it unless the user chose another.
    if (!m_symbol.isEmpty() && !m_symbolPicked)
        return m_symbol;
    const QString text = ui->symbol->currentText();
    return text.isEmpty() ? m_symbol : text;
}

void PriceAlertDialog::onSymbolChanged()
{
    hvdata::marketdata::SymbolPrecision precision;
    const QString text = ui->symbol->currentText();
    const QString symbol = text.isEmpty() ? m_symbol : text;
    const bool known = m_services.mediator && m_services.mediator->symbolInfo(m_dataFeed, symbol, precision);
    double step = 0.000001;
    int decimals = 6;
    if (known) {
        // With a point of 0.0001 and a tick of 0.00001 the arrows move by 0.0001 while five
        // decimals can be typed.
        step = precision.pointSize;
        // The tick is the finest price step: five-digit quotes keep their fifth digit.
        if (precision.tickSize > 0)
            decimals = decimalsOf(precision.tickSize);
        else if (precision.pointSize > 0)
            decimals = decimalsOf(precision.pointSize);
    }
    for (QDoubleSpinBox *level : {ui->y2, ui->y3}) {
        level->setDecimals(decimals);
        level->setSingleStep(step);
    }
}

void PriceAlertDialog::accept()
{
    PriceAlertModel *model = m_services.alerts;
    // With no alert model there is nowhere to store the form, so it only closes.
    if (!model) {
        QDialog::accept();
        return;
    }
    const int side = ui->y1->currentData().toInt();
    const int condition = ui->alarmCondition->currentData().toInt();
    PriceAlertId id;
    if (m_currentIndex.isValid()) {
        // Read before the removal, which makes the persistent index invalid. The removal in turn
        // must come before insertAlarm(), which gives a new id to an item whose id is still in the
        // model.
        id = m_currentIndex.data(PriceAlertModel::IdRole).value<PriceAlertId>();
        model->removeAlarm(m_currentIndex);
    }
    if (id.isEmpty())
        id = newPriceAlertId();
    auto *item = new PriceAlertItem;
    item->id = id;
    item->enabled = ui->enabled->isChecked();
    item->chartSymbol = fx::ChartSymbol(chosenSymbol(), m_dataFeed);
    item->y1 = qint16(side);
    item->condition = condition;
    item->y2 = ui->y2->value();
    item->y3 = ui->y3->value();
    item->repeat = ui->repeat->value();
    item->comment = ui->comment->toPlainText();
    m_currentIndex = model->insertAlarm(0, item);
    QDialog::accept();
}

void PriceAlertDialog::onDeleteClicked()
{
    if (m_currentIndex.isValid() && m_services.alerts)
        m_services.alerts->removeAlarm(m_currentIndex);
    // The base accept, not this class's own: that would find no valid index any more and store the
    // form as a new alert.
    QDialog::accept();
}
