#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <memory>

class QWidget;

// The file-open dialog behind a small interface, so tests can answer it
// with a fake instead of a native window.
class FilePicker {
public:
    virtual ~FilePicker();

    // The full paths of the chosen files, in the order chosen; an empty list
    // when the user cancels. `extensions` (lower case, without the dot)
    // limits what is offered; an empty list offers every file. Throws when
    // the dialog cannot be shown.
    virtual QCoro::Task<QStringList> pickFiles(QWidget *parent, QString title, QStringList extensions,
                                               bool allowMultiple) = 0;

    // The shared picker: the one set (the application sets the desktop's
    // own dialog at start-up, tests a fake); without one, a picker that
    // throws, since there is nothing to show a dialog with.
    static std::shared_ptr<FilePicker> instance();
    static void setInstance(std::shared_ptr<FilePicker> picker);

    // "Documents (*.pdf *.PDF ...)" for the dialog; empty for no limit.
    static QString nameFilter(const QStringList &extensions);
};
