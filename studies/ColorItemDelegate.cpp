/*
 * Gives colour cells a swatch combo as their editor and leaves other value types to Qt's default
 * factory, by routing both factory calls on the value type.
 */
#include "studies/ColorItemDelegate.h"

#include "studies/SwatchComboBox.h"

#include <QItemEditorFactory>

namespace {

// Colours open a swatch combo; every other type falls back to Qt's standard editors.
class SwatchEditorFactory : public QItemEditorFactory
{
public:
    SwatchEditorFactory() { registerEditor(QVariant::Color, new QStandardItemEditorCreator<SwatchComboBox>()); }

    QWidget *createEditor(int userType, QWidget *parent) const override
    {
        if (userType == QVariant::Color)
            return QItemEditorFactory::createEditor(userType, parent);
        return QItemEditorFactory::defaultFactory()->createEditor(userType, parent);
    }

    // Must branch exactly as createEditor does, because the delegate uses this name to move the
    // value into and out of the editor created there.
    QByteArray valuePropertyName(int userType) const override
    {
        if (userType == QVariant::Color)
            return QItemEditorFactory::valuePropertyName(userType);
        return QItemEditorFactory::defaultFactory()->valuePropertyName(userType);
    }
};

} // namespace

ColorItemDelegate::ColorItemDelegate(QObject *parent)
    : QStyledItemDelegate(parent), m_factory(new SwatchEditorFactory)
{
    // The delegate does not take ownership of the factory, so m_factory has to keep it alive.
    setItemEditorFactory(m_factory.get());
}

ColorItemDelegate::~ColorItemDelegate() = default;
