#pragma once

#include "presentation/theme/app_theme.h"
#include "presentation/widgets/common/cached_height_label.h"

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <optional>

// Read-only text the user can select with the pointer and copy through the
// context menu (Copy, Select All). No caret, never editable, always plain
// text (a server text is never read as markup). Its heights per width are
// remembered: a selectable label lays its whole text out twice for every
// width it is asked about.
class SelectableTextWidget : public CachedHeightLabel {
    Q_OBJECT
public:
    explicit SelectableTextWidget(const QString &text = {}, std::optional<TextStyle> style = std::nullopt,
                                  std::optional<int> maxLines = std::nullopt,
                                  std::optional<QColor> selectionColor = std::nullopt, QWidget *parent = nullptr);

    void setSelectableText(const QString &text);
    void setTextStyle(const TextStyle &style);
    void setSelectionColor(const QColor &color);
    QColor selectionColor() const { return m_selectionColor; }
    std::optional<int> maxLines() const { return m_maxLines; }
    void setMaxLines(std::optional<int> lines);

protected:
    void changeEvent(QEvent *event) override;

private:
    void applyMaxLines();

    QColor m_selectionColor;
    std::optional<int> m_maxLines;
};

// Claim data: the theme's medium body style unless given.
class SelectableDataText : public SelectableTextWidget {
    Q_OBJECT
public:
    explicit SelectableDataText(const QString &text = {}, std::optional<TextStyle> style = std::nullopt,
                                std::optional<int> maxLines = std::nullopt, QWidget *parent = nullptr);
};

// Form values: the theme's small body style unless given.
class SelectableFormText : public SelectableTextWidget {
    Q_OBJECT
public:
    explicit SelectableFormText(const QString &text = {}, std::optional<TextStyle> style = std::nullopt,
                                QWidget *parent = nullptr);
};

// Headings: the style given, or the default text style.
class SelectableHeaderText : public SelectableTextWidget {
    Q_OBJECT
public:
    explicit SelectableHeaderText(const QString &text = {}, std::optional<TextStyle> style = std::nullopt,
                                  QWidget *parent = nullptr);
};

// Error texts: the medium body style in the theme's error colour.
class SelectableErrorText : public SelectableTextWidget {
    Q_OBJECT
public:
    explicit SelectableErrorText(const QString &text = {}, QWidget *parent = nullptr);
};

// A file name on one line; a click copies the file's full path.
class SelectablePathText : public SelectableTextWidget {
    Q_OBJECT
public:
    SelectablePathText(const QString &text, const QString &path, QWidget *parent = nullptr);
    const QString &path() const { return m_path; }
    void setPath(const QString &text, const QString &path);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_path;
    QPoint m_pressPos;
};

// One labelled claim field: label in two fifths, value in three fifths.
class SelectableClaimField : public QWidget {
    Q_OBJECT
public:
    SelectableClaimField(const QString &label, const QString &value,
                         std::optional<TextStyle> valueStyle = std::nullopt, QWidget *parent = nullptr);
    SelectableFormText *labelText() const { return m_label; }
    SelectableDataText *valueText() const { return m_value; }

private:
    SelectableFormText *m_label;
    SelectableDataText *m_value;
};
