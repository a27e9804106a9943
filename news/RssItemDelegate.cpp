/*
 * Turns a model row's title, date and description into a small HTML document, which paint draws
 * and sizeHint measures. Both take their text from itemHtml and use the same font, so wrapping
 * agrees at equal widths. paint chooses the expanded text by the row's selected state, sizeHint by
 * the active index, which followSelection moves to a newly selected row.
 */
#include "news/RssItemDelegate.h"

#include "news/HtmlSanitizer.h"
#include "news/RssFeedModel.h"

#include <QAbstractItemView>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QTextDocument>

namespace {

const QString plainTemplate = QStringLiteral("<p>%1</p><p><small>%2</small></p>");
// The date is argument 3 although it stands above the description, argument 2.
const QString expandedTemplate = QStringLiteral("<p><b>%1</b></p><small>%3</small><p>%2</p><p></p>");

// Feed text is drawn, never fetched: no image or style sheet of a description is loaded,
// neither from the disk nor from anywhere else.
class ItemDocument : public QTextDocument
{
public:
    explicit ItemDocument(const QFont &font)
    {
        setDefaultFont(font);
        // Each document is filled once and then discarded, so an undo history would be wasted
        // work.
        setUndoRedoEnabled(false);
    }

protected:
    QVariant loadResource(int, const QUrl &) override { return QVariant(); }
};

// Lists ask for size hints with an empty rectangle; the text then wraps at the view's width.
int layoutWidth(const QStyleOptionViewItem &option)
{
    if (option.rect.width() > 0)
        return option.rect.width();
    if (const auto *view = qobject_cast<const QAbstractItemView *>(option.widget))
        return view->viewport()->width();
    return 400;
}

QString description(const QModelIndex &index)
{
    return index.data(RssFeedModel::DescriptionRole).toString();
}

} // namespace

RssItemDelegate::RssItemDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    m_font.setPointSize(11);
}

QString RssItemDelegate::itemHtml(const QModelIndex &index, bool expanded) const
{
    const QString title = index.data(RssFeedModel::TitleRole).toString().toHtmlEscaped();
    const QString date = index.data(RssFeedModel::PubDateRole).toString().toHtmlEscaped();
    // The texts go into one arg call, which fills the places in a single pass: a title containing
    // "%2" stays as it is instead of pulling in the description.
    if (expanded && !description(index).isEmpty())
        return expandedTemplate.arg(title, HtmlSanitizer::sanitize(description(index)), date);
    return plainTemplate.arg(title, date);
}

bool RssItemDelegate::showsExpanded(const QModelIndex &index) const
{
    // The persistent index turns invalid when its row is removed, and then no row counts as
    // expanded. A row without a description keeps its plain height.
    return m_activeIndex.isValid() && QModelIndex(m_activeIndex) == index && !description(index).isEmpty();
}

void RssItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);

    ItemDocument document(m_font);
    QAbstractTextDocumentLayout::PaintContext context;
    painter->save();

    const bool selected = opt.state & QStyle::State_Selected;
    if (selected) {
        painter->fillRect(opt.rect, opt.palette.brush(QPalette::Highlight));
    } else {
        QStyleOptionViewItem background = opt;
        // With the text cleared, the style draws the row's background but not the item's own text
        // beneath the rich text.
        background.text.clear();
        const QWidget *widget = opt.widget;
        QStyle *style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, painter, widget);
    }

    painter->setPen(QPen(QColor(QStringLiteral("#bfbfbf")), 1, Qt::SolidLine));
    painter->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
    // The document layout draws from the origin, so the painter is moved to the row's corner. The
    // fill and the separator above use view coordinates and have to come first.
    painter->translate(opt.rect.topLeft());

    QColor color;
    QString html;
    if (selected) {
        color = (opt.state & QStyle::State_Active) ? opt.palette.color(QPalette::HighlightedText)
                                                   : opt.palette.color(QPalette::Inactive, QPalette::HighlightedText);
        html = itemHtml(index, true);
    } else {
        const QVariant foreground = index.data(Qt::ForegroundRole);
        color = foreground.isValid() ? foreground.value<QColor>() : opt.palette.color(QPalette::Link);
        html = itemHtml(index, false);
    }

    document.setHtml(html);
    document.setTextWidth(opt.rect.width());
    // Text without a colour of its own takes the Text role of this palette, not the painter's pen.
    context.palette.setColor(QPalette::Text, color);
    document.documentLayout()->draw(painter, context);
    painter->restore();
}

QSize RssItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    ItemDocument document(m_font);
    document.setHtml(itemHtml(index, showsExpanded(index)));
    // The width must be set before the size is read, because the height depends on where the lines
    // wrap.
    document.setTextWidth(layoutWidth(option));
    return document.size().toSize();
}

void RssItemDelegate::setActiveIndex(const QModelIndex &index)
{
    // Setting the same index again emits nothing, which spares the view a needless layout.
    if (QModelIndex(m_activeIndex) == index)
        return;
    m_activeIndex = index;
    // The item grows: the list lays its items out again.
    emit sizeHintChanged(index);
}

void RssItemDelegate::followSelection(const QItemSelection &selected)
{
    // Only an item that becomes selected expands; a cleared selection leaves the last one open.
    const QModelIndexList indexes = selected.indexes();
    // If several cells become selected at once, the first one decides, and column 0 of its row
    // stands for the whole row.
    if (!indexes.isEmpty())
        setActiveIndex(indexes.first().sibling(indexes.first().row(), 0));
}
