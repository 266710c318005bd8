#pragma once

#include "presentation/cubits/claims/current_claim.h"
#include "presentation/widgets/forms/form_controls.h"
#include "presentation/widgets/forms/shared_form_widgets.h"
#include "support/fake_backend.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>

#include <memory>
#include <optional>

// What the claim page tests share: a loader that counts its calls, the cards
// in a scrolling window, typing as the user does and the writes sent.
namespace claim_page_test {

template <typename Record>
struct LoaderLog {
    int loads = 0;
    std::optional<Record> answer;
};

template <typename Record>
typename CurrentClaim<Record>::Loader countingLoader(std::shared_ptr<LoaderLog<Record>> log)
{
    return [log]() -> QCoro::Task<std::optional<Record>> {
        ++log->loads;
        // A copy: QCoro's return_value moves from any non-const lvalue it is given.
        std::optional<Record> answer = log->answer;
        co_return answer;
    };
}

// The cards are taller than the window: the page scrolls them.
inline QWidget *scrolled(QWidget *content)
{
    auto *scroll = new QScrollArea();
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    return scroll;
}

// Text as the user types it (one-line fields follow only user edits).
inline void typeInto(FormTextField *field, const QString &text)
{
    if (QLineEdit *line = field->lineEdit()) {
        line->setText(text);
        Q_EMIT line->textEdited(text);
    } else {
        field->textEdit()->setPlainText(text);
    }
}

inline QString fieldText(FormTextField *field)
{
    return field->lineEdit() ? field->lineEdit()->text() : field->textEdit()->toPlainText();
}

// The requests the page sent besides its fetches.
inline QList<FakeBackend::Request> writesTo(const FakeBackend &backend)
{
    QList<FakeBackend::Request> writes = backend.requests();
    writes.removeIf([](const FakeBackend::Request &request) { return request.method == QLatin1String("GET"); });
    return writes;
}

} // namespace claim_page_test
