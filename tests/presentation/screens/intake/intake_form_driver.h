#pragma once

#include "platform/file_picker.h"
#include "presentation/widgets/forms/shared_form_widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

// Drives an intake form's fields by their labels, as a user finds them.
namespace intake_form_driver {

// Answers the file-open dialog without a window.
class ListFilePicker : public FilePicker {
public:
    QStringList answer;
    QCoro::Task<QStringList> pickFiles(QWidget *, QString, QStringList, bool) override { co_return answer; }
};

// The `which`-th text field labelled `label` (with or without the required star).
inline FormTextField *field(const QWidget *form, const QString &label, int which = 0)
{
    int seen = 0;
    for (FormTextField *f : form->findChildren<FormTextField *>()) {
        const QString shown = f->label()->text();
        if ((shown == label || shown == label + QStringLiteral(" *")) && seen++ == which)
            return f;
    }
    return nullptr;
}

inline void type(const QWidget *form, const QString &label, const QString &text)
{
    FormTextField *f = field(form, label);
    QVERIFY2(f, qPrintable(label));
    QTest::keyClicks(f->lineEdit(), text);
}

inline void choose(const QWidget *form, const QString &label, const QString &option)
{
    for (FormDropdownField *f : form->findChildren<FormDropdownField *>()) {
        if (f->label()->text() != label + QStringLiteral(" *") && f->label()->text() != label)
            continue;
        const int index = f->comboBox()->findText(option);
        QVERIFY2(index >= 0, qPrintable(option));
        f->comboBox()->setCurrentIndex(index);
        Q_EMIT f->comboBox()->activated(index);
        return;
    }
    QFAIL(qPrintable(QStringLiteral("no drop-down ") + label));
}

} // namespace intake_form_driver
