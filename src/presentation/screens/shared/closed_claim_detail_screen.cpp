/*
 * Builds the read-only page of one closed claim: a reopen button, a "Case Close Details" box that
 * showCloseDetails fills, and later the claim cards with staged document and comment parts that
 * setSections adds. ClosedClaimRules, built by health, motor or tpp, supplies the title prefix,
 * the sidebar flags, whether the reopen button carries an icon and the colour of each case result.
 * The constructor ends the page's column with a stretch; setSections takes that last item out,
 * appends its parts and closes with a new stretch, so it relies on the stretch still being last.
 * Reopening goes through a dialog, and m_reopening keeps a second one from opening while the first
 * is up.
 */
#include "presentation/screens/shared/closed_claim_detail_screen.h"

#include "core/utils/logging.h"
#include "presentation/overlay/message_bar.h"
#include "presentation/shell/shared_layout.h"
#include "presentation/theme/app_theme.h"
#include "presentation/theme/container_style.h"
#include "presentation/widgets/claim/reopen_claim_dialog.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/common/staged_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
// Result shades; kGrey is also what colourOf gives for any result the rules don't list.
const QColor kGreen = QColor::fromRgba(0xFF4CAF50);
const QColor kRed = QColor::fromRgba(0xFFF44336);
const QColor kOrange = QColor::fromRgba(0xFFFF9800);
const QColor kBlue = QColor::fromRgba(0xFF2196F3);
const QColor kPurple = QColor::fromRgba(0xFF9C27B0);
const QColor kGrey = QColor::fromRgba(0xFF9E9E9E);
const QColor kDarkGreen = QColor::fromRgb(0x38, 0x8E, 0x3C);
constexpr std::chrono::seconds kMessageDuration{4};

// Plain text shows any markup in claim data as typed; the label wraps and can be selected with the
// mouse for copying.
QLabel *text(const QString &shown, TextRole role, bool bold = false)
{
    auto *label = new QLabel(shown);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    TextStyle style = AppTheme::textStyle(role);
    if (bold)
        style = style.withWeight(QFont::Bold);
    style.applyTo(label);
    return label;
}

// Sets only the WindowText role, so a style sheet on the label or a parent still wins over it, as
// in showCloseDetails.
void colour(QLabel *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// The object name makes the sheet's selector match this label alone; only the top corners are
// rounded so the box below, whose corners are {0, 0, 8, 8}, joins it into one card.
QLabel *band(const QString &title, const QColor &background, const char *name)
{
    QLabel *label = text(title, TextRole::titleMedium, true);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QStringLiteral("QLabel#%1 { background: %2; color: white; border-top-left-radius: 8px;"
                                        " border-top-right-radius: 8px; padding: 10px 16px; }")
                             .arg(QString::fromLatin1(name), background.name()));
    return label;
}

// A caption over its value, as one labelled box of the close details.
QWidget *labelledBox(const QString &caption, QWidget *value)
{
    auto *box = new QWidget();
    auto *column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(text(caption, TextRole::titleSmall, true));
    column->addWidget(value);
    return box;
}
} // namespace

// Lower-cases the result and takes the first listed key equal to it; all keys are lower-case, so
// "Total Loss" under motor gives kRed, while "Pending" or an empty result gives kGrey.
QColor ClosedClaimRules::colourOf(const QString &caseResult) const
{
    const QString key = caseResult.toLower();
    for (const auto &[result, shade] : resultColours) {
        if (result == key)
            return shade;
    }
    return kGrey;
}

// Only health sets isHealth, and its reopen button has no icon.
ClosedClaimRules ClosedClaimRules::health()
{
    ClosedClaimRules rules;
    rules.line = ClaimTypes::health;
    rules.titlePrefix = QStringLiteral("Health Claim Details - ");
    rules.isHealth = true;
    rules.resultColours = {{QStringLiteral("approved"), kGreen},     {QStringLiteral("rejected"), kRed},
                           {QStringLiteral("partial"), kOrange},     {QStringLiteral("settled"), kBlue},
                           {QStringLiteral("withdrawn"), kPurple},   {QStringLiteral("no cooperation"), kRed}};
    return rules;
}

// Only motor sets isMotor; "no cooperation" is red here as in the other lines, but "withdrawn" is
// grey.
ClosedClaimRules ClosedClaimRules::motor()
{
    ClosedClaimRules rules;
    rules.line = ClaimTypes::motor;
    rules.titlePrefix = QStringLiteral("Motor Claim Details - ");
    rules.isMotor = true;
    rules.reopenIcon = true;
    rules.resultColours = {{QStringLiteral("total loss"), kRed},   {QStringLiteral("partial loss"), kOrange},
                           {QStringLiteral("theft"), kPurple},     {QStringLiteral("no cooperation"), kRed},
                           {QStringLiteral("withdrawn"), kGrey},   {QStringLiteral("settled"), kGreen}};
    return rules;
}

// Neither sidebar flag is set for this line, so the frame gets isMotor and isHealth both false.
ClosedClaimRules ClosedClaimRules::tpp()
{
    ClosedClaimRules rules;
    rules.line = ClaimTypes::tpp;
    rules.titlePrefix = QStringLiteral("TPP Claim Details - ");
    rules.reopenIcon = true;
    rules.resultColours = {{QStringLiteral("payable"), kGreen},       {QStringLiteral("reputed"), kOrange},
                           {QStringLiteral("no cooperation"), kRed},  {QStringLiteral("withdrawn"), kPurple},
                           {QStringLiteral("settled"), kBlue}};
    return rules;
}

// Keeps what follows the first "//", rejoining later separators: "A//B//C" gives "B//C". Text
// without "//" comes back unchanged, and "A//" gives an empty string, which showCloseDetails shows
// as kNoComment.
QString ClosedClaimDetailScreen::parseCaseCloseComments(const QString &text)
{
    if (text.isEmpty())
        return text;
    const QStringList parts = text.split(QStringLiteral("//"));
    if (parts.size() > 1)
        return parts.mid(1).join(QStringLiteral("//"));
    return text;
}

ClosedClaimDetailScreen::ClosedClaimDetailScreen(AppScope &scope, ClosedClaimRules rules, QString claimNumber,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_scope(scope)
    , m_rules(std::move(rules))
    , m_claimNumber(std::move(claimNumber))
{
    m_reopenButton = new QPushButton(QStringLiteral("Reopen Claim"));
    m_reopenButton->setObjectName(QStringLiteral("reopenClaim"));
    m_reopenButton->setProperty("variant", QStringLiteral("success"));
    if (m_rules.reopenIcon)
        m_reopenButton->setIcon(PaintedIcon::icon(Glyph::openInNew, Qt::white, 18));
    m_reopenButton->setIconSize(QSize(18, 18));
    m_reopenButton->setCursor(Qt::PointingHandCursor);
    // The task runs on; its result is dropped, and the screen is the context of the connection.
    connect(m_reopenButton, &QPushButton::clicked, this, [this] {
        auto task = showReopenDialog();
        QCoro::connect(std::move(task), this, [](bool) {});
    });
    auto *reopenRow = new QHBoxLayout();
    reopenRow->addStretch(1);
    reopenRow->addWidget(m_reopenButton);

    // These labels start empty; showCloseDetails fills them and may refill them.
    m_comment = text(QString(), TextRole::bodyMedium);
    m_comment->setObjectName(QStringLiteral("closeComment"));
    m_result = text(QString(), TextRole::bodyMedium, true);
    m_result->setObjectName(QStringLiteral("caseResult"));
    // The result label sits in its own box so a sheet can draw a tinted background and border
    // around it.
    m_resultBox = new QWidget();
    m_resultBox->setObjectName(QStringLiteral("caseResultBox"));
    auto *resultLayout = new QHBoxLayout(m_resultBox);
    resultLayout->setContentsMargins(10, 6, 10, 6);
    resultLayout->addWidget(m_result);
    m_date = text(QString(), TextRole::bodyMedium);
    m_date->setObjectName(QStringLiteral("closeDate"));

    auto *details = new QWidget();
    auto *detailsColumn = new QVBoxLayout(details);
    detailsColumn->setContentsMargins(16, 16, 16, 16);
    detailsColumn->setSpacing(12);
    detailsColumn->addWidget(labelledBox(QStringLiteral("Case Close Comment:"), m_comment));
    detailsColumn->addWidget(labelledBox(QStringLiteral("Case Result:"), m_resultBox));
    detailsColumn->addWidget(labelledBox(QStringLiteral("Case Close Date:"), m_date));
    ContainerStyle::Options box;
    box.corners = ContainerStyle::Corners{0, 0, 8, 8};

    auto *body = new QWidget();
    // The cards, case files and comments join below the fold: the page grows
    // downwards, and what is already drawn above stays as it is.
    body->setAttribute(Qt::WA_StaticContents);
    m_column = new QVBoxLayout(body);
    m_column->setContentsMargins(16, 16, 16, 16);
    m_column->setSpacing(0);
    m_column->addLayout(reopenRow);
    m_column->addSpacing(12);
    m_column->addWidget(band(QStringLiteral("Case Close Details"), kDarkGreen, "caseCloseHeader"));
    m_column->addWidget(new ContainerStyle(details, box));
    m_column->addSpacing(16);
    // Keeps the content at the top of the scrolling body; setSections replaces this stretch.
    m_column->addStretch(1);
    SharedLayout::Config frame;
    frame.child = SharedLayout::scrollingBody(body);
    frame.showSidebar = true;
    frame.title = m_rules.titlePrefix + m_claimNumber;
    frame.isMotor = m_rules.isMotor;
    frame.isHealth = m_rules.isHealth;
    m_frame = new SharedLayout(frame);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_frame);
}

// Must follow the constructor with the closing stretch still the column's last item, since that
// item is removed without a check.
void ClosedClaimDetailScreen::setSections(QWidget *cards, PartMaker documents, PartMaker comments)
{
    ContainerStyle::Options box;
    box.padding = QMargins(16, 16, 16, 16);
    box.corners = ContainerStyle::Corners{0, 0, 8, 8};
    // In place of the stretch that closes the column; it closes it again
    // after the parts made in later turns.
    delete m_column->takeAt(m_column->count() - 1);
    // Same band shape as the close details, in its own colour and with its own object name.
    m_column->addWidget(band(QStringLiteral("Claim Details"), QColor::fromRgb(0x2E, 0xC4, 0xB6), "claimDetailsHeader"));
    auto *cardBox = new ContainerStyle(cards, box);
    // Both the cards and their box are marked static, so growing the page below them doesn't
    // repaint what is drawn.
    cards->setAttribute(Qt::WA_StaticContents);
    cardBox->setAttribute(Qt::WA_StaticContents);
    m_column->addWidget(cardBox);
    m_column->addSpacing(16);
    // Below the cards, and after them in turn: the cards may still be
    // joining the page. Each is made inside the page's column.
    StagedParts::addInside(m_column, std::move(documents));
    m_column->addSpacing(16);
    StagedParts::addInside(m_column, std::move(comments));
    // Closes the column again so the parts stay at the top.
    m_column->addStretch(1);
}

void ClosedClaimDetailScreen::showCloseDetails(const CloseDetails &details)
{
    const QString comment = parseCaseCloseComments(details.comment);
    // An empty comment after parsing shows as the grey italic placeholder; a later call with a
    // real comment must undo the italic, which is why both branches set the font.
    if (comment.isEmpty()) {
        m_comment->setText(QString::fromLatin1(kNoComment));
        colour(m_comment, kGrey);
        QFont italic = m_comment->font();
        italic.setItalic(true);
        m_comment->setFont(italic);
    } else {
        m_comment->setText(comment);
        colour(m_comment, Qt::black);
        QFont upright = m_comment->font();
        upright.setItalic(false);
        m_comment->setFont(upright);
    }
    // colourOf runs on the raw result, so "N/A" shown for an empty one is grey; the box background
    // below uses alpha 26 of 255, about a tenth of the shade.
    const QColor shade = m_rules.colourOf(details.result);
    m_result->setText(details.result.isEmpty() ? QStringLiteral("N/A") : details.result);
    colour(m_result, shade);
    // The box's sheet colours its text too: a sheet on a parent overrides a child's palette.
    m_resultBox->setStyleSheet(QStringLiteral("QWidget#caseResultBox { background: rgba(%1, %2, %3, 26);"
                                              " border: 1px solid %4; border-radius: 6px; }"
                                              " QLabel#caseResult { color: %4; }")
                                   .arg(shade.red())
                                   .arg(shade.green())
                                   .arg(shade.blue())
                                   .arg(shade.name()));
    // An empty date shows "N/A" in grey; a given one is shown as it comes, in black.
    m_date->setText(details.date.isEmpty() ? QStringLiteral("N/A") : details.date);
    colour(m_date, details.date.isEmpty() ? kGrey : Qt::black);
}

// Logs the error and shows it to the user in a failure bar for kMessageDuration, four seconds.
void ClosedClaimDetailScreen::reportReloadFailure(const QString &error)
{
    qCWarning(lcClaims).noquote() << "❌ Error refreshing claim data:" << error;
    MessageBar::show(this, QStringLiteral("Failed to refresh claim data: ") + error, MessageKind::failure,
                     kMessageDuration);
}

// Gives false at once while a dialog is already open; otherwise it gives whatever the dialog
// reports, passing it the claim number, m_reopenComment and m_reopen.
QCoro::Task<bool> ClosedClaimDetailScreen::showReopenDialog()
{
    if (m_reopening)
        co_return false;
    // The screen may be destroyed while the dialog is awaited; the flag is cleared only if it
    // still exists, and the dialog's result is returned either way.
    QPointer<ClosedClaimDetailScreen> self(this);
    m_reopening = true;
    auto dialog = ReopenClaimDialog::open(this, m_claimNumber, m_reopenComment, m_reopen);
    const bool reopened = co_await std::move(dialog);
    if (self)
        m_reopening = false;
    co_return reopened;
}
