#pragma once

#include "platform/temporary_copy.h"
#include "presentation/preview/movable_preview_frame.h"

#include <QAbstractScrollArea>
#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

class PdfViewerController;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

// The page-picking window of the final report forms: one PDF case file in
// the shared preview frame, a "Page N" tick per page, its own zoom and
// "Confirm Selected Pages", which hands the ticked pages back in ascending
// order. A tick or a zoom step updates the window in place: the page column
// and the viewer are built once and the document is loaded once.
class MovablePreviewOverlayThis : public MovablePreviewFrame {
    Q_OBJECT
public:
    static constexpr qreal kZoomStep = 0.1;
    static constexpr qreal kMaxZoom = 5.0;
    static constexpr qreal kMinZoom = -5.0;
    // A negative zoom draws the document at this scale.
    static constexpr qreal kShrunkScale = 0.1;
    // The viewer is never asked to draw below this scale (the label still
    // shows the zoom itself).
    static constexpr qreal kSmallestDrawingScale = 0.01;
    static constexpr int kPageColumnWidth = 180;

    using PagesSelected = std::function<void(const QList<int> &pages)>;

    MovablePreviewOverlayThis(QByteArray pdfBytes, QString fileName, std::function<void()> onClose,
                              PagesSelected onPagesSelected, QWidget *parent = nullptr);
    // A case file fetched into its temporary copy, read from disk as the
    // viewer needs it. The window keeps the copy while it is open.
    MovablePreviewOverlayThis(TemporaryCopy pdfFile, QString fileName, std::function<void()> onClose,
                              PagesSelected onPagesSelected, QWidget *parent = nullptr);
    ~MovablePreviewOverlayThis() override;

    // The in-window dialog the window was opened from; Confirm closes it
    // while it is still open, and never any other dialog.
    void setOriginDialog(QWidget *panel) { m_originDialog = panel; }

    const QString &fileName() const { return m_fileName; }
    bool isLoading() const { return m_isLoading; }
    const std::optional<QByteArray> &documentBytes() const { return m_documentBytes; }
    // The document read from disk; none for one given in memory.
    const std::optional<QString> &documentPath() const { return m_documentPath; }
    qreal zoom() const { return m_zoom; }
    // In ticking order.
    const QList<int> &tickedPages() const { return m_tickedPages; }
    int pageCount() const { return m_pageCount; }

    // "120%", "0%", "-9% (Shrunk)": the zoom in percent cut toward zero.
    static QString zoomLabel(qreal zoom);
    // The scale the viewer draws at for a zoom.
    static qreal drawingScale(qreal zoom);
    // "[5, 2]".
    static QString pageListText(const QList<int> &pages);

    void setPageTicked(int page, bool ticked);
    void zoomIn();
    void zoomOut();
    void resetZoom();
    // Hands the ticked pages over, closes this window and the dialog it came from.
    void confirm();

    // Parts of the view, for tests.
    PdfViewerController *pdfController() const { return m_pdfController; }
    QAbstractScrollArea *pdfView() const { return m_pdfView; }
    QLabel *selectedPagesLabel() const { return m_selectedLabel; }
    QLabel *zoomTextLabel() const { return m_zoomLabel; }
    QToolButton *zoomInButton() const { return m_zoomInButton; }
    QToolButton *zoomOutButton() const { return m_zoomOutButton; }
    QPushButton *resetButton() const { return m_resetButton; }
    QPushButton *confirmButton() const { return m_confirmButton; }
    QList<QCheckBox *> pageBoxes() const { return m_pageBoxes; }
    // Times the page column was built (once per document).
    int pageColumnBuilds() const { return m_pageColumnBuilds; }

Q_SIGNALS:
    // The viewer reported the document loaded and the page column is built.
    void pagesListed(int pageCount);

private:
    MovablePreviewOverlayThis(QByteArray pdfBytes, TemporaryCopy pdfFile, QString fileName,
                              std::function<void()> onClose, PagesSelected onPagesSelected, QWidget *parent);
    void initializeFile();
    QWidget *buildPdfViewer();
    QWidget *buildHeader();
    void documentStatusChanged();
    void buildPageColumn(int pageCount);
    void updateSelection();
    void updateZoom();

    const QString m_fileName;
    const QByteArray m_pdfBytes;
    const TemporaryCopy m_pdfFile;
    const PagesSelected m_onPagesSelected;
    QPointer<QWidget> m_originDialog;

    bool m_isLoading = true;
    std::optional<QByteArray> m_documentBytes;
    std::optional<QString> m_documentPath;
    qreal m_zoom = 1.0;
    PdfViewerController *m_pdfController = nullptr;
    QList<int> m_tickedPages;
    int m_pageCount = 0;
    int m_pageColumnBuilds = 0;

    QWidget *m_content = nullptr;
    QLabel *m_selectedLabel = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QToolButton *m_zoomOutButton = nullptr;
    QToolButton *m_zoomInButton = nullptr;
    QPushButton *m_resetButton = nullptr;
    QPushButton *m_confirmButton = nullptr;
    QWidget *m_pageList = nullptr;
    QVBoxLayout *m_pageListLayout = nullptr;
    QList<QCheckBox *> m_pageBoxes;
    QPointer<QAbstractScrollArea> m_pdfView;
};
