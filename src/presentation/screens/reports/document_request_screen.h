#pragma once

#include "presentation/screens/reports/document_forms.h"
#include "presentation/widgets/forms/form_controls.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <utility>

class BusyButton;
class FormTextField;
class QLineEdit;
class SharedLayout;

// A full-page form on which the backend is asked to generate one document
// for one claim: the fields of a DocumentFormSpec prefilled with given
// texts, checked only when the generate button is pressed, then one request.
// Success returns to the screen below; a failure keeps every field.
class DocumentRequestScreen : public QWidget {
    Q_OBJECT
public:
    DocumentRequestScreen(DocumentFormSpec spec, ClaimKey claim, const OrderedTextMap &initial,
                          QWidget *parent = nullptr);

    const DocumentFormSpec &spec() const { return m_spec; }
    const ClaimKey &claim() const { return m_claim; }
    // The current texts of every key, in their first order.
    OrderedTextMap values() const;
    QString text(const QString &key) const;
    TextController *controller(const QString &key) const;
    // The field that shows `key`; null when this form does not show it.
    FormTextField *field(const QString &key) const;
    BusyButton *generateButton() const { return m_generate; }
    QLineEdit *claimNumberLine() const { return m_claimNumberLine; }
    SharedLayout *frame() const { return m_frame; }
    bool isBusy() const { return m_busy; }

    // Checks every field; when all pass, sends the request (the button's action).
    QCoro::Task<> callGenerateRti();

private:
    QWidget *buildField(const DocumentField &field);
    QWidget *buildHeader();
    QCoro::Task<> pickDate(QString key);
    QCoro::Task<> pickTime(QString key);
    void clearSomeFields();
    void setBusy(bool busy);
    void report(const QString &text, bool success);
    // Still on the navigator's stack (or, outside one, still alive).
    bool isStillShown() const;

    DocumentFormSpec m_spec;
    ClaimKey m_claim;
    FormKey m_formKey;
    QList<std::pair<QString, TextController *>> m_c;
    QList<std::pair<QString, FormTextField *>> m_fields;
    QLineEdit *m_claimNumberLine = nullptr;
    BusyButton *m_generate = nullptr;
    SharedLayout *m_frame = nullptr;
    bool m_busy = false;
};
