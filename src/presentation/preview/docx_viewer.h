#pragma once

#include "data/documents/docx_reader.h"
#include "presentation/preview/preview_views.h"

#include <QByteArray>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QStackedLayout;
class QTextEdit;

// Shows a DOCX document, held in memory or read from a file, as formatted
// text. The package is read off the window's thread; a document it cannot
// read shows a clear message in place of the text and goes to the error
// callback.
class DocxViewer : public QWidget {
    Q_OBJECT
public:
    DocxViewer(QByteArray bytes, qreal baseFontSize, std::function<void(const QString &)> onError,
               QWidget *parent = nullptr);
    DocxViewer(PreviewViews::DocumentSource source, qreal baseFontSize, std::function<void(const QString &)> onError,
               QWidget *parent = nullptr);

    // Every size of the text is multiplied by `zoom`.
    void setZoom(qreal zoom);
    qreal zoom() const { return m_zoom; }

    bool isLoaded() const { return m_content.has_value(); }
    // The reason shown when the document could not be read; empty otherwise.
    QString errorText() const { return m_error; }
    QTextEdit *textView() const { return m_text; }

Q_SIGNALS:
    void loaded();
    void failed(const QString &error);

private:
    QCoro::Task<> load(PreviewViews::DocumentSource source);
    void renderContent();

    qreal m_baseFontSize;
    qreal m_zoom = 1.0;
    std::function<void(const QString &)> m_onError;
    std::optional<DocxDocument> m_content;
    QString m_error;
    QStackedLayout *m_stack = nullptr;
    QTextEdit *m_text = nullptr;
    QLabel *m_message = nullptr;
};
