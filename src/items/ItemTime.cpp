/*
 * Shows the current time, date or weekday as text. The type and format properties pick a row of a
 * table, select_pattern() turns that row into m_locale and m_pattern, and each paint asks m_clock
 * for the time and formats it with them. A one-second timer only requests repaints, so no text is
 * stored between them. A change of type or format has to go through select_pattern(), or painting
 * would go on with the old pattern.
 */
#include "items/ItemTime.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>

namespace {
constexpr int refresh_ms = 1000;
// A text too wide for the item is tried at 1, 11, 21, ... 391 pixels.
constexpr int fit_first_size = 1;
constexpr int fit_last_size = 391;
constexpr int fit_step = 10;
// The first size that leaves at most this much of the width free is used.
constexpr int fit_free_pixels = 20;

// The locale sets the language of month names, weekday names and the AP marker, so one pattern can
// appear twice with different locales.
struct TimePattern
{
    const char *locale;
    const char *pattern;
};

// The row number is the value of the `format` property, so inserting or moving a row changes what
// existing settings show. Format 4 is hh:mm:ss.
constexpr std::array<TimePattern, 8> time_patterns{{
    {"en_US", "hh:mm AP"},
    {"en_US", "AP hh:mm"},
    {"en_US", "hh:mm"},
    {"zh_CN", "hh时mm分"},
    {"en_US", "hh:mm:ss"},
    {"zh_CN", "hh时mm分ss秒"},
    {"zh_CN", "hh:mm AP"},
    {"zh_CN", "AP hh:mm"},
}};
constexpr TimePattern time_fallback{"en_US", "hh:mm"};

constexpr std::array<TimePattern, 26> date_patterns{{
    {"en_US", "yyyy/MM/dd"},
    {"en_US", "MM/dd/yyyy"},
    {"en_US", "dd/MM/yyyy"},
    {"en_US", "yyyy-MM-dd"},
    {"en_US", "MM-dd-yyyy"},
    {"en_US", "dd-MM-yyyy"},
    {"en_US", "yyyy.MM.dd"},
    {"en_US", "MM.dd.yyyy"},
    {"en_US", "dd.MM.yyyy"},
    {"zh_CN", "yyyy年MM月dd日"},
    {"zh_CN", "MM月dd日yyyy年"},
    {"zh_CN", "dd日MM月yyyy年"},
    {"zh_CN", "yyyy年MM月"},
    {"zh_CN", "MM月yyyy年"},
    {"en_US", "yyyy/MM"},
    {"en_US", "yyyy-MM"},
    {"en_US", "yyyy.MM"},
    {"en_US", "MM/yyyy"},
    {"en_US", "MM-yyyy"},
    {"en_US", "MM.yyyy"},
    {"en_US", "dd MMM yyyy"},
    {"en_US", "MMM dd"},
    {"en_US", "dd MMM"},
    {"en_US", "MMM dd yyyy"},
    {"zh_CN", "MMM dd"},
    {"zh_CN", "dd MMM"},
}};
constexpr TimePattern date_fallback{"en_US", "yyyy MM dd"};

constexpr std::array<TimePattern, 3> weekday_patterns{{
    {"en_US", "ddd"},
    {"en_US", "dddd"},
    {"zh_CN", "ddd"},
}};
constexpr TimePattern weekday_fallback{"zh_CN", "dddd"};

// The range is checked before the cast, so a negative row gives the fallback and never a huge
// index. N comes from the table: row 3 of the three weekday rows is already outside.
template <std::size_t N>
TimePattern row_or(const std::array<TimePattern, N> &table, int row, TimePattern fallback)
{
    return row >= 0 && row < int(N) ? table[std::size_t(row)] : fallback;
}

// The same format means something else for each type: 5 is hours, minutes and seconds in Chinese
// for type 0, dd-MM-yyyy for type 1, and the fallback dddd for a weekday.
TimePattern pattern_for(int type, int format)
{
    switch (type) {
    case 0: return row_or(time_patterns, format, time_fallback);
    case 1: return row_or(date_patterns, format, date_fallback);
    default: return row_or(weekday_patterns, format, weekday_fallback);
    }
}
}  // namespace

ItemTime::ItemTime(QQuickItem *parent)
    : ItemBase(parent)
{
    connect(&m_refresh_timer, &QTimer::timeout, this, [this] { update(); });
    m_refresh_timer.start(refresh_ms);
    select_pattern();
}

void ItemTime::set_txtcolor(const QColor &color)
{
    if (color == m_txtcolor)
        return;
    m_txtcolor = color;
    Q_EMIT textcolorChanged();
    update();
}

void ItemTime::set_fontsource(const QString &path)
{
    if (!apply_font_source(path, m_fontsource, m_font_family))
        return;
    Q_EMIT fontsourceChanged();
    update();
}

void ItemTime::set_type(int type)
{
    if (type == m_type)
        return;
    m_type = type;
    Q_EMIT typeChanged();
    select_pattern();
    restart_refresh();
}

void ItemTime::set_format(int format)
{
    if (format == m_format)
        return;
    m_format = format;
    Q_EMIT formatChanged();
    select_pattern();
    restart_refresh();
}

void ItemTime::set_clock(Clock clock)
{
    // The clock must be callable, since calling an empty std::function throws. No repaint is
    // requested here, so the new clock shows with the next one.
    m_clock = std::move(clock);
}

void ItemTime::select_pattern()
{
    const TimePattern row = pattern_for(m_type, m_format);
    m_locale = QLocale(QLatin1String(row.locale));
    // The patterns hold Chinese characters, which a Latin-1 conversion like the one used for the
    // locale name would garble.
    m_pattern = QString::fromUtf8(row.pattern);
}

// The new text shows at the next tick, a full second after the change.
void ItemTime::restart_refresh()
{
    m_refresh_timer.stop();
    m_refresh_timer.start(refresh_ms);
}

QString ItemTime::display_text() const
{
    return m_locale.toString(m_clock(), m_pattern);
}

QFont ItemTime::font_of_size(int pixel_size) const
{
    QFont font(m_font_family);
    font.setPixelSize(std::max(1, pixel_size));
    return font;
}

// The coarse search of sizes 1, 11, 21, ... stops at the first size that
// leaves at most 20 pixels free, but never takes one too wide or too high
// for the item: then the last size that fitted is kept.
int ItemTime::text_pixel_size(const QString &text) const
{
    const auto text_width = [&](int size) { return QFontMetrics(font_of_size(size)).boundingRect(text).width(); };
    const int full_size = std::max(1, int(height()));
    if (int(text_width(full_size) - width()) <= 0)
        return full_size;
    // Starts at the smallest size, so a text too wide even at 1 pixel still gets a valid size.
    int fitting = fit_first_size;
    // The full_size limit keeps the text from growing past the item's height: a height of 35
    // allows 1, 11, 21 and 31.
    for (int size = fit_first_size; size <= fit_last_size && size <= full_size; size += fit_step) {
        const int free_pixels = int(width() - text_width(size));
        // With a width of 200, a text of 150 at size 31 and 210 at size 41 ends the search here
        // and leaves 31.
        if (free_pixels < 0)
            break;
        fitting = size;
        if (free_pixels <= fit_free_pixels)
            break;
    }
    return fitting;
}

void ItemTime::paint(QPainter *painter)
{
    if (!isVisible())
        return;
    const QString text = display_text();
    painter->save();
    painter->setFont(font_of_size(text_pixel_size(text)));
    // A colour that was never set is invalid and is drawn as black.
    painter->setPen(m_txtcolor.isValid() ? m_txtcolor : QColor(Qt::black));
    painter->drawText(QRectF(0, 0, width(), height()), Qt::AlignHCenter | Qt::AlignVCenter, text);
    painter->restore();
    paint_edit_frame(painter);
}
