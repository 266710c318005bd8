/*
 * Helpers that assemble the claim screens. build puts a padded, scrolling column into a
 * SharedLayout with the sidebar, then fills it: the top parts at once and the rest through
 * StagedParts. place and fill give a named slot whose one panel can be swapped. actionButton,
 * detailsBlock and card give the styled buttons, the teal Claim Details block and the titled
 * section cards.
 */
#include "presentation/screens/shared/claim_page_frame.h"

#include "presentation/shell/shared_layout.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/common/staged_parts.h"

#include <QLabel>
#include <QPushButton>

#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

SharedLayout *ClaimPageFrame::build(QWidget *screen, const QList<QWidget *> &top, const QList<PartMaker> &later,
                                    const QString &title, bool isMotor, bool isHealth)
{
    // The frame is put together empty and in its screen, and the parts go in
    // after: a tree attached to a parent is restyled whole, so each part is
    // attached once, into its final place.
    auto *body = new QWidget();
    // Parts join below the fold: the page grows downwards, and what is
    // already drawn above stays as it is.
    body->setAttribute(Qt::WA_StaticContents);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(16);
    SharedLayout::Config frame;
    frame.child = SharedLayout::scrollingBody(body);
    frame.showSidebar = true;
    frame.title = title;
    frame.isMotor = isMotor;
    frame.isHealth = isHealth;
    auto *shown = new SharedLayout(frame, screen);
    for (QWidget *part : top)
        column->addWidget(part);
    // The top parts go in as ready widgets, in order; the later ones go in as makers that
    // StagedParts adds inside the same column.
    for (const PartMaker &make : later)
        StagedParts::addInside(column, make);
    // The closing stretch keeps the parts packed at the top when the page is shorter than the
    // view.
    column->addStretch(1);
    return shown;
}

QWidget *ClaimPageFrame::place(const QString &name, QWidget *parent)
{
    auto *place = new QWidget(parent);
    place->setObjectName(name);
    (new QVBoxLayout(place))->setContentsMargins(0, 0, 0, 0);
    return place;
}

void ClaimPageFrame::fill(QWidget *place, QWidget *panel)
{
    QLayout *layout = place->layout();
    // Each widget taken out is deleted along with its layout item, so the old panel is destroyed,
    // not just hidden.
    while (QLayoutItem *item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // A null panel leaves the slot empty.
    if (panel)
        layout->addWidget(panel);
}

QPushButton *ClaimPageFrame::actionButton(const QString &text, bool closes)
{
    auto *button = new QPushButton(text);
    // closes picks the red danger look with a close glyph; otherwise the button gets the orange
    // accent look with a description glyph.
    button->setProperty("variant", QString::fromLatin1(closes ? "danger" : "accent"));
    const QColor fill = closes ? AppColors::error() : QColor(QStringLiteral("#F27900"));
    button->setIcon(PaintedIcon::icon(closes ? Glyph::close : Glyph::description, Qt::white, 18));
    // The fill colour goes in through arg, and a disabled button turns grey whatever its variant.
    button->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; padding: 8px 14px;"
                                         " border-radius: 6px; } QPushButton:disabled { background: #BDBDBD; }")
                              .arg(fill.name()));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

QWidget *ClaimPageFrame::detailsBlock(QWidget *sections)
{
    auto *header = new QLabel(QStringLiteral("Claim Details"));
    header->setObjectName(QStringLiteral("claimDetailsHeader"));
    header->setStyleSheet(QStringLiteral("QLabel#claimDetailsHeader { background: #2EC4B6; color: white;"
                                         " border-top-left-radius: 8px; border-top-right-radius: 8px;"
                                         " padding: 10px 16px; }"));
    AppTheme::textStyle(TextRole::titleLarge).withWeight(QFont::Bold).withColor(Qt::white).applyTo(header);
    ContainerStyle::Options whole;
    whole.padding = QMargins(16, 16, 16, 16);
    // The top corners are square so the cards sit flush under the header, whose own top corners
    // are rounded at 8 px.
    whole.corners = ContainerStyle::Corners{0, 0, 8, 8};
    auto *cards = new ContainerStyle(sections, whole);
    // The cards below the fold join later: the block grows downwards.
    sections->setAttribute(Qt::WA_StaticContents);
    cards->setAttribute(Qt::WA_StaticContents);
    auto *block = new QWidget();
    block->setAttribute(Qt::WA_StaticContents);
    auto *column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(cards);
    return block;
}

QWidget *ClaimPageFrame::card(const QString &title, QWidget *content, QToolButton *headerAction, const CardLook &look)
{
    auto *inner = new QWidget();
    auto *layout = new QVBoxLayout(inner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(look.spacing);
    auto *header = new QHBoxLayout();
    auto *heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("sectionHeader"));
    // largeTitle picks both the text role and the size: 20 px instead of 18.
    AppTheme::textStyle(look.largeTitle ? TextRole::titleLarge : TextRole::titleMedium)
        .withSize(look.largeTitle ? 20 : 18)
        .withWeight(QFont::Bold)
        .applyTo(heading);
    // The heading takes the spare width, so any header action sits at the right edge.
    header->addWidget(heading, 1, Qt::AlignLeft | Qt::AlignVCenter);
    if (headerAction)
        header->addWidget(headerAction, 0, Qt::AlignRight | Qt::AlignVCenter);
    layout->addLayout(header);
    layout->addWidget(content);
    ContainerStyle::Options options;
    options.padding = QMargins(16, 16, 16, 16);
    // Radius and colour change only when the look sets them; otherwise the ContainerStyle defaults
    // stay.
    if (look.borderRadius)
        options.borderRadius = *look.borderRadius;
    if (look.color)
        options.color = *look.color;
    auto *box = new ContainerStyle(inner, options);
    box->setAccessibleName(title);
    return box;
}
