#pragma once

#include "data/services/duplicate_check_service.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>

class QTimer;

// One duplicate check of an intake form, as data: the request, how its
// answer reads, what it says, and when it runs.
struct DuplicateCheck {
    // What a check may decide before asking the backend.
    struct Precheck {
        bool send = true;
        // The field's warning from now on (none clears it).
        std::optional<QString> warning;
    };

    QString path;
    QString parameter;
    DuplicateCheckService::AnswerShape answer = DuplicateCheckService::AnswerShape::claimText;
    // The warning when the value is found: the whole text for a yes/no
    // answer, else the text before the claim number that holds the value.
    QString foundText;
    // A message bar for a found value: this text, the claim number and a copy
    // icon. Empty: no bar.
    QString barText;
    // Whether a found value becomes the field's warning (else only the bar).
    bool keepsWarning = true;
    std::chrono::milliseconds delay{500};
    // Whether the form's checking flag counts this check while it runs.
    bool setsChecking = true;
    // Asked with the trimmed, non-empty text before any request; none sends.
    std::function<Precheck(const QString &value)> precheck;
    // Run after a found value was applied, with the holding claim's number.
    std::function<void(const QString &claimNumber)> onFound;

    // The claim-number check every intake form runs: a yes/no answer (the
    // backend reads the number under "vehicle_number").
    static DuplicateCheck claimNumber(const QString &foundText = QStringLiteral("Claim Number Alredy exits"))
    {
        DuplicateCheck check;
        check.path = QString::fromLatin1(DuplicateCheckService::kClaimNumberPath);
        check.parameter = QString::fromLatin1(DuplicateCheckService::kClaimNumberParameter);
        check.answer = DuplicateCheckService::AnswerShape::boolean;
        check.foundText = foundText;
        return check;
    }
};

// The duplicate checks of one intake form. Every checked field reports its
// changes here; one debounce timer serves them all, so only the field edited
// last is checked when typing pauses. A warning belongs to the text it was
// found for: it counts only while its field (trimmed) still holds that text,
// and an answer about a text the field no longer holds is dropped. Bars show
// over the form's screen, and only while it is shown.
class DuplicateChecker : public QObject {
    Q_OBJECT
public:
    using FieldText = std::function<QString()>;

    static constexpr std::chrono::milliseconds kBarDuration{5000};
    static constexpr std::chrono::milliseconds kCopiedDuration{1000};

    // Bars show over `screen`; the checker belongs to `parent` (else the screen).
    explicit DuplicateChecker(QWidget *screen, QObject *parent = nullptr);
    ~DuplicateChecker() override;

    // Registers a checked field under `id`; `fieldText` reads its text now.
    void add(const QString &id, DuplicateCheck check, FieldText fieldText);

    // A change of a checked field: whatever is scheduled is dropped and this
    // field's check is scheduled after its delay.
    void fieldChanged(const QString &id, const QString &text);
    // Drops what is scheduled (the form closes).
    void cancel();
    bool isScheduled() const;
    // A check that sets the checking flag is out. The flag stays until the
    // last of them completes, so overlapping checks never hide a running one.
    bool isChecking() const { return m_running > 0; }

    // The field's warning while the field holds the text it was given for.
    std::optional<QString> warning(const QString &id) const;
    // Forgets a field's warning.
    void clearWarning(const QString &id);
    // The field's text (trimmed) is known to be taken, learnt otherwise than
    // by its check: it reads as if the check had found it.
    void markFound(const QString &id);

    // The bar of a found value: the text, the claim number and a copy icon
    // that puts the number on the clipboard.
    static void showFoundBar(const QWidget *screen, const QString &text, const QString &claimNumber);

Q_SIGNALS:
    // A field's warning may read differently now (redraw its error text).
    void warningChanged(const QString &id);
    void checkingChanged(bool checking);

private:
    struct Entry {
        DuplicateCheck check;
        FieldText fieldText;
        std::optional<QString> warning;
        QString warningFor; // the trimmed text the warning is about
    };

    void fire();
    QCoro::Task<> run(QString id, QString value);
    void setWarning(const QString &id, const std::optional<QString> &warning, const QString &about);
    void applyAnswer(const QString &id, const QString &value, const DuplicateCheckService::Answer &answer);
    bool stillHolds(const QString &id, const QString &value) const;

    QPointer<QWidget> m_screen;
    QHash<QString, Entry> m_entries;
    QTimer *m_timer;
    QString m_pendingId;
    QString m_pendingText;
    int m_running = 0;
};
