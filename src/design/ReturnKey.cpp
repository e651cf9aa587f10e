/*
 * Stores the mark as a dynamic property on the button itself, so it goes when the button does, and
 * finds it again by walking the widget tree.
 */
#include "design/ReturnKey.h"

#include <QAbstractButton>

namespace {

constexpr const char* returnKeyProperty = "vk.answersReturn";

} // namespace

namespace ReturnKey {

void mark(QAbstractButton* button)
{
    if (button)
        button->setProperty(returnKeyProperty, true);
}

bool answers(const QWidget* widget) { return widget && widget->property(returnKeyProperty).toBool(); }

QAbstractButton* find(QWidget* root)
{
    if (!root)
        return nullptr;
    // A marked root that is no button doesn't end the search; its children are still tried.
    if (answers(root))
        if (auto* button = qobject_cast<QAbstractButton*>(root))
            return button;
    for (QObject* child : root->children())
        if (child->isWidgetType())
            if (QAbstractButton* found = find(static_cast<QWidget*>(child)))
                return found;
    return nullptr;
}

} // namespace ReturnKey
