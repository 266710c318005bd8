/*
 * Builds the lists' search box: a placeholder, an accessible name, a tinted magnifier at the
 * start, an optional clear button and a 40 px minimum height. The field has no parent, so the
 * caller must place it.
 */
#include "presentation/widgets/common/search_field.h"

#include "presentation/theme/app_theme.h"
#include "presentation/theme/svg_icon.h"

QLineEdit *SearchField::make(const QString &hint, const QString &accessibleName, Clear clear)
{
    auto *field = new QLineEdit;
    field->setPlaceholderText(hint);
    field->setAccessibleName(accessibleName);
    field->setClearButtonEnabled(clear == Clear::button);
    field->addAction(SvgIcon::icon(QStringLiteral(":/svg/search.svg"), AppColors::mutedText()),
                     QLineEdit::LeadingPosition);
    field->setMinimumHeight(40);
    return field;
}
