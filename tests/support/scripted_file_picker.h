#pragma once

#include "platform/file_picker.h"

#include <QList>
#include <QStringList>

#include <deque>

// Answers the file-open dialog from a script of picks, one per call, and
// keeps what each call asked for. An empty script answers as a cancel.
class ScriptedPicker : public FilePicker {
public:
    std::deque<QStringList> picks;
    QList<QStringList> extensionsAsked;
    bool multipleAsked = false;

    QCoro::Task<QStringList> pickFiles(QWidget *, QString, QStringList extensions, bool allowMultiple) override
    {
        extensionsAsked << extensions;
        multipleAsked = allowMultiple;
        if (picks.empty())
            co_return QStringList();
        QStringList next = picks.front();
        picks.pop_front();
        co_return next;
    }
};
