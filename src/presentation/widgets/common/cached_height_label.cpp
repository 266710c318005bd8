/*
 * Answers heightForWidth from a small per-width list of heights. The list is dropped whenever any
 * height input differs from the inputs it was filled under. A width not in the list falls through
 * to QLabel's own computation, and the result is remembered.
 */
#include "presentation/widgets/common/cached_height_label.h"

#include <utility>

CachedHeightLabel::CachedHeightLabel(const QString &text, QWidget *parent)
    : QLabel(text, parent)
{
}

CachedHeightLabel::HeightInputs CachedHeightLabel::heightInputs() const
{
    return {text(),     font(),        contentsMargins(), margin(),     indent(),
            frameWidth(), minimumSize(), alignment(),      textFormat(), textInteractionFlags(),
            wordWrap()};
}

int CachedHeightLabel::heightForWidth(int width) const
{
    HeightInputs inputs = heightInputs();
    // The inputs are compared on every call, so a change to the text, the font or the wrapping
    // since the last call empties the list before any lookup.
    if (!(inputs == m_heightsOf)) {
        m_heightsOf = std::move(inputs);
        m_heights.clear();
    }
    for (const auto &[asked, height] : std::as_const(m_heights)) {
        if (asked == width)
            return height;
    }
    const int height = QLabel::heightForWidth(width);
    // A few widths are asked about again and again; older ones give way.
    constexpr qsizetype kKept = 8;
    // At eight entries the oldest is dropped: asking about a ninth new width removes the first one
    // remembered.
    if (m_heights.size() == kKept)
        m_heights.removeFirst();
    m_heights.append({width, height});
    return height;
}
