/*
 * Collects lists of providers (hospitals, pharmacies and similar) for an intake form. ProviderKind
 * carries the texts that name one kind. ProviderRows holds the kind, the three input controllers,
 * the added rows and the last error, and emits changed() after each add attempt or removal.
 * ProviderBlock is the widget for one ProviderRows: its Add button calls add(), and every
 * changed() rebuilds the error line and all row cards from the model. Each card's delete button
 * calls remove() with its row index.
 */
#include "presentation/screens/intake/provider_rows.h"

#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/painted_icon.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Kinds named like "Pharmacy" / "pharmacy" / "Pharmacies".
ProviderKind kindOf(const QString &title, const QString &word, const QString &label, const QString &plural,
                    const QString &errorWord)
{
    // Example: kindOf("Other Consultation", "Consultation", "Consultation", "Consultations",
    // "consultation") gives "Other Consultation Information", "Add Other Consultation Details",
    // "Consultation Name", "Consultation Address", "Consultation Location", "Add Consultation",
    // "Added Consultations:" and "Please fill in consultation name and address".
    return ProviderKind{title + QStringLiteral(" Information"),
                        QStringLiteral("Add ") + title + QStringLiteral(" Details"),
                        label + QStringLiteral(" Name"),
                        label + QStringLiteral(" Address"),
                        label + QStringLiteral(" Location"),
                        QStringLiteral("Add ") + word,
                        QStringLiteral("Added ") + plural + QLatin1Char(':'),
                        QStringLiteral("Please fill in ") + errorWord + QStringLiteral(" name and address")};
}

} // namespace

ProviderKind ProviderKind::hospital()
{
    return kindOf(QStringLiteral("Hospital"), QStringLiteral("Hospital"), QStringLiteral("Hospital"),
                  QStringLiteral("Hospitals"), QStringLiteral("hospital"));
}

const QList<ProviderKind> &ProviderKind::healthKinds()
{
    // Built once on the first call and then shared. The order is Hospital, Other Consultation,
    // Pharmacy, Pathology, Radiology, Occupation, and the first entry has the same texts
    // hospital() gives.
    static const QList<ProviderKind> kinds{
        hospital(),
        kindOf(QStringLiteral("Other Consultation"), QStringLiteral("Consultation"), QStringLiteral("Consultation"),
               QStringLiteral("Consultations"), QStringLiteral("consultation")),
        kindOf(QStringLiteral("Pharmacy"), QStringLiteral("Pharmacy"), QStringLiteral("Pharmacy"),
               QStringLiteral("Pharmacies"), QStringLiteral("pharmacy")),
        kindOf(QStringLiteral("Pathology"), QStringLiteral("Pathology"), QStringLiteral("Pathology"),
               QStringLiteral("Pathologies"), QStringLiteral("pathology")),
        kindOf(QStringLiteral("Radiology"), QStringLiteral("Radiology"), QStringLiteral("Radiology"),
               QStringLiteral("Radiologies"), QStringLiteral("radiology")),
        kindOf(QStringLiteral("Occupation"), QStringLiteral("Occupation"), QStringLiteral("Occupation"),
               QStringLiteral("Occupations"), QStringLiteral("occupation")),
    };
    return kinds;
}

// ---- ProviderRows ----

ProviderRows::ProviderRows(ProviderKind kind, QObject *parent)
    : QObject(parent)
    , m_kind(std::move(kind))
{
}

void ProviderRows::add()
{
    // Name and address are required; location is not. A refused add keeps the typed texts and
    // shows the kind's missing text. Duplicate rows are accepted.
    if (nameController.isEmpty() || addressController.isEmpty()) {
        m_error = m_kind.missingText;
        Q_EMIT changed();
        return;
    }
    m_rows.append({nameController.text(), addressController.text(), locationController.text()});
    // The fields are cleared and the error dropped only after the row is stored.
    nameController.clear();
    addressController.clear();
    locationController.clear();
    m_error.reset();
    Q_EMIT changed();
}

void ProviderRows::remove(int index)
{
    // An out-of-range index is ignored without a changed() signal.
    if (index < 0 || index >= m_rows.size())
        return;
    m_rows.removeAt(index);
    Q_EMIT changed();
}

// ---- ProviderBlock ----

ProviderBlock::ProviderBlock(ProviderRows &rows, QWidget *parent)
    : QWidget(parent)
    , m_rows(rows)
{
    const ProviderKind &kind = rows.kind();
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);

    auto *heading = new QLabel(kind.heading, this);
    AppTheme::textStyle(TextRole::titleMedium).withSize(16).withWeight(QFont::Bold).applyTo(heading);
    column->addWidget(heading);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("providerError"));
    m_error->setTextFormat(Qt::PlainText);
    AppTheme::textStyle(TextRole::bodyMedium).withColor(AppColors::error()).applyTo(m_error);
    column->addWidget(m_error);

    // Each field uses the optional validator; add() enforces name and address itself.
    m_name = SharedFormWidgets::buildFormField(rows.nameController, kind.nameLabel,
                                               {.validator = BaseClaimFormState::validateOptional});
    m_address = SharedFormWidgets::buildFormField(rows.addressController, kind.addressLabel,
                                                  {.validator = BaseClaimFormState::validateOptional});
    m_location = SharedFormWidgets::buildFormField(rows.locationController, kind.locationLabel,
                                                   {.validator = BaseClaimFormState::validateOptional});
    column->addWidget(m_name);
    column->addWidget(m_address);
    auto *locationRow = new QHBoxLayout();
    locationRow->setSpacing(16);
    locationRow->addWidget(m_location, 1);
    // Made without a parent so the layout places it after the location in the Tab order.
    m_add = new QPushButton(PaintedIcon::icon(Glyph::plus, Qt::white), kind.addButton);
    m_add->setProperty("variant", QStringLiteral("accent"));
    m_add->setAutoDefault(false);
    m_add->setMinimumHeight(40);
    // Level with the input, above the location field's bottom margin.
    auto *addColumn = new QVBoxLayout();
    addColumn->addStretch(1);
    addColumn->addWidget(m_add);
    addColumn->addSpacing(16);
    locationRow->addLayout(addColumn);
    column->addLayout(locationRow);

    m_listHeading = new QLabel(kind.listHeading, this);
    AppTheme::textStyle(TextRole::titleSmall).withWeight(QFont::Bold).applyTo(m_listHeading);
    column->addWidget(m_listHeading);
    m_cards = new QWidget(this);
    auto *cards = new QVBoxLayout(m_cards);
    cards->setContentsMargins(0, 0, 0, 0);
    cards->setSpacing(8);
    column->addWidget(m_cards);

    // Guarded, so a click after the rows object is destroyed does nothing.
    QPointer<ProviderRows> state(&rows);
    connect(m_add, &QPushButton::clicked, this, [state] {
        if (state)
            state->add();
    });
    // The first refresh sets the initial state: the error line hidden, and the heading and cards
    // hidden while there are no rows.
    connect(&rows, &ProviderRows::changed, this, &ProviderBlock::refresh);
    refresh();
}

QWidget *ProviderBlock::section(ProviderRows &rows)
{
    // The block is created without a parent and handed to the shared section builder under the
    // kind's section title.
    return SharedFormWidgets::buildSection(rows.kind().sectionTitle, Qt::white, {new ProviderBlock(rows)},
                                           PaintedIcon::icon(Glyph::addCircle, Qt::white));
}

QList<QWidget *> ProviderBlock::cards() const
{
    QList<QWidget *> list;
    QLayout *layout = m_cards->layout();
    // Only layout items that hold a widget are returned, in layout order.
    for (int i = 0; i < layout->count(); ++i) {
        if (QWidget *card = layout->itemAt(i)->widget())
            list << card;
    }
    return list;
}

void ProviderBlock::refresh()
{
    // The error line is shown only while an error is set.
    m_error->setText(m_rows.error().value_or(QString()));
    m_error->setVisible(m_rows.error().has_value());
    const QList<ProviderEntry> &rows = m_rows.rows();
    m_listHeading->setVisible(!rows.isEmpty());
    m_cards->setVisible(!rows.isEmpty());

    QLayout *layout = m_cards->layout();
    // Every change rebuilds all cards from scratch. This keeps each card's captured index equal to
    // its row's position after a removal renumbers the rows.
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // Deleted later: its own delete button may be what called us.
            old->hide();
            // Hidden and unparented first, so the old card leaves the screen and m_cards at once,
            // before the deferred delete runs.
            old->setParent(nullptr);
            old->deleteLater();
        }
        delete item;
    }
    QPointer<ProviderRows> state(&m_rows);
    for (int index = 0; index < rows.size(); ++index) {
        const ProviderEntry &row = rows.at(index);
        auto *card = new QFrame(m_cards);
        card->setObjectName(QStringLiteral("providerCard"));
        card->setStyleSheet(QStringLiteral(
            "QFrame#providerCard { background: #FAFAFA; border: 1px solid #E0E0E0; border-radius: 8px; }"));
        auto *line = new QHBoxLayout(card);
        line->setContentsMargins(12, 8, 6, 8);
        auto *texts = new QVBoxLayout();
        texts->setSpacing(2);
        auto *name = new QLabel(row.name, card);
        // Plain text, so provider names and addresses always show literally and are never read as
        // rich text.
        name->setTextFormat(Qt::PlainText);
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        AppTheme::textStyle(TextRole::bodyLarge).withWeight(QFont::Bold).applyTo(name);
        texts->addWidget(name);
        auto *address = new QLabel(row.address, card);
        address->setTextFormat(Qt::PlainText);
        address->setTextInteractionFlags(Qt::TextSelectableByMouse);
        address->setWordWrap(true);
        texts->addWidget(address);
        // The location line appears only for rows that have a location.
        if (!row.location.isEmpty()) {
            auto *location = new QLabel(QStringLiteral("Location: ") + row.location, card);
            location->setTextFormat(Qt::PlainText);
            location->setTextInteractionFlags(Qt::TextSelectableByMouse);
            AppTheme::textStyle(TextRole::bodySmall).withColor(AppColors::mutedText()).applyTo(location);
            texts->addWidget(location);
        }
        line->addLayout(texts, 1);
        auto *remove = new QToolButton(card);
        remove->setObjectName(QStringLiteral("removeProvider"));
        remove->setIcon(PaintedIcon::icon(Glyph::bin, AppColors::error(), 20));
        remove->setIconSize(QSize(20, 20));
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        remove->setToolTip(QStringLiteral("Delete"));
        // Names the row for assistive tools, for example "Delete City Hospital".
        remove->setAccessibleName(QStringLiteral("Delete ") + row.name);
        // The index is captured by value. It stays correct because any removal rebuilds every card
        // with fresh indexes.
        connect(remove, &QToolButton::clicked, this, [state, index] {
            if (state)
                state->remove(index);
        });
        line->addWidget(remove, 0, Qt::AlignVCenter);
        layout->addWidget(card);
    }
}
